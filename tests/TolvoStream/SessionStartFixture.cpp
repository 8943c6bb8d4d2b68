/*
 * Runs one StreamSession start as a coroutine on virtual time and records how it ends. begin()
 * wires the callbacks and launches the start, the helpers advance the time or raise the WebRTC
 * events it waits for, and finish() stops it and clears what it left, so one test can run several
 * starts in a row. A start goes live through begin(), settleDisplay() for a display source,
 * gathered() and channelOpens(), in that order. The constructor gives the four service commands
 * answers that let this happen; a test replaces them before begin().
 */
#include "SessionStartFixture.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>

#include "TolvoStream/session/StreamSession.h"

namespace {

// The results are written through references to the fixture's members, so the fixture must outlive
// this coroutine; finish() waits for it for that reason. The session is held by value and stays
// alive until the start returns.
QCoro::Task<> running(std::shared_ptr<StreamSession> session,
                      CancelToken token,
                      const Clock &clock,
                      bool &ended,
                      std::chrono::nanoseconds &endedAt,
                      std::exception_ptr &failure)
{
    try {
        co_await session->start(token);
    } catch (...) {
        // The task is never awaited, so the exception is kept here for rethrowFailure() and
        // failureText().
        failure = std::current_exception();
    }
    ended = true;
    endedAt = clock.continuousNow();
}

// A SHA-256 fingerprint has 32 bytes, so "AB" becomes "AB:AB:...:AB" with 31 colons, 95 characters
// in all.
std::string fingerprintOf(const std::string &byte)
{
    std::string text;
    for (int i = 0; i < 32; ++i) {
        text += (i == 0 ? "" : ":") + byte;
    }
    return text;
}

} // namespace

// The candidates are appended as they are after the fingerprint, so each line of them must bring
// its own line ending.
std::string SessionStartTest::description(const std::string &fingerprintByte,
                                          const std::string &candidates)
{
    return "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
           "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\n"
           "a=fingerprint:sha-256 "
        + fingerprintOf(fingerprintByte) + "\r\n" + candidates;
}

const std::string &SessionStartTest::offerText()
{
    static const std::string text =
        description("AB", "a=candidate:1 1 UDP 2122260223 192.168.1.2 50000 typ host\r\n");
    return text;
}

// The fingerprint byte differs from the offer's "AB", so the two sides cannot be mistaken for each
// other.
const std::string &SessionStartTest::answerText()
{
    static const std::string text = description(
        "CD",
        "a=candidate:1 1 UDP 2122260223 192.168.1.9 40000 typ host\r\n"
        "a=candidate:2 1 UDP 1686052607 203.0.113.9 40000 typ srflx raddr 0.0.0.0 rport 0\r\n");
    return text;
}

SessionStartTest::SessionStartTest()
{
    stack.offerSdp = offerText();
    service.answers["knock"] = [](const Json &) {
        return reply(Json::object());
    };
    service.answers["ice"] = [](const Json &) {
        return reply({{"relay", false}, {"iceServers", Json::array()}});
    };
    service.answers["offer"] = [](const Json &) {
        return reply(Json::object());
    };
    service.answers["answer-poll"] = [](const Json &) {
        return reply({{"answer", answerText()}});
    };
}

// Finishing here, while the members still exist, keeps a suspended start from writing into a
// destroyed fixture.
SessionStartTest::~SessionStartTest()
{
    finish();
}

// Without a session this does nothing, so the destructor may follow a test's own call. The log
// lines, ended reasons and asked numbers are kept; a test that loops clears them itself.
void SessionStartTest::finish()
{
    if (!session) {
        return;
    }
    onEnded = nullptr;
    // A start waiting for the owner is not woken by time, so the question is answered with no
    // before the stop.
    if (answer) {
        answer->fire(false);
    }
    bool stopped = false;
    // The session and the flag are arguments and not captures: the lambda object is gone after
    // this statement, while the coroutine may still be suspended.
    auto stopping = [](std::shared_ptr<StreamSession> held, bool &done) -> QCoro::Task<> {
        co_await held->stop();
        done = true;
    }(session, stopped);
    // Long enough for the longest wait of a start to run out. A capture device stops on its own
    // thread and reports back through the event loop.
    time.runUntilIdle(60s);
    // Both the stop and the start must have ended before the session is let go. Each round blocks
    // for a real event, then runs the virtual time again for whatever that event posted.
    while (!stopped || (m_task && !m_ended)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        time.runUntilIdle(60s);
    }
    session.reset();
    m_task.reset();
    m_ended = false;
    m_failure = nullptr;
}

StreamSession::Platform SessionStartTest::platform()
{
    return {
        .main = time,
        .clock = time,
        .displays = displays,
        .captures = captures,
        .pointerEvents = pointer,
        .interfaces = interfaces,
        .testPicture = testPicture,
        .service = {service, "https://pendrowel.example"},
        .webRtc = stack,
        .captureDevices = devices,
        .systemSound = systemSound ? &soundTap : nullptr,
        .defaults = *defaults,
        .keepAwake = keepAwake,
        .computerName = computerName,
    };
}

void SessionStartTest::begin()
{
    session = StreamSession::make(platform(), options);
    session->onLog = [this](const std::string &line) {
        // Drops everything up to the first "s" with two spaces: "1.5s  hello" is kept as "hello".
        lines.push_back(line.substr(line.find("s  ") + 3));
    };
    session->onEnded = [this](const std::string &reason) {
        endedReasons.push_back(reason);
        if (onEnded) {
            onEnded();
        }
    };
    // With ownerSays set the answer comes at once. Without it each question gets a new OneShot
    // that the test fires, and a wait that ends with no value counts as no.
    session->confirm = [this](std::string number) -> QCoro::Task<bool> {
        asked.push_back(number);
        if (ownerSays) {
            co_return *ownerSays;
        }
        answer = std::make_unique<OneShot<bool>>();
        const std::optional<bool> said = co_await answer->wait();
        co_return said.value_or(false);
    };
    m_task.emplace(running(session, token, time, m_ended, m_endedAt, m_failure));
    time.runPosted();
}

void SessionStartTest::rethrowFailure() const
{
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

// Empty when the start has not failed; an exception outside both handlers passes through to the
// caller.
std::string SessionStartTest::failureText() const
{
    try {
        rethrowFailure();
    } catch (const Failure &failure) {
        return failure.description();
    } catch (const std::exception &failure) {
        return failure.what();
    }
    return {};
}

// The session waits twice for 1.5 seconds, so 3 seconds cover both. The extra display is
// recognised by its descriptor and is then offered for capture at 1280x732.
void SessionStartTest::settleDisplay()
{
    time.advance(3s);
    for (const DisplayId id : displays.onlineDisplays()) {
        if (displays.display(id)->descriptor) {
            captures.content.displays = {{id, 1280, 732}};
        }
    }
}

// The connection must exist already, so the start has to be past its display waits and the ICE
// reply.
void SessionStartTest::gathered()
{
    connection().observer.onIceGatheringChange(rtc::IceGatheringState::complete);
    time.runPosted();
}

void SessionStartTest::channelOpens()
{
    channel().open();
    time.runPosted();
}

std::vector<std::string> SessionStartTest::sentKeys() const
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : stack.connection->channel->entries()) {
        keys.push_back(key);
    }
    return keys;
}

void SessionStartTest::startToLive()
{
    begin();
    if (options.source.isDisplay()) {
        settleDisplay();
    }
    gathered();
    channelOpens();
}

bool SessionStartTest::logged(const std::string &line) const
{
    return std::ranges::find(lines, line) != lines.end();
}

bool SessionStartTest::loggedStarting(const std::string &prefix) const
{
    return std::ranges::any_of(lines,
                               [&](const std::string &line) { return line.starts_with(prefix); });
}
