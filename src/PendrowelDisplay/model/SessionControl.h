#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "PictureSetting.h"
#include "Session.h"
#include "TolvoStream/session/SessionNumbers.h"
#include "core/OneShot.h"
#include "platform/system/SystemEvents.h"

class LinkedScreens;
class StoredSettings;
struct ModelServices;

// Session control: starting, following and stopping one streaming session, the owner's answer to
// its check number, its notices, and what the screen lock and sleep do to it. While it holds a
// session it delays sleep, so that a stop can still say goodbye to the car. What it shows goes to
// the model through the owner's calls. Main thread only.
class SessionControl
{
public:
    // What the control asks of the model.
    struct Owner
    {
        std::function<bool()> running;
        std::function<bool()> busy;
        std::function<bool()> updating;
        std::function<bool()> testPicture;
        std::function<void(bool running)> setRunning;
        std::function<void(bool busy)> setBusy;
        std::function<void(std::string status)> setStatus;
        std::function<void(std::string detail)> setDetail;
        std::function<void(std::optional<std::string> notice)> setNotice;
        std::function<void(std::optional<std::string> number)> setCheckNumber;
        std::function<void(SessionNumbers numbers)> setNumbers;
        std::function<void(std::optional<std::string> name)> setSendingDevice;
        std::function<void(bool refused)> setTouchRefused;
        // A start began: the menu's waiting car screen and its code entry are done with.
        std::function<void()> startBegan;
        // Recording the screen is not allowed: the Set-up window says how to allow it.
        std::function<void()> showSetup;
        // A session is ending: the standby display is taken, when it is wanted, before the
        // extra display goes.
        std::function<void()> keepStandby;
        // A session runs on the extra display, which replaces the standby display.
        std::function<void()> dropStandby;
        std::function<void(std::string kind)> tell;
        std::function<std::string(const std::exception_ptr &error)> words;
        std::function<void(std::string_view line)> log;
    };

    // The services, the settings and the link store must outlive the control.
    SessionControl(const ModelServices &services,
                   const StoredSettings &stored,
                   const LinkedScreens &linked,
                   Owner owner);
    ~SessionControl();

    SessionControl(const SessionControl &) = delete;
    SessionControl &operator=(const SessionControl &) = delete;

    // Needs a room of exactly six characters and nothing under way.
    void start(const std::string &room, bool requireProof);
    // The owner's answer to the check number; a second answer does nothing.
    void answer(bool yes);
    // Ends the session; `reason` becomes the status once it has stopped.
    void stop(const std::string &reason);
    // Ends the program, once the session, if any, has stopped.
    void quit();

    // The stored settings changed: a running session takes them.
    void pictureChanged(PictureSetting picture);
    void touchChanged(bool on);

    void screenLocked(bool locked);
    void willSleep();

    // The session held, from its start until it has stopped or ended; null when none is.
    const Session *session() const { return m_session.get(); }

private:
    void adopt(std::shared_ptr<Session> started);
    void letGo();
    Session::Callbacks callbacks(const std::shared_ptr<Session> &started);
    void changed(Session &changed);
    void noticed(const std::string &text);
    void ended(const std::string &reason);
    void dropPendingAnswer();
    static QCoro::Task<bool>
    askOwner(SessionControl *self, std::weak_ptr<char> alive, std::string number);
    QCoro::Task<> runStart(std::shared_ptr<Session> started, bool onDisplay);
    QCoro::Task<> runStop(std::shared_ptr<Session> stopping, std::string reason);
    QCoro::Task<> clearNoticeLater(int count);
    QCoro::Task<> stopAndQuit(std::shared_ptr<Session> stopping);

    const ModelServices &m_services;
    const StoredSettings &m_stored;
    const LinkedScreens &m_linked;
    Owner m_owner;
    std::shared_ptr<Session> m_session;
    std::unique_ptr<SystemEvents::Hold> m_sleepDelay; // held while a session is
    // The session's pending confirmation; dropped unanswered, it answers no.
    std::unique_ptr<OneShot<bool>> m_answer;
    // From start() until its start task has returned: the session may call itself running
    // before that, but the menu shows it live only once the start is through.
    bool m_starting = false;
    bool m_toldPhone = false; // the phone was told "sending" during the current start
    bool m_cancelling = false; // the owner ended the start, so a failure reads as not sending
    int m_noticeCount = 0; // lets a notice's timed clear remove only the latest
    // Its tasks and the session's callbacks end without a trace once the control is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
