#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "TolvoStream/session/StreamSession.h"
#include "WholeSessionDesktop.h"
#include "core/Json.h"
#include "harness/LoopbackSessionPlatform.h"
#include "harness/ReceiverHarness.h"
#include "support/EventWait.h"

// A whole session of this computer's real backends with the receiver page in headless Chromium:
// the extra display on the test's window system (an X server or GNOME's compositor), its
// capture and pointer, the computer's sound on the test's sound server, and the stand-in
// service, all on loopback. The receiver page waits in a
// room of the test's own; the session's callbacks record into the fixture.
class WholeSession : public testing::Test
{
protected:
    using Clock = std::chrono::system_clock;

    WholeSession();
    ~WholeSession() override;

    // The options of a session to the test's room, every other field at its default.
    StreamSession::Options options() const;
    // Makes the session; `ownerSays` is what the owner answers when asked to confirm.
    void make(StreamSession::Options options);
    // Starts the session and leaves the start running while the test talks to the page.
    void beginStart();
    // Waits for the start to end: none when the session went live, else the failure's text.
    std::optional<std::string> finishStart();

    // Runs the event loop until `done` holds; false when the safety time-out came first.
    bool until(const std::function<bool()> &done, std::chrono::milliseconds safety);

    // Whether a log line carries this message (after its time).
    bool logged(std::string_view message) const;
    // The keys of the session's messages that the page heard, in order, without the clock
    // probes of the statistics loop.
    static std::vector<std::string> heardKeys(const Json &state);
    // The first message under `key` that the page heard, or null.
    static Json heard(const Json &state, const std::string &key);

    // The RandR monitor of the session's extra display, on the X server.
    std::optional<XvfbDesktop::Monitor> extraMonitor() { return desktop.extraMonitor(); }

    static std::int64_t milliseconds(Clock::time_point at);

    WholeSessionDesktop desktop;
    std::unique_ptr<LoopbackSessionPlatform> backends; // made on the desktop as laid out
    ReceiverHarness harness;
    std::string room;
    std::shared_ptr<StreamSession> session;
    std::vector<std::string> logLines;
    std::optional<std::string> endedWith;
    std::vector<std::string> checkNumbersAsked;
    bool ownerSays = true;
    Clock::time_point startedAt;

private:
    void wake();
    // Stops the session and lets go of it; runs the event loop until the tasks it spawned, which
    // hold it until they end, are over.
    void release();

    std::optional<QCoro::Task<>> m_start;
    EventWait m_wait;
};
