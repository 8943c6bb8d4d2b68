#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TolvoStream/session/StreamSession.h"
#include "TolvoStream/session/TestPictureStage.h"
#include "harness/LoopbackSessionPlatform.h"
#include "harness/ReceiverHarness.h"
#include "harness/XvfbDesktop.h"

// A whole session of this computer's real backends, live with the receiver page of a paired car
// screen in headless Chromium: the extra display on the window system the program finds (an X
// server or GNOME's compositor), its capture, the stand-in service, proof by the pairing secret.
// Made live by the constructor, stopped by the destructor. Main thread only.
class LiveSession
{
public:
    // Makes the stage the test picture goes up on, from the window system's displays.
    using PictureStageMaker = std::function<std::unique_ptr<TestPictureStage>(DisplayServer &)>;

    // Options with the pairing secret of the page; the start's failure is thrown. The test
    // picture goes up on the stage `makeStage` makes, else in a window of this process.
    explicit LiveSession(StreamSession::Options options, const PictureStageMaker &makeStage = {});
    ~LiveSession();

    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    static StreamSession::Options options();

    StreamSession &session() { return *m_session; }

    ReceiverHarness &page() { return m_harness; }

    // The reason the session gave when it ended by itself.
    const std::optional<std::string> &ended() const { return m_ended; }

    // Milliseconds since 1970 when start() was called.
    double startedAtMs() const { return m_startedAtMs; }

private:
    std::optional<XvfbDesktop> m_xvfb; // on an X server, laid out as one main screen
    std::unique_ptr<LoopbackSessionPlatform> m_backends; // made on the desktop as laid out
    std::unique_ptr<TestPictureStage> m_pictureStage;
    ReceiverHarness m_harness;
    std::shared_ptr<StreamSession> m_session;
    std::optional<std::string> m_ended;
    double m_startedAtMs = 0;
};
