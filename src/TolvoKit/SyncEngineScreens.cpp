// The paired screens and their secrets, and the ways the phone leaves the service.

#include "PhoneTexts.h"
#include "SyncEngine.h"
#include "platform/defaults/UserDefaults.h"

// Keeps the list of paired screens and their stored secrets in step, and takes the phone out of a
// pairing, one screen at a time or wholly. A secret lookup has three outcomes: a value, none, or
// "cannot tell" when the store cannot be read, and the last must not be taken for none. Removing a
// screen and disconnecting follow one path: read the push token, raise a busy flag, wait for the
// service, check that the engine still exists, then change state. Both end in the same local wipe
// once the service refuses the token as unauthorized.
SecretLookup<EndToEnd::ScreenSecrets> SyncEngine::secretsForAllScreens() const
{
    if (m_screens.empty()) {
        return {};
    }
    EndToEnd::ScreenSecrets secrets;
    bool missing = false;
    for (const PairedScreen &screen : m_screens) {
        SecretLookup<Bytes> secret = m_store.screenSecret(screen.id);
        if (secret.unavailable) {
            return SecretLookup<EndToEnd::ScreenSecrets>::cannotTell();
        }
        if (secret.value) {
            secrets.insert_or_assign(screen.id, std::move(*secret.value));
        } else {
            // Only noted here and judged after the loop, so that an unreadable secret outranks a
            // missing one. With screen A lacking a secret and B unreadable, the result is "cannot
            // tell", and pushAgenda sends nothing instead of a plain push.
            missing = true;
        }
    }
    if (missing) {
        return {};
    }
    return {std::move(secrets)};
}

// Skips screens without a secret, where secretsForAllScreens gives up. The value may therefore
// cover only some screens, and with no screens it is an empty map, not an absent one.
SecretLookup<EndToEnd::ScreenSecrets> SyncEngine::scannedScreenSecrets() const
{
    EndToEnd::ScreenSecrets secrets;
    for (const PairedScreen &screen : m_screens) {
        SecretLookup<Bytes> secret = m_store.screenSecret(screen.id);
        if (secret.unavailable) {
            return SecretLookup<EndToEnd::ScreenSecrets>::cannotTell();
        }
        if (secret.value) {
            secrets.emplace(screen.id, std::move(*secret.value));
        }
    }
    return {std::move(secrets)};
}

void SyncEngine::refreshEndToEnd()
{
    const SecretLookup<EndToEnd::ScreenSecrets> secrets = secretsForAllScreens();
    // An unreadable store leaves the flag as it was. Otherwise it is true only when there is at
    // least one screen and each has its secret.
    if (!secrets.unavailable) {
        assign(m_endToEnd, secrets.value.has_value(), Property::endToEnd);
    }
}

bool SyncEngine::hasScreenWithoutSecret() const
{
    const SecretLookup<EndToEnd::ScreenSecrets> secrets = secretsForAllScreens();
    // The value is also absent for an empty list and for an unreadable store. Ruling both out
    // leaves one cause: a screen whose secret is missing.
    return !m_screens.empty() && !secrets.value && !secrets.unavailable;
}

bool SyncEngine::hasScreenSecrets() const
{
    const SecretLookup<EndToEnd::ScreenSecrets> secrets = scannedScreenSecrets();
    return secrets.value && !secrets.value->empty();
}

bool SyncEngine::setScreenSecret(const std::optional<Bytes> &secret, const std::string &id)
{
    return m_store.setScreenSecret(secret, id);
}

void SyncEngine::forgetAllScreenSecrets()
{
    m_store.forgetAllScreenSecrets();
}

void SyncEngine::saveScreens()
{
    m_store.saveScreens(m_screens);
}

// Resets stored values together with their copies in memory, so the properties do not go on
// showing an ended pairing. m_lastError is left alone: disconnect clears it and pushAgenda sets it
// after this call.
void SyncEngine::clearLocalPairing()
{
    m_store.keychain.deleteAll();
    for (const std::string_view key :
         {PhoneStore::lastSyncKey, PhoneStore::lastCountKey, PhoneStore::lastSendSealedKey}) {
        m_defaults.remove(key);
    }
    assign(m_lastSendSealed, false, Property::lastSendSealed);
    assign(m_isPaired, false, Property::isPaired);
    assign(m_lastSync, {}, Property::lastSync);
    assign(m_lastCount, {}, Property::lastCount);
    assign(m_joinable, {}, Property::joinable);
    assign(m_screens, {}, Property::screens);
    // Without this, finishSync would start one more sync when a push ends in this wipe.
    assign(m_resyncNeeded, false, Property::resyncNeeded);
    forgetAllScreenSecrets();
    m_defaults.remove(PhoneStore::pairedScreensKey);
    assign(m_endToEnd, false, Property::endToEnd);
    assign(m_pendingSecret, {}, Property::pendingSecret);
    assign(m_pendingSecretCode, {}, Property::pendingSecretCode);
    forgetMacsLocally();
    assign(m_screenNames, {}, Property::screenNames);
    m_defaults.remove(PhoneStore::screenNamesKey);
}

QCoro::Task<bool> SyncEngine::removeScreen(std::string id)
{
    const SecretLookup<std::string> token = m_store.pushToken();
    if (token.unavailable) {
        setLastError(phoneTexts::keychainLocked);
        co_return false;
    }
    // One removal at a time: a second call during the first returns false and sets no error.
    if (!token.value || m_removingScreen) {
        co_return false;
    }
    assign(m_removingScreen, std::optional(id), Property::removingScreen);
    const QPointer<SyncEngine> self(this);
    // Stays unset when the call fails. An empty list is a success: the last screen is gone.
    std::optional<std::vector<PairedScreen>> remaining;
    bool unauthorized = false;
    try {
        remaining = co_await m_api.removeScreen(id, *token.value);
    } catch (const TolvoError &error) {
        unauthorized = error.kind() == TolvoError::Case::unauthorized;
    } catch (const std::exception &) {
        // Not sent at all: reported as any other failure.
    }
    // The engine may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self) {
        co_return false;
    }
    // Lowered before the checks below, since each of them may return early.
    assign(m_removingScreen, {}, Property::removingScreen);
    if (m_store.pushToken().value != token.value) {
        co_return false; // unpaired or paired anew meanwhile: the answer is about another pairing
    }
    // The service no longer accepts this token, so the whole pairing goes and the removal counts
    // as done.
    if (unauthorized) {
        clearLocalPairing();
        co_return true;
    }
    if (!remaining) {
        setLastError(phoneTexts::screenStillConnected);
        co_return false;
    }

    assign(m_screens, std::move(*remaining), Property::screens);
    // Makes a push already under way ignore the screen list in its reply. If it began at epoch 4
    // and this raises it to 5, pushAgenda sees 5 != 4 and keeps the shorter list.
    assign(m_screensEpoch, m_screensEpoch + 1, Property::screensEpoch);
    assign(m_lastError, {}, Property::lastError);
    MacLink::Names names = m_screenNames;
    if (names.erase(id) > 0) {
        assign(m_screenNames, std::move(names), Property::screenNames);
        m_store.saveScreenNames(m_screenNames);
    }
    if (!m_screens.empty()) {
        later("the names note after a screen removal",
              [](SyncEngine &engine) { return engine.sendNames(); });
    }
    setScreenSecret(std::nullopt, id);
    saveScreens();
    // Must follow the new m_screens, which it reads. If A has a secret and the removed B had none,
    // the flag turns true here, and the sync below can go out sealed.
    refreshEndToEnd();
    if (m_screens.empty()) {
        clearLocalPairing();
    } else {
        later("the sync after a screen removal",
              [](SyncEngine &engine) { return engine.sync(false); });
    }
    co_return true;
}

QCoro::Task<> SyncEngine::setAPNsToken(std::string token)
{
    // Compared before the new token is stored; afterwards the two would be equal every time.
    const bool unchanged = m_defaults.get<std::string>(PhoneStore::apnsTokenKey) == token;
    m_defaults.set(PhoneStore::apnsTokenKey, token);
    const std::optional<std::string> pushToken = m_store.pushToken().value;
    // An unchanged token is still sent while m_lastSync is unset, which clearLocalPairing brings
    // about for the next pairing.
    if (!pushToken || (unchanged && m_lastSync)) {
        co_return; // a pairing to come takes the token along
    }
    try {
        co_await m_api.registerAPNs(std::move(token), m_apnsEnv, *pushToken);
    } catch (const std::exception &) {
        // Registered again with the next change of the token, or the next pairing.
    }
}

QCoro::Task<bool> SyncEngine::disconnect()
{
    const SecretLookup<std::string> token = m_store.pushToken();
    if (token.unavailable) {
        setLastError(phoneTexts::keychainLocked); // the service was never told
        co_return false;
    }
    // Without a token there is nothing to tell the service, so the local wipe alone is the whole
    // job.
    if (!token.value) {
        clearLocalPairing();
        co_return true;
    }
    if (m_isDisconnecting) {
        co_return false;
    }
    assign(m_isDisconnecting, true, Property::isDisconnecting);
    const QPointer<SyncEngine> self(this);
    bool deleted = false;
    try {
        co_await m_api.deleteDevice(*token.value);
        deleted = true;
    } catch (const TolvoError &error) {
        deleted = error.kind() == TolvoError::Case::unauthorized; // the service forgot it already
    } catch (const std::exception &) {
        // Not sent at all: reported as any other failure.
    }
    if (!self) {
        co_return false;
    }
    // On failure the pairing and its token stay, so the owner can try again.
    if (deleted) {
        clearLocalPairing();
        assign(m_lastError, {}, Property::lastError);
    } else {
        setLastError(phoneTexts::meetingsNotErased);
    }
    // Needed after either outcome, as clearLocalPairing does not lower this flag.
    assign(m_isDisconnecting, false, Property::isDisconnecting);
    co_return deleted;
}

void SyncEngine::refreshCalendarAccess()
{
    assign(m_calendarAccess, m_calendar.access(), Property::calendarAccess);
}

void SyncEngine::refreshJoinable()
{
    // One reading of the clock serves both the calendar query and the joinable window, so the two
    // agree on what is upcoming.
    const SystemTime now = m_clock.wallNow();
    assign(m_joinable,
           AgendaEvent::joinable(m_calendar.upcomingMeetings(now, m_share.skipUnanswered),
                                 now,
                                 joinableWindowSeconds,
                                 joinableLimit),
           Property::joinable);
}
