#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "TolvoKit/AgendaEvent.h"
#include "TolvoKit/CalendarReader.h"
#include "TolvoKit/EndToEnd.h"
#include "TolvoKit/LinkedMac.h"
#include "TolvoKit/MacLink.h"
#include "TolvoKit/PairedScreen.h"
#include "TolvoKit/PhoneStore.h"
#include "TolvoKit/ShareSettings.h"
#include "TolvoKit/TolvoAPI.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/RecentlySeen.h"
#include "core/Scheduler.h"

class PushTokenSource;
class SharedSyncEngine;
class UserDefaults;

// The phone app's engine: its paired car screens and their secrets, the calendar's meetings
// pushed to them (sealed end to end when every screen has a secret), and the linked Macs. Every
// property tells its observers through `changed` when its value changes, and only then. The
// operations never throw: a failure leaves the owner's sentence in lastError() and shows in the
// result. Main thread only; the engine takes no lock, and its running flags keep the operations
// that wait on the service apart.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    enum class Property {
        isPaired,
        isSyncing,
        isPairing,
        isDisconnecting,
        pendingCode,
        pendingSecret,
        pendingSecretCode,
        pendingMacLink,
        macLinkNumber,
        screenNames,
        macs,
        removingMac,
        isStartingDisplay,
        endToEnd,
        lastSendSealed,
        screens,
        removingScreen,
        resyncNeeded,
        screensEpoch,
        share,
        lastSync,
        lastCount,
        lastError,
        calendarAccess,
        joinable,
        carJoins,
        apnsEnv,
    };
    Q_ENUM(Property)

    // What a push may show as joinable: meetings starting within 12 hours, at most three.
    static constexpr double joinableWindowSeconds = 43200;
    static constexpr std::size_t joinableLimit = 3;

    // Reads everything stored and, on the first launch of a new installation, forgets what an
    // earlier one left in the keychain. Never prompts and never syncs. The API's transport and
    // every other dependency must outlive the engine. The app's one engine on the system's services
    // (SharedSyncEngine.h); never for tests.
    static std::unique_ptr<SharedSyncEngine> shared(CalendarStore &calendarStore,
                                                    PushTokenSource &pushTokens);

    SyncEngine(TolvoAPI api,
               Keychain keychain,
               CalendarReader calendar,
               UserDefaults &defaults,
               Clock &clock,
               Scheduler &scheduler,
               QObject *parent = nullptr);

    bool isPaired() const { return m_isPaired; }

    bool isSyncing() const { return m_isSyncing; }

    bool isPairing() const { return m_isPairing; }

    bool isDisconnecting() const { return m_isDisconnecting; }

    const std::optional<std::string> &pendingCode() const { return m_pendingCode; }

    void setPendingCode(std::optional<std::string> code);

    const std::optional<Bytes> &pendingSecret() const { return m_pendingSecret; }

    const std::optional<MacLink::Request> &pendingMacLink() const { return m_pendingMacLink; }

    void setPendingMacLink(std::optional<MacLink::Request> request);

    const std::optional<std::string> &macLinkNumber() const { return m_macLinkNumber; }

    void setMacLinkNumber(std::optional<std::string> number);

    const MacLink::Names &screenNames() const { return m_screenNames; }

    const std::vector<LinkedMac> &macs() const { return m_macs; }

    const std::optional<std::string> &removingMac() const { return m_removingMac; }

    bool isStartingDisplay() const { return m_isStartingDisplay; }

    bool endToEnd() const { return m_endToEnd; }

    bool lastSendSealed() const { return m_lastSendSealed; }

    const std::vector<PairedScreen> &screens() const { return m_screens; }

    const std::optional<std::string> &removingScreen() const { return m_removingScreen; }

    const ShareSettings &share() const { return m_share; }

    // A changed value is saved and followed by a sync.
    void setShare(ShareSettings share);

    const std::optional<SystemTime> &lastSync() const { return m_lastSync; }

    const std::optional<std::int64_t> &lastCount() const { return m_lastCount; }

    const std::optional<std::string> &lastError() const { return m_lastError; }

    CalendarAccess calendarAccess() const { return m_calendarAccess; }

    const std::vector<AgendaEvent> &joinable() const { return m_joinable; }

    std::int64_t carJoins() const { return m_carJoins; }

    const std::string &apnsEnv() const { return m_apnsEnv; }

    void setApnsEnv(std::string env);

    int linkedMacs() const { return int(m_macs.size()); }

    // Some paired screen has no usable secret.
    bool hasScreenWithoutSecret() const;
    // At least one screen has a stored secret: only then can a Mac be linked.
    bool hasScreenSecrets() const;

    // Pairing. Takes a scanned or typed text: a Mac's link text becomes the pending Mac link
    // (only while a screen paired by scanning has its secret), a pairing link or code the
    // pending code with the link's secret. Anything else leaves the owner's sentence.
    void requestPairing(std::string_view text);
    // The owner confirmed the pending code (or typed another): pairs with it, with the pending
    // secret only when it came with that very code. The pending values are used up either way.
    QCoro::Task<> confirmPairing(std::string code);
    // Completes a pairing link or code with the service, stores the device token and the
    // screen's secret (the given one, else the link's), and syncs. A secret that is not 32
    // bytes, or cannot be stored, undoes the screen on the service instead.
    QCoro::Task<> pair(std::string text, std::optional<Bytes> secret);
    // The owner's name of the screen, else "Car screen" with its position when there are several.
    std::string name(const PairedScreen &screen) const;
    // Sets the owner's name of a screen (cleaned as the link cleans names), or clears it when
    // nothing is left, and tells the linked Macs.
    void rename(const std::string &id, const std::string &newName);

    // Linked Macs. Seals the secrets and names of the screens paired by scanning to the Mac of
    // the confirmed request, hands them over through the service and keeps the channel: the
    // Mac is linked, and macLinkNumber() is the number the Mac shows too.
    QCoro::Task<> confirmMacLink(MacLink::Request request);
    // Tells the Mac it is unlinked (whether or not that arrives) and forgets it. False when its
    // key is unusable or another removal runs.
    QCoro::Task<bool> removeMac(std::string id);
    // Asks every linked Mac to show its display in the car; true when at least one was asked.
    QCoro::Task<bool> startDisplay();
    // The first answer of any linked Mac, "sending" or "no-screen", looked for every 3 s until
    // `withinSeconds` have passed or `cancel` is cancelled. Each note answers one call only. A
    // time that is not above zero (NaN too) asks nobody; one longer than the clock can count
    // (infinity too) lasts until cancelled.
    QCoro::Task<std::optional<std::string>> heardFromMac(double withinSeconds,
                                                         CancelToken cancel = {});

    // Pushes the calendar's meetings for the paired screens: sealed when every screen has a
    // secret, plainly otherwise. True when the push was made and its reply applied; false in
    // every other case, even when an emptied agenda was pushed because calendar access is gone.
    // `interactive` lets it ask for calendar access. A call while one runs queues one more,
    // never interactive.
    QCoro::Task<bool> sync(bool interactive);
    // Removes the screen on the service; true when it is gone. The last one ends the pairing.
    QCoro::Task<bool> removeScreen(std::string id);
    // Keeps the push-notification token and registers it when the service does not have it yet.
    QCoro::Task<> setAPNsToken(std::string token);
    // Deletes this phone on the service and forgets the pairing; true when no longer paired.
    QCoro::Task<bool> disconnect();
    void refreshCalendarAccess();
    void refreshJoinable();

Q_SIGNALS:
    void changed(SyncEngine::Property property);

private:
    // Stores the value; tells observers only when it differs from the one held.
    template<class T>
    void assign(T &member, T value, Property property);
    void setLastError(std::string_view text);

    // Runs the operation as a task of its own on the main thread once the current step is done;
    // nothing runs once the engine is gone.
    template<class Operation>
    void later(const char *what, Operation operation);

    // Start-up.
    // Reads what the keychain holds of the pairing and the Macs, where that is not read yet, and
    // wipes what an earlier installation left once the keychain can be read. A part the keychain
    // cannot tell now (a locked collection) is read when it announces an unlock.
    void readKeychain();
    void loadSavedScreens();
    void wipeFirstLaunch();

    // Screens and their secrets. Either set of secrets is none, and `unavailable`, when a key
    // could not be read: no push is made plain, nor any Mac linked with fewer screens, for it.
    SecretLookup<EndToEnd::ScreenSecrets> secretsForAllScreens() const;
    SecretLookup<EndToEnd::ScreenSecrets> scannedScreenSecrets() const;
    // endToEnd as the keys read now; left as it is while one cannot be read.
    void refreshEndToEnd();
    bool setScreenSecret(const std::optional<Bytes> &secret, const std::string &id);
    void forgetAllScreenSecrets();
    void saveScreens();
    void clearLocalPairing();

    // Linked Macs.
    // Takes the stored list when every listed Mac's channel key can be read; otherwise leaves
    // `macs` as it is and answers false.
    bool readMacs();
    // Keeps the channel key and lists its Mac last; false when the key or the list could not be
    // stored, and then no Mac is added.
    bool rememberMac(const Bytes &channel, const std::optional<std::string> &macName);
    // The channel keys of the listed Macs that have a usable one, in list order.
    std::vector<Bytes> usableChannels() const;
    void saveMacs();
    void forgetMacsLocally();
    QCoro::Task<> sendNames();

    // The agenda push of one sync, from the calendar to the applied reply; true when applied.
    QCoro::Task<bool> pushAgenda(bool interactive, std::string token, std::int64_t epoch);
    void finishSync();

    bool m_isPaired = false;
    bool m_isSyncing = false;
    bool m_isPairing = false;
    bool m_isDisconnecting = false;
    std::optional<std::string> m_pendingCode;
    std::optional<Bytes> m_pendingSecret;
    std::optional<std::string> m_pendingSecretCode;
    std::optional<MacLink::Request> m_pendingMacLink;
    std::optional<std::string> m_macLinkNumber;
    MacLink::Names m_screenNames;
    std::vector<LinkedMac> m_macs;
    std::optional<std::string> m_removingMac;
    bool m_isStartingDisplay = false;
    bool m_endToEnd = false;
    bool m_lastSendSealed = false;
    std::vector<PairedScreen> m_screens;
    std::optional<std::string> m_removingScreen;
    bool m_resyncNeeded = false;
    std::int64_t m_screensEpoch = 0;
    ShareSettings m_share;
    std::optional<SystemTime> m_lastSync;
    std::optional<std::int64_t> m_lastCount;
    std::optional<std::string> m_lastError;
    CalendarAccess m_calendarAccess = CalendarAccess::unknown;
    std::vector<AgendaEvent> m_joinable;
    std::int64_t m_carJoins = 0;
    std::string m_apnsEnv = "production";

    // The nonces of the last answers heardFromMac gave, so that no note answers twice.
    // A note waits in its mailbox until replaced, so the same one may be heard on later calls.
    RecentlySeen<std::string> m_answeredNonces{16};
    // What the keychain could not tell yet: until it is read, nothing is concluded from its
    // absence, and the stored Mac list is not rewritten.
    bool m_pairingUnread = true;
    bool m_macsUnread = true;

    TolvoAPI m_api;
    PhoneStore m_store; // the keychain and the user defaults
    CalendarReader m_calendar;
    UserDefaults &m_defaults;
    Clock &m_clock;
    Scheduler &m_scheduler;
    std::unique_ptr<SecretStore::Watch> m_keychainWatch;
};

template<class T>
void SyncEngine::assign(T &member, T value, Property property)
{
    if (member == value) {
        return;
    }
    member = std::move(value);
    Q_EMIT changed(property);
}

template<class Operation>
void SyncEngine::later(const char *what, Operation operation)
{
    m_scheduler.post([engine = QPointer<SyncEngine>(this), what, operation = std::move(operation)] {
        if (engine) {
            detach(operation(*engine), what);
        }
    });
}
