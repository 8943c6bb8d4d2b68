/*
 * Puts a StreamSession into a chosen state without running its real start, and records what it
 * tells its owner. make() builds the session on the fakes, connect() adds the running state and
 * the link, and live() calls both and then adds the sender, the picture source and flowing media.
 * The later steps reach the session through probe and parts, which are empty until make() has run.
 * Everything shares one virtual time, so work moves on only when a test or finish() drives it.
 */
#include "SessionFixture.h"

#include <algorithm>

#include "CapturedDisplay.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/session/CaptureWatch.h"
#include "TolvoStream/session/PictureControl.h"
#include "TolvoStream/sources/FrameSource.h"

// The callbacks keep a pointer to this recorder, so it has to outlive the session's calls; the
// fixture declares owner before session and so destroys it later.
void RecordingOwner::attach(StreamSession &session)
{
    session.onLog = [this](const std::string &line) {
        lines.push_back(line);
        // Drops the first nine characters, the time stamp. The min keeps substr from throwing on a
        // shorter line: one of five characters gives an empty message.
        events.push_back("log " + line.substr(std::min<std::size_t>(9, line.size())));
    };
    session.onChange = [this] {
        events.push_back("change");
    };
    session.onWillEnd = [this] {
        events.push_back("willEnd");
    };
    session.onEnded = [this](const std::string &reason) {
        events.push_back("ended " + reason);
    };
    session.onNotice = [this](const std::string &text) {
        events.push_back("notice " + text);
    };
}

std::vector<std::string> RecordingOwner::messages() const
{
    std::vector<std::string> found;
    for (const std::string &event : events) {
        if (event.starts_with("log ")) {
            found.push_back(event.substr(4));
        }
    }
    return found;
}

int RecordingOwner::count(std::string_view event) const
{
    // Matches whole entries: "log" finds none of the "log <message>" entries.
    return int(std::count(events.begin(), events.end(), event));
}

SessionFixture::SessionFixture()
    : mainDisplay(displays.addDisplay({0, 0, 1440, 900}, true, 0x0610))
{
    channel->open(); // before anything observes it
}

SessionFixture::~SessionFixture()
{
    // Runs before the members are destroyed, so the stop still has its fakes and the virtual time
    // that drives it. A test that never made a session, or already stopped it, skips this.
    if (session && session->isRunning()) {
        finish(session->stop());
    }
}

void SessionFixture::make(StreamSession::Options options)
{
    session = StreamSession::make({.main = time,
                                   .clock = time,
                                   .displays = displays,
                                   .captures = captures,
                                   .pointerEvents = pointerEvents,
                                   .interfaces = interfaces,
                                   .testPicture = stage,
                                   .service = {http, "https://service.test"},
                                   .webRtc = webRtc,
                                   .captureDevices = captureDevices,
                                   .systemSound = nullptr,
                                   .defaults = *userDefaults,
                                   .keepAwake = keepAwake,
                                   .computerName = "Test Mac"},
                                  std::move(options));
    owner.attach(*session);
    probe.emplace(*session);
    parts.emplace(probe->parts());
}

void SessionFixture::connect()
{
    probe->markRunning();
    parts->watch.begin(parts->holder);
    parts->held.connection = connection;
    parts->held.channel = channel;
    parts->held.link = link;
    parts->watchLink(*link);
}

void SessionFixture::live(StreamSession::Options options)
{
    // Read before the options are moved into make(), after which they may no longer be relied on.
    const bool fromDisplay = options.source.isDisplay();
    make(std::move(options));
    connect();
    parts->picture.begin(sender);
    if (fromDisplay) {
        const auto [made, capture] =
            CapturedDisplay::make(displays, captures, time, pointsWide, pointsHigh);
        // Only a weak reference, so the fixture does not keep the display alive and a test can see
        // it go.
        display = made;
        parts->watch.setDisplay(made);
        parts->watch.setSources(videoSource, FrameSource::create(videoSource, time, time));
        parts->watch.setCapture(capture);
        // The capture is sized in pixels: at a scale of 2, 1280 by 732 points become 2560 by 1464.
        // The start has to end before capturing() is reported below.
        finish(capture->start(made->displayID(),
                              session->options().scale * pointsWide,
                              session->options().scale * pointsHigh,
                              session->options().framesPerSecond));
    } else {
        parts->held.device = device;
    }
    parts->watch.capturing();
    parts->mediaFlows();
}

void SessionFixture::listDisplay(std::int32_t wide, std::int32_t high)
{
    // Replaces the whole list. The size is free, so a test can list one that differs from the
    // display's own.
    captures.content.displays = {{displayID(), double(wide), double(high)}};
}

void SessionFixture::finish(QCoro::Task<> task, std::chrono::seconds limit)
{
    finishInVirtualTime(time, std::move(task), limit);
}

void SessionFixture::receive(const Json &message)
{
    link->channelObserver().onMessage(message.dump(), false);
    // Runs the work the message posted; without it a check right after receive() could come too
    // early.
    time.runPosted();
}

DisplayId SessionFixture::displayID() const
{
    const auto shown = display.lock();
    // Gives 0 once the display is gone or when none was made.
    return shown ? shown->displayID() : 0;
}
