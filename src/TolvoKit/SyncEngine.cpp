/*
 * Brings the engine's stored state into memory at start-up, clears what an earlier installation
 * left, and holds the simple setters. The constructor loads the user defaults first and then calls
 * readKeychain, which runs again at each announced unlock and retries only the parts still marked
 * unread. Its last step decides once per installation whether to wipe. Later changes pass through
 * assign, so observers hear of real changes only.
 */
#include "SyncEngine.h"

#include <algorithm>

#include "platform/defaults/UserDefaults.h"

SyncEngine::SyncEngine(TolvoAPI api,
                       Keychain keychain,
                       CalendarReader calendar,
                       UserDefaults &defaults,
                       Clock &clock,
                       Scheduler &scheduler,
                       QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_store(std::move(keychain), defaults)
    , m_calendar(calendar)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    m_calendarAccess = m_calendar.access();
    // Must be loaded before readKeychain runs: a missing last sync is its sign of a new
    // installation, and reading it later would wipe a pairing in use.
    m_lastSync = m_defaults.get<SystemTime>(PhoneStore::lastSyncKey);
    m_lastCount = m_defaults.get<std::int64_t>(PhoneStore::lastCountKey);
    m_carJoins = m_defaults.get<std::int64_t>(PhoneStore::carJoinsKey).value_or(0);
    m_share = ShareSettings::fromDefaults(m_defaults);
    m_lastSendSealed = m_defaults.get<bool>(PhoneStore::lastSendSealedKey).value_or(false);
    m_screenNames = m_store.screenNames();
    readKeychain();
    m_keychainWatch = m_store.keychain.watchUnlocks([this] { readKeychain(); });
}

void SyncEngine::readKeychain()
{
    // Once the token has been read this block is skipped, so a later unlock cannot put stored
    // values over newer ones in memory.
    if (m_pairingUnread) {
        const SecretLookup<std::string> token = m_store.pushToken();
        m_pairingUnread = token.unavailable;
        if (!m_pairingUnread) {
            assign(m_isPaired, token.value.has_value(), Property::isPaired);
            if (m_isPaired) {
                loadSavedScreens();
            }
            // Only whether each key is there counts yet; the first sync reads them.
            assign(m_endToEnd,
                   !m_screens.empty()
                       && std::ranges::all_of(
                           m_screens,
                           [this](const auto &screen) { return m_store.hasScreenKey(screen.id); }),
                   Property::endToEnd);
        }
    }
    if (m_macsUnread) {
        readMacs();
    }
    if (m_defaults.get<bool>(PhoneStore::hasLaunchedKey).value_or(false)) {
        return;
    }
    // The keychain outlives a removed installation, the user defaults do not: a pairing found
    // without any trace of a sync belongs to an earlier installation. It is wiped only once the
    // keychain can be read, or it would stay for good.
    if (!m_lastSync) {
        // Leaves hasLaunchedKey unset, so the decision stays open. With a locked keychain on a
        // first launch, the constructor's call ends here and the call after the unlock wipes and
        // sets the key.
        if (m_pairingUnread || m_macsUnread) {
            return;
        }
        wipeFirstLaunch();
    }
    m_defaults.set(PhoneStore::hasLaunchedKey, true);
}

void SyncEngine::setPendingCode(std::optional<std::string> code)
{
    assign(m_pendingCode, std::move(code), Property::pendingCode);
}

void SyncEngine::setPendingMacLink(std::optional<MacLink::Request> request)
{
    assign(m_pendingMacLink, std::move(request), Property::pendingMacLink);
}

void SyncEngine::setMacLinkNumber(std::optional<std::string> number)
{
    assign(m_macLinkNumber, std::move(number), Property::macLinkNumber);
}

void SyncEngine::setShare(ShareSettings share)
{
    // assign alone would keep an equal value quiet, but the save and the sync below would still
    // run.
    if (share == m_share) {
        return;
    }
    assign(m_share, share, Property::share);
    m_share.save(m_defaults);
    later("the sync after a change of what is shared",
          [](SyncEngine &engine) { return engine.sync(false); });
}

void SyncEngine::setApnsEnv(std::string env)
{
    assign(m_apnsEnv, std::move(env), Property::apnsEnv);
}

void SyncEngine::setLastError(std::string_view text)
{
    assign(m_lastError, std::optional<std::string>(text), Property::lastError);
}

void SyncEngine::loadSavedScreens()
{
    if (std::optional<std::vector<PairedScreen>> saved = m_store.savedScreens()) {
        assign(m_screens, std::move(*saved), Property::screens);
    }
}

void SyncEngine::wipeFirstLaunch()
{
    // The token has to be read before deleteAll; the posted task carries its own copy, since the
    // stored one is gone when it runs.
    if (std::optional<std::string> token = m_store.pushToken().value) {
        // Tells the service that the earlier installation's device is gone. Needs nothing of
        // the engine once started.
        m_scheduler.post([engine = QPointer<SyncEngine>(this), api = m_api, token = *token] {
            if (engine) {
                detach(api.deleteDevice(token), "the removal of an earlier installation's device");
            }
        });
    }
    m_store.keychain.deleteAll();
    assign(m_isPaired, false, Property::isPaired);
    assign(m_screens, {}, Property::screens);
    assign(m_endToEnd, false, Property::endToEnd);
    // These entries describe what the keychain held, so they go with it. The loop clears the
    // stored copies, the assigns around it the values in memory.
    for (const std::string_view key : {PhoneStore::screenKeyIdsKey,
                                       PhoneStore::pairedScreensKey,
                                       PhoneStore::lastSendSealedKey,
                                       PhoneStore::macChannelIdsKey,
                                       PhoneStore::linkedMacListKey}) {
        m_defaults.remove(key);
    }
    assign(m_macs, {}, Property::macs);
    assign(m_lastSendSealed, false, Property::lastSendSealed);
}
