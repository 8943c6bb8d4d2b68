// The Macs linked with this phone, and the sealed notes exchanged with them.

#include <algorithm>

#include "MacLinkChannel.h"
#include "PhoneTexts.h"
#include "SyncEngine.h"
#include "core/Numbers.h"
#include "platform/crypto/X25519.h"

namespace {

namespace kinds = MacLink::Channel::kinds;

// A names note stays for a Mac that is off for a while.
constexpr std::int64_t namesKeepSeconds = 2592000;
// Answers older or newer than this are not about a start asked for now.
constexpr double answerMaxAgeSeconds = 90;
constexpr std::chrono::seconds answerPollInterval{3};

// The time `seconds` after `now` on the continuous clock. NaN and anything not above zero give
// `now`; a time the clock cannot count to (infinity among them) gives its end, so that only
// cancelling ends the wait.
std::chrono::nanoseconds deadlineAfter(std::chrono::nanoseconds now, double seconds)
{
    const std::chrono::nanoseconds wait{saturatingCast<std::int64_t>(seconds * 1e9)};
    if (wait <= std::chrono::nanoseconds::zero()) {
        return now;
    }
    return wait > std::chrono::nanoseconds::max() - now ? std::chrono::nanoseconds::max()
                                                        : now + wait;
}

} // namespace

QCoro::Task<> SyncEngine::confirmMacLink(MacLink::Request request)
{
    setPendingMacLink(std::nullopt);
    const SecretLookup<MacLink::Secrets> secrets = scannedScreenSecrets();
    if (!secrets.value) {
        setLastError(phoneTexts::keychainLocked);
        co_return;
    }
    if (secrets.value->empty()) {
        setLastError(phoneTexts::noScannedCarToLink);
        co_return;
    }
    std::optional<MacLink::Sealed> sealed;
    try {
        sealed = MacLink::seal(*secrets.value,
                               m_screenNames,
                               request,
                               m_clock.wallNow(),
                               crypto::X25519PrivateKey::generate());
    } catch (const std::exception &) {
        setLastError(phoneTexts::macLinkCodeUnreachable);
        co_return;
    }
    const QPointer<SyncEngine> self(this);
    bool handedOver = false;
    try {
        co_await m_api.linkPut(request.id, sealed->eph, sealed->sealed);
        handedOver = true;
    } catch (const std::exception &) {
        // Reported below, as every failure after the secrets.
    }
    if (!self) {
        co_return;
    }
    // A Mac whose channel the phone cannot keep could never be reached: no success for it.
    if (!handedOver || !rememberMac(sealed->channel, request.name)) {
        setLastError(phoneTexts::macLinkCodeUnreachable);
        co_return;
    }
    setMacLinkNumber(sealed->checkNumber);
    assign(m_lastError, {}, Property::lastError);
}

bool SyncEngine::readMacs()
{
    std::optional<std::vector<LinkedMac>> stored = m_store.loadMacs();
    m_macsUnread = !stored;
    if (stored) {
        assign(m_macs, std::move(*stored), Property::macs);
    }
    return stored.has_value();
}

bool SyncEngine::rememberMac(const Bytes &channel, const std::optional<std::string> &macName)
{
    // The list is written whole: it must hold the Macs stored before, read or not at launch.
    if (m_macsUnread && !readMacs()) {
        return false;
    }
    const std::string id = MacLink::Channel::mailbox(channel);
    const bool listed = std::ranges::find(m_macs, id, &LinkedMac::id) != m_macs.end();
    if (!m_store.setMacChannel(channel, id)) {
        return false;
    }
    std::vector<LinkedMac> macs = withMacLast(
        m_macs,
        LinkedMac(id, macName.value_or(std::string(phoneTexts::unnamedMac)), m_clock.wallNow()));
    // A list that would not read back is not written: the Macs stored before stay readable.
    if (!m_store.saveMacs(macs)) {
        if (!listed) {
            m_store.deleteMacChannel(id);
        }
        return false;
    }
    assign(m_macs, std::move(macs), Property::macs);
    return true;
}

std::vector<Bytes> SyncEngine::usableChannels() const
{
    std::vector<Bytes> channels;
    for (const LinkedMac &mac : m_macs) {
        if (std::optional<Bytes> channel = m_store.macChannel(mac.id()).value) {
            channels.push_back(std::move(*channel));
        }
    }
    return channels;
}

void SyncEngine::saveMacs()
{
    m_store.saveMacs(m_macs);
}

void SyncEngine::forgetMacsLocally()
{
    m_store.forgetMacs(m_macs);
    m_macsUnread = false; // none is stored now
    assign(m_macs, {}, Property::macs);
}

QCoro::Task<> SyncEngine::sendNames()
{
    std::vector<std::string> ids;
    for (const PairedScreen &screen : m_screens) {
        ids.push_back(screen.id);
    }
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    MacLink::Names names;
    for (const auto &[id, name] : m_screenNames) {
        if (std::ranges::binary_search(ids, id)) {
            names.emplace(id, name);
        }
    }
    const std::vector<LinkedMac> macs = m_macs;
    const QPointer<SyncEngine> self(this);
    for (const LinkedMac &mac : macs) {
        const std::optional<Bytes> channel = m_store.macChannel(mac.id()).value;
        if (!channel) {
            continue;
        }
        try {
            const std::string sealed =
                MacLink::Channel::seal(kinds::names, *channel, names, ids, m_clock.wallNow());
            co_await m_api.linkSay(MacLink::Channel::namesMailbox(*channel),
                                   sealed,
                                   namesKeepSeconds);
        } catch (const std::exception &) {
            // That Mac keeps the names it has; the next change sends them all again.
        }
        if (!self) {
            co_return;
        }
    }
}

QCoro::Task<bool> SyncEngine::removeMac(std::string id)
{
    if (m_removingMac) {
        co_return false;
    }
    const std::optional<Bytes> channel = m_store.macChannel(id).value;
    // The list is written whole: it must hold the Macs stored before, read or not at launch.
    if (!channel || (m_macsUnread && !readMacs())) {
        co_return false;
    }
    assign(m_removingMac, std::optional(id), Property::removingMac);
    const QPointer<SyncEngine> self(this);
    try {
        const std::string sealed =
            MacLink::Channel::seal(kinds::unlink, *channel, {}, {}, m_clock.wallNow());
        co_await m_api.linkSay(id, sealed, std::nullopt);
    } catch (const std::exception &) {
        // The Mac learns of it later from the service; the phone forgets it either way.
    }
    if (!self) {
        co_return false;
    }
    m_store.deleteMacChannel(id);
    std::vector<LinkedMac> macs = m_macs;
    std::erase_if(macs, [&id](const LinkedMac &mac) { return mac.id() == id; });
    assign(m_macs, std::move(macs), Property::macs);
    saveMacs();
    assign(m_lastError, {}, Property::lastError);
    assign(m_removingMac, {}, Property::removingMac);
    co_return true;
}

QCoro::Task<bool> SyncEngine::startDisplay()
{
    const std::vector<Bytes> channels = usableChannels();
    if (channels.empty()) {
        setLastError(phoneTexts::linkAMacFirst);
        co_return false;
    }
    if (m_isStartingDisplay) {
        co_return false;
    }
    assign(m_isStartingDisplay, true, Property::isStartingDisplay);
    const QPointer<SyncEngine> self(this);
    int delivered = 0;
    for (const Bytes &channel : channels) {
        std::string sealed;
        try {
            sealed = MacLink::Channel::seal(kinds::start, channel, {}, {}, m_clock.wallNow());
        } catch (const std::exception &) {
            continue;
        }
        try {
            co_await m_api.linkSay(MacLink::Channel::mailbox(channel), sealed, std::nullopt);
            ++delivered;
        } catch (const std::exception &) {
            // Another Mac may still be reached.
        }
        if (!self) {
            co_return false;
        }
    }
    if (delivered > 0) {
        assign(m_lastError, {}, Property::lastError);
    } else {
        setLastError(phoneTexts::couldNotAskMac);
    }
    assign(m_isStartingDisplay, false, Property::isStartingDisplay);
    co_return delivered > 0;
}

QCoro::Task<std::optional<std::string>> SyncEngine::heardFromMac(double withinSeconds,
                                                                 CancelToken cancel)
{
    const std::vector<Bytes> channels = usableChannels();
    const auto deadline = deadlineAfter(m_clock.continuousNow(), withinSeconds);
    const QPointer<SyncEngine> self(this);
    // The deadline is looked at only before each pass: a pass begun in time is finished.
    while (m_clock.continuousNow() < deadline && !cancel.isCancelled()) {
        for (const Bytes &channel : channels) {
            std::optional<std::string> sealed;
            try {
                sealed = co_await m_api.linkHear(MacLink::Channel::statusMailbox(channel));
            } catch (const std::exception &) {
                // Costs this pass for this Mac only.
            }
            if (!self) {
                co_return std::nullopt;
            }
            if (!sealed) {
                continue;
            }
            std::optional<MacLink::Channel::Note> note =
                MacLink::Channel::open(*sealed, channel, m_clock.wallNow(), answerMaxAgeSeconds);
            if (!note || (note->kind != kinds::sending && note->kind != kinds::noScreen)
                || !m_answeredNonces.add(note->nonce)) {
                continue;
            }
            co_return std::move(note->kind);
        }
        Scheduler &scheduler = m_scheduler; // outlives the engine
        co_await scheduler.sleep(answerPollInterval, cancel);
        if (!self) {
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}
