/*
 * Drives one StreamSession through its life on the Qt event loop. make() comes first, since it
 * creates the session and hooks up its callbacks; beginStart() then keeps the running start until
 * finishStart() collects its outcome. The callbacks add to the fixture's records and wake the wait
 * behind until(). The destructor finishes whatever a test left open.
 */
#include "WholeSessionFixture.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include <QEventLoop>
#include <QTimer>

#include "harness/RunTask.h"

WholeSession::WholeSession()
    : room("ROOM-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()))
{
    backends = std::make_unique<LoopbackSessionPlatform>();
}

// A failed ASSERT can leave the test with its start still running, so that is finished before the
// session is stopped. The log is printed last and so includes the lines of the stop.
WholeSession::~WholeSession()
{
    if (m_start) {
        finishStart();
    }
    if (session) {
        release();
    }
    if (HasFailure()) {
        for (const std::string &line : logLines) {
            std::cerr << "[session] " << line << '\n';
        }
    }
}

StreamSession::Options WholeSession::options() const
{
    return StreamSession::Options(room);
}

void WholeSession::make(StreamSession::Options options)
{
    session = StreamSession::make(backends->platform({harness.transport(), harness.origin()}),
                                  std::move(options));
    session->onLog = [this](const std::string &line) {
        logLines.push_back(line);
        wake();
    };
    session->onEnded = [this](const std::string &reason) {
        endedWith = reason;
        wake();
    };
    session->confirm = [this](std::string checkNumber) -> QCoro::Task<bool> {
        checkNumbersAsked.push_back(std::move(checkNumber));
        // Read when the session asks, so a test can change the answer after make().
        co_return ownerSays;
    };
}

void WholeSession::beginStart()
{
    startedAt = Clock::now();
    m_start.emplace(session->start());
}

std::optional<std::string> WholeSession::finishStart()
{
    // Needs an earlier beginStart(). Emptying m_start keeps the destructor from waiting for the
    // same start twice.
    QCoro::Task<> start = std::move(*m_start);
    m_start.reset();
    try {
        runTask(std::move(start));
        return std::nullopt;
    } catch (const StreamSession::Cancelled &cancelled) {
        return cancelled.what();
    } catch (const std::exception &failure) {
        return failure.what();
    }
}

bool WholeSession::until(const std::function<bool()> &done, std::chrono::milliseconds safety)
{
    return m_wait.until(done, safety);
}

void WholeSession::release()
{
    runTask(session->stop());
    // A weak pointer tells when the last task has let go without keeping the session alive itself.
    const std::weak_ptr<StreamSession> released = session;
    session.reset();
    // Nothing reports the end of those tasks: look again now and then.
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (released.expired()) {
            loop.quit();
        }
    });
    look.start(std::chrono::milliseconds(50));
    // Gives up after 20 seconds, so a task that never ends cannot hang the test run.
    QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
    if (!released.expired()) {
        loop.exec();
    }
}

bool WholeSession::logged(std::string_view message) const
{
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string &line) {
        // Matches the whole tail of a line, so text following the message makes it fail.
        return line.ends_with(message);
    });
}

void WholeSession::wake()
{
    m_wait.wake();
}

std::vector<std::string> WholeSession::heardKeys(const Json &state)
{
    std::vector<std::string> keys;
    for (const Json &message : state["car"]["heard"]) {
        for (const auto &[key, value] : message.items()) {
            if (key != "ping" && key != "offset") {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

Json WholeSession::heard(const Json &state, const std::string &key)
{
    for (const Json &message : state["car"]["heard"]) {
        if (message.contains(key)) {
            return message[key];
        }
    }
    // A key that came with a null value looks the same as one never heard.
    return nullptr;
}

std::int64_t WholeSession::milliseconds(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}
