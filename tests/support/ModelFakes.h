#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/LinkService.h"
#include "PendrowelDisplay/model/LoginItem.h"
#include "PendrowelDisplay/model/ScreenCaptureAccess.h"
#include "PendrowelDisplay/model/Session.h"
#include "core/OneShot.h"
#include "platform/power/LidSensor.h"
#include "platform/power/PowerSupplies.h"
#include "platform/system/SystemEvents.h"

// A session the test scripts: how its start ends (at once or when the test says), its running
// state, figures and touch answer; it records the calls the model makes and fires the callbacks
// the model installed when the test asks.
class FakeSession final : public Session
{
public:
    enum class Outcome {
        returns,
        cancelled, // throws the session's Cancelled
        fails, // throws a session Failure with `failure`
        unreachable, // throws the service's TransportFailure, as a request without an answer
    };

    // None: start() waits until finishStart().
    std::optional<Outcome> startOutcome = Outcome::returns;
    std::string failure = "the car screen went away";
    bool running = false;
    bool touchAnswer = true; // what setTouch() answers
    SessionNumbers figures;
    std::string summaryLine;
    // "start", "stop", "setPicture <scale> <level> <adapt>", "setTouch <0|1>", "setLocked <0|1>"
    std::vector<std::string> calls;
    Callbacks callbacks;
    // The answers the owner gave to confirm(), in order.
    std::vector<bool> confirmAnswers;

    // Holds stop() until finishStop().
    bool holdStop = false;

    void finishStart(Outcome outcome);
    void finishStop();
    // The session asks the owner to compare `number` and waits for the answer.
    void askToConfirm(std::string number);

    void setCallbacks(Callbacks given) override;
    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    bool isRunning() const override;
    SessionNumbers numbers() const override;
    std::string summary() const override;
    QCoro::Task<> setPicture(int scale, int level, bool adapt) override;
    bool setTouch(bool on) override;
    void setLocked(bool locked) override;

private:
    std::optional<OneShot<Outcome>> m_pendingStart;
    std::optional<OneShot<bool>> m_pendingStop;
};

class FakeSessionFactory final : public SessionFactory
{
public:
    std::vector<SessionOptions> options; // of every session made
    std::vector<std::shared_ptr<FakeSession>> made;
    // Given to the next session made before it is handed out.
    std::function<void(FakeSession &)> prepare;
    std::optional<rendezvous::WaitingScreen> waiting;
    std::vector<std::vector<Bytes>> searches;

    std::shared_ptr<Session> make(SessionOptions given) override;
    QCoro::Task<std::optional<rendezvous::WaitingScreen>>
    findWaitingScreen(std::vector<Bytes> secrets) override;
};

// One linking attempt the test scripts: open() fails with `openFailure` when set, wait() waits
// until the test hands over or fails, and cancel() fails a pending wait as the real one does.
class FakeLinkAttempt final : public LinkAttempt
{
public:
    using WaitResult = std::variant<MacLinker::Received, std::string>; // or the failure's text

    std::string linkText = "https://pendrowel.example/l/AAAAAAAAAAAAAAAAAAAAAA#k=key";
    std::optional<std::string> openFailure;
    bool cancelled = false;
    bool cancelEndsWait = true; // false: the wait goes on until the test finishes it
    std::function<void()> onCancel;

    void finishWait(WaitResult result);

    std::string link() const override;
    QCoro::Task<> open() override;
    QCoro::Task<MacLinker::Received> wait() override;
    void cancel() override;

private:
    std::shared_ptr<OneShot<WaitResult>> m_wait = std::make_shared<OneShot<WaitResult>>();
};

// The phone's side of the note channel, scripted: notes waiting to be heard in order, the names
// and status it answers, and the notes said to it.
class FakeLinkService final : public LinkService
{
public:
    std::vector<std::optional<std::string>> attemptNames; // the computer names of the attempts
    std::vector<FakeLinkAttempt *> attempts; // owned by whoever took them
    int cancels = 0; // of the attempts made, which outlive neither their owner nor the test
    bool cancelEndsWait = true; // given to the attempts made
    std::deque<MacLink::Channel::Note> notes;
    std::optional<MacLinker::HeardNames> names;
    std::optional<MacLinker::Status> phoneStatus;
    std::vector<std::string> said; // kinds, in order
    int hearings = 0; // reads of the main mailbox
    std::optional<std::string> hearFailure; // set: reading the main mailbox throws this
    // While set, hear(), hearNames() and status() wait until answerHeld(); each then answers
    // with what is scripted at that moment.
    bool holdAnswers = false;

    void answerHeld();

    std::unique_ptr<LinkAttempt> attempt(std::optional<std::string> macName) override;
    QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::HeardNames>> hearNames(Bytes channel) override;
    QCoro::Task<> say(std::string kind, Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::Status>> status(Bytes channel) override;

private:
    QCoro::Task<> answerWhenAllowed();

    std::shared_ptr<OneShot<bool>> m_held = std::make_shared<OneShot<bool>>();
};

// System events the test sends by emitting the signals itself; the holds it hands out record
// whether they are still held.
class FakeSystemEvents final : public SystemEvents
{
    Q_OBJECT

public:
    struct Held
    {
        std::string kind; // "sleep delay" or "lid switch block"
        std::string why;
        bool dropped = false;
    };

    bool canHold = true;
    std::vector<std::shared_ptr<Held>> holds;

    std::unique_ptr<Hold> sleepDelay(const std::string &why) override;
    std::unique_ptr<Hold> lidSwitchBlock(const std::string &why) override;

private:
    std::unique_ptr<Hold> hold(std::string kind, const std::string &why);
};

// The desktop, scripted: the alerts' answers in order (0 when none is left), and what the model
// asked of it.
class FakeDesktop final : public Desktop
{
public:
    std::deque<int> answers;
    std::vector<Alert> alerts;
    std::vector<std::string> opened;
    std::vector<std::filesystem::path> revealed;
    int terminated = 0;
    bool hasDisplaySettings = true;
    int displaySettingsOpened = 0;

    void openURL(const std::string &url) override;
    int runAlert(const Alert &alert) override;

    void reveal(const std::filesystem::path &file) override { revealed.push_back(file); }

    bool openDisplaySettings() override;
    void terminate() override;
};

// Screen-capture permission as the test sets it; its requests are counted.
class FakeScreenCaptureAccess final : public ScreenCaptureAccess
{
public:
    bool allowed = true;
    int requests = 0;
    std::optional<std::string> page = "settings:privacy/screen-capture";
    std::function<void()> onRequest; // lets a test see what had happened before a request

    bool isAllowed() const override { return allowed; }

    void request() override
    {
        ++requests;
        if (onRequest) {
            onRequest();
        }
    }

    std::optional<std::string> settingsPage() const override { return page; }
};

// A login item in memory; while `works` is false every change fails.
class FakeLoginItem final : public LoginItem
{
public:
    bool enabled = false;
    bool works = true;

    bool isEnabled() const override { return enabled; }

    void enable() override { enabled = enabled || works; }

    void disable() override { enabled = enabled && !works; }
};

// A laptop's power and lid as the test sets them: mains plugged in or not, the lid open or
// closed.
class FakeLaptop final : public PowerSupplies, public LidSensor
{
public:
    bool onMains = false;
    bool closed = false;

    std::optional<std::vector<PowerSupply>> read() const override;
    std::optional<bool> lidClosed() const override;
};
