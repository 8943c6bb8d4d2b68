#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "AppWindows.h"
#include "LinkService.h"
#include "LinkingFlow.h"
#include "ModelServices.h"
#include "PictureSetting.h"
#include "Session.h"
#include "StoredSettings.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoKit/MacLink.h"
#include "TolvoStream/DeviceSource.h"
#include "TolvoStream/LinkedScreens.h"
#include "TolvoStream/SessionNumbers.h"
#include "TolvoStream/UpdaterRelease.h"
#include "UpdateFlow.h"
#include "core/Bytes.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/OneShot.h"
#include "core/Timer.h"
#include "platform/system/SystemEvents.h"

// The app model: everything the application shows and remembers between its windows. The windows
// read its published fields, call their setters and its operations, and redraw on changed(), which
// every setter of a published field announces, also when the value stays the same. The plain
// fields announce nothing. The stored settings are read once, when the model is made, and each is
// written back by its setter. Main thread only.
class Model final : public QObject
{
    Q_OBJECT

public:
    using Picture = PictureSetting;

    static constexpr std::chrono::milliseconds setupDelay{1000};
    static constexpr std::chrono::seconds tendEvery{4};

    explicit Model(ModelServices services);
    ~Model() override;

    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    const ModelServices &services() const { return m_services; }

    // Published fields.
    const std::string &room() const { return m_room; }

    void setRoom(std::string room) { publish(m_room, std::move(room)); }

    Picture picture() const { return m_stored.picture(); }

    // Stored, and applied to a running session.
    void setPicture(Picture picture);

    bool relayOnly() const { return m_stored.relayOnly(); }

    void setRelayOnly(bool on);

    bool testPicture() const { return m_testPicture; }

    void setTestPicture(bool on) { publish(m_testPicture, on); }

    bool acceptTouch() const { return m_stored.acceptTouch(); }

    // Stored, and applied to a running session; a refusal sets touchRefused.
    void setAcceptTouch(bool on);

    bool touchRefused() const { return m_touchRefused; }

    void setTouchRefused(bool refused) { publish(m_touchRefused, refused); }

    bool matchWindow() const { return m_stored.matchWindow(); }

    void setMatchWindow(bool on);

    bool sound() const { return m_stored.sound(); }

    void setSound(bool on);

    const std::string &sourceID() const { return m_stored.sourceID(); }

    void setSourceID(std::string sourceID);

    const std::vector<DeviceSource::Device> &captureDevices() const { return m_captureDevices; }

    void setCaptureDevices(std::vector<DeviceSource::Device> devices)
    {
        publish(m_captureDevices, std::move(devices));
    }

    const std::optional<std::string> &sendingDevice() const { return m_sendingDevice; }

    void setSendingDevice(std::optional<std::string> name)
    {
        publish(m_sendingDevice, std::move(name));
    }

    const SessionNumbers &numbers() const { return m_numbers; }

    void setNumbers(SessionNumbers numbers) { publish(m_numbers, std::move(numbers)); }

    bool showDetails() const { return m_showDetails; }

    void setShowDetails(bool show) { publish(m_showDetails, show); }

    bool showCodeEntry() const { return m_showCodeEntry; }

    void setShowCodeEntry(bool show) { publish(m_showCodeEntry, show); }

    bool running() const { return m_running; }

    void setRunning(bool running) { publish(m_running, running); }

    bool busy() const { return m_busy; }

    void setBusy(bool busy) { publish(m_busy, busy); }

    const std::string &status() const { return m_status; }

    void setStatus(std::string status) { publish(m_status, std::move(status)); }

    const std::string &detail() const { return m_detail; }

    void setDetail(std::string detail) { publish(m_detail, std::move(detail)); }

    const std::optional<std::string> &notice() const { return m_notice; }

    void setNotice(std::optional<std::string> notice) { publish(m_notice, std::move(notice)); }

    const std::optional<std::string> &checkNumber() const { return m_checkNumber; }

    void setCheckNumber(std::optional<std::string> number)
    {
        publish(m_checkNumber, std::move(number));
    }

    bool canHear() const { return m_canHear; }

    void setCanHear(bool canHear) { publish(m_canHear, canHear); }

    bool stayReady() const { return m_stored.stayReady(); }

    void setStayReady(bool on);

    bool removed() const { return m_removed; }

    void setRemoved(bool removed) { publish(m_removed, removed); }

    const std::optional<std::string> &carLabel() const { return m_carLabel; }

    void setCarLabel(std::optional<std::string> label) { publish(m_carLabel, std::move(label)); }

    const std::optional<std::string> &waitingRoom() const { return m_waitingRoom; }

    void setWaitingRoom(std::optional<std::string> room)
    {
        publish(m_waitingRoom, std::move(room));
    }

    int linkedCount() const { return m_linkedCount; }

    void setLinkedCount(int count) { publish(m_linkedCount, count); }

    const std::optional<QImage> &linkCode() const { return m_linkCode; }

    void setLinkCode(std::optional<QImage> code) { publish(m_linkCode, std::move(code)); }

    const std::string &linkStatus() const { return m_linkStatus; }

    void setLinkStatus(std::string status) { publish(m_linkStatus, std::move(status)); }

    const std::optional<std::string> &linkNumber() const { return m_linkNumber; }

    void setLinkNumber(std::optional<std::string> number)
    {
        publish(m_linkNumber, std::move(number));
    }

    const std::optional<Updater::Release> &update() const { return m_update; }

    void setUpdate(std::optional<Updater::Release> release)
    {
        publish(m_update, std::move(release));
    }

    const std::string &updateNote() const { return m_updateNote; }

    void setUpdateNote(std::string note) { publish(m_updateNote, std::move(note)); }

    bool updating() const { return m_updating; }

    void setUpdating(bool updating) { publish(m_updating, updating); }

    bool autoUpdateCheck() const { return m_stored.autoUpdateCheck(); }

    void setAutoUpdateCheck(bool on);

    // Plain fields.
    bool toldPhone = false; // the phone was told "sending" during the current start
    int noticeCount = 0; // lets a notice's timed clear remove only the latest
    // The session's pending confirmation; dropped unanswered, it answers no.
    std::unique_ptr<OneShot<bool>> answerCheck;
    std::shared_ptr<Session> session; // set and cleared by the model only, with its sleep delay
    std::unique_ptr<VirtualDisplay> standby;
    std::vector<std::string> heardNonces; // of the phone's notes already handled
    bool tending = false;
    int ticks = 0;
    std::unique_ptr<SystemEvents::Hold> listenActivity; // held while listening with the lid closed
    bool cancelling = false; // the owner ended the start, so a failure reads as not sending

    // Windows, by key: "setup" is the Set-up window, any other key a Settings window.
    void show(const std::string &key);
    void close(const std::string &key);
    // What the windows made afterwards show.
    void setWindowContent(AppWindows::Kind kind, AppWindows::ContentFactory factory);

    const AppWindows &windows() const { return m_windows; }

    // Reads the capture devices present now; announces a change only when the list differs.
    void lookForDevices();
    // The machine woke: logged, and the standby display goes unless a session runs or starts.
    void woke();

    // Session control. A start needs a room of exactly six characters and nothing under way;
    // the outcome arrives through the published fields.
    void start(const std::string &room, bool requireProof);
    // The owner's answer to the check number; a second answer does nothing.
    void answer(bool yes);
    // Ends the session; `reason` becomes the status once it has stopped.
    void stop(const std::string &reason);
    // The sentence shown for an error.
    static std::string words(const std::exception_ptr &error);

    // Upkeep: one pass, the link refresh, the menu's search for a waiting car screen (until
    // `token` is cancelled) and the standby display.
    QCoro::Task<> tend();
    QCoro::Task<> checkLink();
    QCoro::Task<> watchForCar(CancelToken token);
    bool wantsStandby() const;
    void holdStandby();

    // Linking with the phone.
    void startLinking();
    void finishLinking(bool matches);
    void cancelLinking();
    void unlink();

    // Updates: a look for a release (shown in the note only when `manual`), installing the
    // release on offer, and the offer to move a translocated copy into Applications.
    QCoro::Task<> checkForUpdate(bool manual);
    void installUpdate();
    void offerMove();

    // Ends the application, after stopping a session or, during an install, once the install
    // has ended at its next safe point.
    void quit();

    // Derived values, worked out on every read.
    std::string carName() const;
    std::vector<std::string> carNames() const;
    int strength() const;
    static const std::array<std::string_view, 5> &strengthWords();
    std::string pictureWords() const;
    std::string carSide() const;
    std::string cleanRoom() const;
    std::optional<std::string> sourceName() const;

Q_SIGNALS:
    void changed();
    // One of the model's windows was shown and brought forward.
    void windowShown();

private:
    template<class T>
    void publish(T &field, T value)
    {
        field = std::move(value);
        Q_EMIT changed();
    }

    // A line in this model's log file.
    void log(std::string_view message);
    void watchSystem();
    void screenLocked();
    void screenUnlocked();
    void willSleep();

    void adoptSession(std::shared_ptr<Session> started);
    void letGoOfSession();
    Session::Callbacks sessionCallbacks(const std::shared_ptr<Session> &started);
    void sessionChanged(Session &changed);
    void sessionNotice(const std::string &text);
    void sessionEnded(const std::string &reason);
    void dropPendingAnswer();
    QCoro::Task<> runStart(std::shared_ptr<Session> started, bool onDisplay);
    QCoro::Task<> runStop(std::shared_ptr<Session> stopping, std::string reason);
    static QCoro::Task<bool> askOwner(QPointer<Model> self, std::string number);
    QCoro::Task<> clearNoticeLater(int count);
    void tell(std::string kind);

    QCoro::Task<> tendPass();
    QCoro::Task<> startOnRequest();
    QCoro::Task<> settleStandby(const VirtualDisplay *display);
    void standbyRemoved(const VirtualDisplay *display);

    LinkingFlow::Owner linkingCalls();
    UpdateFlow::Owner updateCalls();
    QCoro::Task<> stopAndQuit(std::shared_ptr<Session> stopping);
    QCoro::Task<> launch();

    ModelServices m_services;
    StoredSettings m_stored;

    std::string m_room;
    bool m_testPicture = false;
    bool m_touchRefused = false;
    std::vector<DeviceSource::Device> m_captureDevices;
    std::optional<std::string> m_sendingDevice;
    SessionNumbers m_numbers;
    bool m_showDetails = false;
    bool m_showCodeEntry = false;
    bool m_running = false;
    bool m_busy = false;
    std::string m_status;
    std::string m_detail;
    std::optional<std::string> m_notice;
    std::optional<std::string> m_checkNumber;
    bool m_canHear = false;
    bool m_removed = false;
    std::optional<std::string> m_carLabel;
    std::optional<std::string> m_waitingRoom;
    int m_linkedCount = 0;
    std::optional<QImage> m_linkCode;
    std::string m_linkStatus;
    std::optional<std::string> m_linkNumber;
    std::optional<Updater::Release> m_update;
    std::string m_updateNote;
    bool m_updating = false;
    // From start() until its start task has returned: the session may call itself running
    // before that, but the menu shows it live only once the start is through.
    bool m_starting = false;

    LinkedScreens m_linked;
    LinkingFlow m_linking;
    AppWindows m_windows{*this};
    std::unique_ptr<SystemEvents::Hold> m_sleepDelay; // held while `session` holds a session
    std::unique_ptr<SecretStore::Watch> m_keychainWatch; // a keyring locked at launch unlocks
    Timer m_setupOffer;
    CancelToken m_launch; // ends the launch task's loop with the model
    UpdateFlow m_updates;
};
