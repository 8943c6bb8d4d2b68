/*
 * Plays the sessions, linking, system events, desktop and laptop that a model talks to. Fields set
 * by the test decide the answers, and calls leave their trace in public fields for the test to
 * read. Calls that can be held wait on a OneShot, which the test fires through finishStart(),
 * finishStop(), finishWait() or answerHeld(). Results are mostly read when a call goes on, not
 * when it began.
 */
#include "ModelFakes.h"

#include <stdexcept>
#include <utility>

#include "TolvoStream/session/StreamSession.h"
#include "TolvoStream/start/Rendezvous.h"
#include "core/Detached.h"

void FakeSession::finishStart(Outcome outcome)
{
    // Without a held start there is nothing to fire, so this can be called on any session when a
    // test cleans up.
    if (m_pendingStart) {
        m_pendingStart->fire(outcome);
    }
}

void FakeSession::askToConfirm(std::string number)
{
    // The lambda captures nothing because its closure is gone once this function returns, while
    // parameters live on in the coroutine's frame. The session itself is a plain pointer and must
    // outlive the answer.
    auto ask = [](FakeSession *session, std::string checkNumber) -> QCoro::Task<> {
        const bool answer = co_await session->callbacks.confirm(std::move(checkNumber));
        session->confirmAnswers.push_back(answer);
    };
    detach(ask(this, std::move(number)), "the fake session's confirmation");
}

void FakeSession::setCallbacks(Callbacks given)
{
    callbacks = std::move(given);
}

QCoro::Task<> FakeSession::start()
{
    calls.emplace_back("start");
    Outcome outcome = Outcome::cancelled;
    if (startOutcome) {
        outcome = *startOutcome;
    } else {
        // Each held start gets a fresh one-shot, so an earlier outcome cannot end it.
        m_pendingStart.emplace();
        // A wait that ends without a value counts as cancelled.
        outcome = (co_await m_pendingStart->wait()).value_or(Outcome::cancelled);
    }
    // Only `returns` sets `running`; the other outcomes throw and leave it as it was.
    switch (outcome) {
    case Outcome::returns:
        running = true;
        co_return;
    case Outcome::cancelled:
        throw StreamSession::Cancelled();
    case Outcome::fails:
        throw StreamSession::Failure(failure);
    case Outcome::unreachable:
        throw rendezvous::TransportFailure(
            HttpError{.kind = HttpError::Kind::network, .message = "Connection refused"});
    }
}

void FakeSession::finishStop()
{
    if (m_pendingStop) {
        m_pendingStop->fire(true);
    }
}

QCoro::Task<> FakeSession::stop()
{
    calls.emplace_back("stop");
    // While the stop is held, `running` keeps its value, so a test can look at the model in the
    // middle of a stop.
    if (holdStop) {
        m_pendingStop.emplace();
        co_await m_pendingStop->wait();
    }
    running = false;
}

bool FakeSession::isRunning() const
{
    return running;
}

SessionNumbers FakeSession::numbers() const
{
    return figures;
}

std::string FakeSession::summary() const
{
    return summaryLine;
}

QCoro::Task<> FakeSession::setPicture(int scale, int level, bool adapt)
{
    // The flag is written as a digit: scale 50, level 2 and adapt true give "setPicture 50 2 1".
    calls.push_back("setPicture " + std::to_string(scale) + " " + std::to_string(level) + " "
                    + std::to_string(adapt));
    co_return;
}

bool FakeSession::setTouch(bool on)
{
    calls.push_back("setTouch " + std::to_string(on));
    return touchAnswer;
}

void FakeSession::setLocked(bool locked)
{
    calls.push_back("setLocked " + std::to_string(locked));
}

std::shared_ptr<Session> FakeSessionFactory::make(SessionOptions given)
{
    options.push_back(std::move(given));
    auto session = std::make_shared<FakeSession>();
    // This runs before the caller gets the session, so an outcome set here already holds for its
    // first start. The function stays set and runs for later sessions too.
    if (prepare) {
        prepare(*session);
    }
    // Shared ownership lets the test read the session after the model has let go of it.
    made.push_back(session);
    return session;
}

QCoro::Task<std::optional<rendezvous::WaitingScreen>>
FakeSessionFactory::findWaitingScreen(std::vector<Bytes> secrets)
{
    searches.push_back(std::move(secrets));
    co_return waiting;
}

void FakeLinkAttempt::finishWait(WaitResult result)
{
    m_wait->fire(std::move(result));
}

std::string FakeLinkAttempt::link() const
{
    return linkText;
}

QCoro::Task<> FakeLinkAttempt::open()
{
    // As this is a coroutine, the failure reaches the caller when it awaits the task.
    if (openFailure) {
        throw MacLinker::Failure(*openFailure);
    }
    co_return;
}

QCoro::Task<MacLinker::Received> FakeLinkAttempt::wait()
{
    // The local copy keeps the one-shot alive if the attempt is destroyed during the wait; from
    // here on only locals are used.
    const std::shared_ptr<OneShot<WaitResult>> pending = m_wait;
    std::optional<WaitResult> result = co_await pending->wait();
    if (!result) {
        throw MacLinker::Failure("linking was cancelled");
    }
    // The text alternative means failure, the other one is the hand-over.
    if (const auto *failed = std::get_if<std::string>(&*result)) {
        throw MacLinker::Failure(*failed);
    }
    co_return std::get<MacLinker::Received>(std::move(*result));
}

void FakeLinkAttempt::cancel()
{
    // The flag and the callback come first, so whatever goes on after the wait already finds the
    // cancel counted.
    cancelled = true;
    if (onCancel) {
        onCancel();
    }
    if (cancelEndsWait) {
        m_wait->fire(std::string("linking was cancelled"));
    }
}

std::unique_ptr<LinkAttempt> FakeLinkService::attempt(std::optional<std::string> macName)
{
    attemptNames.push_back(std::move(macName));
    auto made = std::make_unique<FakeLinkAttempt>();
    // Copied at this moment, so changing the service's switch later doesn't affect attempts
    // already made.
    made->cancelEndsWait = cancelEndsWait;
    // The callback points back to this service, which must therefore outlive a cancel. Each call
    // counts, even a second one on the same attempt.
    made->onCancel = [this] {
        ++cancels;
    };
    attempts.push_back(made.get());
    return made;
}

void FakeLinkService::answerHeld()
{
    // A new one-shot takes the place before the old one fires, so a call made by a resumed task
    // waits for the next answerHeld() instead of passing through.
    std::exchange(m_held, std::make_shared<OneShot<bool>>())->fire(true);
}

QCoro::Task<> FakeLinkService::answerWhenAllowed()
{
    if (holdAnswers) {
        // The copy keeps this one-shot alive after answerHeld() has swapped the member.
        const std::shared_ptr<OneShot<bool>> held = m_held;
        co_await held->wait();
    }
}

QCoro::Task<std::optional<MacLink::Channel::Note>> FakeLinkService::hear(Bytes)
{
    // Counted before the wait, so a test can see that a held read has begun.
    ++hearings;
    co_await answerWhenAllowed();
    // A failure comes before the notes and leaves them queued for a later read.
    if (hearFailure) {
        throw std::runtime_error(*hearFailure);
    }
    if (notes.empty()) {
        co_return std::nullopt;
    }
    MacLink::Channel::Note note = std::move(notes.front());
    notes.pop_front();
    co_return note;
}

QCoro::Task<std::optional<MacLinker::HeardNames>> FakeLinkService::hearNames(Bytes)
{
    co_await answerWhenAllowed();
    co_return names;
}

QCoro::Task<> FakeLinkService::say(std::string kind, Bytes)
{
    // This is recorded at once, even while `holdAnswers` is set.
    said.push_back(std::move(kind));
    co_return;
}

QCoro::Task<std::optional<MacLinker::Status>> FakeLinkService::status(Bytes)
{
    co_await answerWhenAllowed();
    co_return phoneStatus;
}

namespace {

class FakeHold final : public SystemEvents::Hold
{
public:
    explicit FakeHold(std::shared_ptr<FakeSystemEvents::Held> held)
        : m_held(std::move(held))
    {}

    // The record is marked, not removed, so the test still sees that the hold was once taken.
    ~FakeHold() override { m_held->dropped = true; }

private:
    std::shared_ptr<FakeSystemEvents::Held> m_held;
};

} // namespace

std::unique_ptr<SystemEvents::Hold> FakeSystemEvents::sleepDelay(const std::string &why)
{
    return hold("sleep delay", why);
}

std::unique_ptr<SystemEvents::Hold> FakeSystemEvents::lidSwitchBlock(const std::string &why)
{
    return hold("lid switch block", why);
}

std::unique_ptr<SystemEvents::Hold> FakeSystemEvents::hold(std::string kind, const std::string &why)
{
    // A refused hold gives null and leaves no record.
    if (!canHold) {
        return nullptr;
    }
    holds.push_back(std::make_shared<Held>(Held{std::move(kind), why}));
    // The hold and the list share one record, which is how the drop becomes visible to the test.
    return std::make_unique<FakeHold>(holds.back());
}

void FakeDesktop::openURL(const std::string &url)
{
    opened.push_back(url);
}

int FakeDesktop::runAlert(const Alert &alert)
{
    alerts.push_back(alert);
    if (answers.empty()) {
        return 0;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool FakeDesktop::openDisplaySettings()
{
    if (hasDisplaySettings) {
        // Only openings that succeed are counted.
        ++displaySettingsOpened;
    }
    return hasDisplaySettings;
}

void FakeDesktop::terminate()
{
    ++terminated;
}

std::optional<std::vector<PowerSupply>> FakeLaptop::read() const
{
    // The battery is always listed, and only the mains entry follows `onMains`.
    return std::vector<PowerSupply>{{.name = "AC", .type = "Mains", .online = onMains},
                                    {.name = "BAT0", .type = "Battery"}};
}

std::optional<bool> FakeLaptop::lidClosed() const
{
    return closed;
}
