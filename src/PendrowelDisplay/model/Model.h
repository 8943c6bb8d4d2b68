#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "AppWindows.h"
#include "LinkingFlow.h"
#include "ModelServices.h"
#include "PictureSetting.h"
#include "PublishedFields.h"
#include "SessionControl.h"
#include "StoredSettings.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "UpdateFlow.h"
#include "Upkeep.h"
#include "core/CancelToken.h"
#include "core/Timer.h"

// The app model: everything the application shows and remembers between its windows. The windows
// read its published fields, call their setters and its operations, and redraw on changed(), which
// every setter of a published field announces, also when the value stays the same. Its parts
// (stored settings, session control, upkeep, linking, updates, windows) keep their own state and
// reach the published fields through the calls the model gives them. The stored settings are read
// once, when the model is made, and each is written back by its setter. Main thread only.
class Model final : public QObject
{
    Q_OBJECT

public:
    using Picture = PictureSetting;

    static constexpr std::chrono::milliseconds setupDelay{1000};

    explicit Model(ModelServices services);
    ~Model() override; // as a QObject, never copied

    const ModelServices &services() const { return m_services; }

    // Published fields.
    const std::string &room() const;
    void setRoom(std::string room);
    Picture picture() const;
    // Stored, and applied to a running session.
    void setPicture(Picture picture);
    bool relayOnly() const;
    void setRelayOnly(bool on);
    bool testPicture() const;
    void setTestPicture(bool on);
    bool acceptTouch() const;
    // Stored, and applied to a running session; a refusal sets touchRefused.
    void setAcceptTouch(bool on);
    bool touchRefused() const;
    void setTouchRefused(bool refused);
    bool matchWindow() const;
    void setMatchWindow(bool on);
    bool sound() const;
    void setSound(bool on);
    const std::string &sourceID() const;
    void setSourceID(std::string sourceID);
    const std::vector<DeviceSource::Device> &captureDevices() const;
    void setCaptureDevices(std::vector<DeviceSource::Device> devices);
    const std::optional<std::string> &sendingDevice() const;
    void setSendingDevice(std::optional<std::string> name);
    const SessionNumbers &numbers() const;
    void setNumbers(SessionNumbers numbers);
    bool showDetails() const;
    void setShowDetails(bool show);
    bool showCodeEntry() const;
    void setShowCodeEntry(bool show);
    bool running() const;
    void setRunning(bool running);
    bool busy() const;
    void setBusy(bool busy);
    const std::string &status() const;
    void setStatus(std::string status);
    const std::string &detail() const;
    void setDetail(std::string detail);
    const std::optional<std::string> &notice() const;
    void setNotice(std::optional<std::string> notice);
    const std::optional<std::string> &checkNumber() const;
    void setCheckNumber(std::optional<std::string> number);
    bool canHear() const;
    void setCanHear(bool canHear);
    bool stayReady() const;
    void setStayReady(bool on);
    bool removed() const;
    void setRemoved(bool removed);
    const std::optional<std::string> &carLabel() const;
    void setCarLabel(std::optional<std::string> label);
    const std::optional<std::string> &waitingRoom() const;
    void setWaitingRoom(std::optional<std::string> room);
    int linkedCount() const;
    void setLinkedCount(int count);
    const std::optional<QImage> &linkCode() const;
    void setLinkCode(std::optional<QImage> code);
    const std::string &linkStatus() const;
    void setLinkStatus(std::string status);
    const std::optional<std::string> &linkNumber() const;
    void setLinkNumber(std::optional<std::string> number);
    const std::optional<Updater::Release> &update() const;
    void setUpdate(std::optional<Updater::Release> release);
    const std::string &updateNote() const;
    void setUpdateNote(std::string note);
    bool updating() const;
    void setUpdating(bool updating);
    bool autoUpdateCheck() const;
    void setAutoUpdateCheck(bool on);

    // Windows, by key: "setup" is the Set-up window, any other key a Settings window.
    void show(const std::string &key);
    void close(const std::string &key);
    // What the windows made afterwards show.
    void setWindowContent(AppWindows::Kind kind, AppWindows::ContentFactory factory);

    const AppWindows &windows() const { return m_windows; }

    // Reads the capture devices present now; announces a change only when the list differs.
    void lookForDevices();
    // The menu's search for a car screen waiting for this computer, until `token` is cancelled.
    QCoro::Task<> watchForCar(CancelToken token);

    // Session control. A start needs a room of exactly six characters and nothing under way;
    // the outcome arrives through the published fields.
    void start(const std::string &room, bool requireProof);
    // The owner's answer to the check number; a second answer does nothing.
    void answer(bool yes);
    // Ends the session; `reason` becomes the status once it has stopped.
    void stop(const std::string &reason);
    // The sentence shown for an error; a service not reached is named by the host of `origin`.
    static std::string words(const std::exception_ptr &error, const std::string &origin);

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

    // Ends the application once a session has stopped or an install reached its next safe point.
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
    void publish(T &field, T value);

    // A line in this model's log file.
    void log(std::string_view message);
    void watchSystem();
    void tell(std::string kind);

    LinkingFlow::Owner linkingCalls();
    SessionControl::Owner sessionCalls();
    UpdateFlow::Owner updateCalls();
    Upkeep::Owner upkeepCalls();

    ModelServices m_services;
    StoredSettings m_stored;
    PublishedFields m_fields;
    // The parts, made after what they reach.
    LinkedScreens m_linked;
    LinkingFlow m_linking;
    SessionControl m_sessions;
    AppWindows m_windows{*this};
    std::unique_ptr<SecretStore::Watch> m_keychainWatch; // a keyring locked at launch unlocks
    Timer m_setupOffer;
    UpdateFlow m_updates;
    Upkeep m_upkeep;
};
