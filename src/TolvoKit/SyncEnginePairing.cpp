// Pairing with a car screen, and the names the owner gives the paired screens.

#include "PairingLink.h"
#include "PhoneTexts.h"
#include "SyncEngine.h"
#include "core/Placeholders.h"
#include "platform/defaults/UserDefaults.h"

void SyncEngine::requestPairing(std::string_view text)
{
    // A Mac's link text is never read as a pairing code.
    if (std::optional<MacLink::Request> request =
            MacLink::parse(text, MacLink::hosts(m_api.base))) {
        const SecretLookup<EndToEnd::ScreenSecrets> secrets = scannedScreenSecrets();
        if (m_isPaired && secrets.value && !secrets.value->empty()) {
            assign(m_lastError, {}, Property::lastError);
            setPendingMacLink(std::move(request));
        } else {
            setLastError(m_pairingUnread || secrets.unavailable
                             ? phoneTexts::keychainLocked
                             : phoneTexts::macLinkNeedsScannedCar);
        }
        return;
    }
    const std::set<std::string> hosts = PairingLink::hosts(m_api.base);
    std::optional<std::string> code = PairingLink::code(text, hosts);
    if (!code) {
        setLastError(phoneTexts::notAPairingCode);
        return;
    }
    assign(m_lastError, {}, Property::lastError);
    assign(m_pendingSecret, PairingLink::secret(text, hosts), Property::pendingSecret);
    assign(m_pendingSecretCode, code, Property::pendingSecretCode);
    setPendingCode(std::move(code));
}

QCoro::Task<> SyncEngine::confirmPairing(std::string code)
{
    std::optional<Bytes> secret = m_pendingSecretCode == code ? m_pendingSecret : std::nullopt;
    setPendingCode(std::nullopt);
    assign(m_pendingSecret, {}, Property::pendingSecret);
    assign(m_pendingSecretCode, {}, Property::pendingSecretCode);
    co_await pair(std::move(code), std::move(secret));
}

QCoro::Task<> SyncEngine::pair(std::string text, std::optional<Bytes> secret)
{
    const std::set<std::string> hosts = PairingLink::hosts(m_api.base);
    const std::optional<std::string> code = PairingLink::code(text, hosts);
    if (!code) {
        setLastError(phoneTexts::notAPairingCode);
        co_return;
    }
    if (m_isPairing) {
        setLastError(phoneTexts::stillConnecting);
        co_return;
    }
    // A token that cannot be read would be replaced by a new one, and the device it belongs to
    // left on the service.
    const SecretLookup<std::string> storedToken = m_store.pushToken();
    if (storedToken.unavailable) {
        setLastError(phoneTexts::keychainLocked);
        co_return;
    }
    assign(m_isPairing, true, Property::isPairing);
    assign(m_lastError, {}, Property::lastError);
    const QPointer<SyncEngine> self(this);

    // Each token goes whenever the phone has it: a notification token kept before any pairing
    // reaches the service with the next one.
    std::optional<TolvoAPI::CompleteReply> reply;
    std::string failure;
    try {
        reply =
            co_await m_api.completePairing(*code,
                                           storedToken.value,
                                           m_defaults.get<std::string>(PhoneStore::apnsTokenKey),
                                           m_apnsEnv);
    } catch (const TolvoError &error) {
        failure = error.errorDescription();
    } catch (const std::exception &) {
        failure = TolvoError::network().errorDescription(); // not sent at all
    }
    if (!self) {
        co_return;
    }
    if (!reply) {
        // Nothing stored changes; not even a refused token ends the pairing held already.
        setLastError(failure);
        assign(m_isPairing, false, Property::isPairing);
        co_return;
    }
    // A token that could never be sent back would fail every later call, its removal included.
    if (!TolvoAPI::isSendableToken(reply->pushToken)
        || !m_store.keychain.set(reply->pushToken, PhoneStore::pushTokenAccount)) {
        setLastError(phoneTexts::pairingNotSaved);
        assign(m_isPairing, false, Property::isPairing);
        co_return;
    }
    assign(m_isPaired, true, Property::isPaired);

    if (!secret) {
        secret = PairingLink::secret(text, hosts);
    }
    // No secret (a typed code) deletes an older pairing's key of the same screen. A secret of
    // another size could never seal the screen's agenda, so it is not kept at all.
    const bool sealable = !secret || secret->size() == EndToEnd::secretSize;
    const bool keyStored =
        !reply->screenId || (sealable && setScreenSecret(secret, *reply->screenId));
    if (reply->screens) {
        assign(m_screens, std::move(*reply->screens), Property::screens);
        assign(m_screensEpoch, m_screensEpoch + 1, Property::screensEpoch);
        saveScreens();
    }
    refreshEndToEnd();

    if (keyStored) {
        co_await sync(true);
        if (self) {
            assign(m_isPairing, false, Property::isPairing);
        }
        co_return;
    }
    // A screen whose agenda could not be sealed for it is undone rather than left plain.
    const bool removed = co_await removeScreen(*reply->screenId);
    if (!self) {
        co_return;
    }
    setLastError(removed ? phoneTexts::screenKeyNotSavedScreenRemoved
                         : phoneTexts::screenKeyNotSaved);
    assign(m_isPairing, false, Property::isPairing);
}

std::string SyncEngine::name(const PairedScreen &screen) const
{
    if (const auto named = m_screenNames.find(screen.id); named != m_screenNames.end()) {
        return named->second;
    }
    if (m_screens.size() > 1) {
        const auto found = std::ranges::find(m_screens, screen.id, &PairedScreen::id);
        if (found != m_screens.end()) {
            const std::string position = std::to_string(found - m_screens.begin() + 1);
            return fillIn(phoneTexts::numberedScreenName, {{"position", position}});
        }
    }
    return std::string(phoneTexts::screenName);
}

void SyncEngine::rename(const std::string &id, const std::string &newName)
{
    MacLink::Names names = m_screenNames;
    if (std::optional<std::string> cleaned = MacLink::clean(newName)) {
        names.insert_or_assign(id, std::move(*cleaned));
    } else {
        names.erase(id);
    }
    assign(m_screenNames, std::move(names), Property::screenNames);
    m_store.saveScreenNames(m_screenNames);
    later("the names note after a rename", [](SyncEngine &engine) { return engine.sendNames(); });
}
