#include "SessionFixture.h"

#include <algorithm>

#include "CapturedDisplay.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/FrameSource.h"

void RecordingOwner::attach(StreamSession &session)
{
    session.onLog = [this](const std::string &line) {
        lines.push_back(line);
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
    return int(std::count(events.begin(), events.end(), event));
}

void StreamSessionProbe::setConnection(std::shared_ptr<rtc::PeerConnection> connection,
                                       std::shared_ptr<rtc::DataChannel> channel,
                                       std::shared_ptr<Link> link)
{
    s.m_connection = std::move(connection);
    s.m_channel = std::move(channel);
    s.m_link = std::move(link);
    s.watchLink(*s.m_link);
}

void StreamSessionProbe::setDisplay(std::shared_ptr<VirtualDisplay> display,
                                    std::shared_ptr<ScreenCapture> capture,
                                    std::shared_ptr<rtc::VideoSource> videoSource,
                                    std::shared_ptr<FrameSource> frameSource)
{
    s.m_watch.setDisplay(std::move(display));
    s.m_watch.setSources(std::move(videoSource), std::move(frameSource));
    s.m_watch.setCapture(std::move(capture));
}

void StreamSessionProbe::goLive()
{
    s.m_watch.capturing();
    s.m_live = true;
}

SessionFixture::SessionFixture()
    : mainDisplay(displays.addDisplay({0, 0, 1440, 900}, true, 0x0610))
{
    channel->open(); // before anything observes it
}

SessionFixture::~SessionFixture()
{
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
}

void SessionFixture::connect()
{
    probe->markRunning();
    probe->setConnection(connection, channel, link);
}

void SessionFixture::live(StreamSession::Options options)
{
    const bool fromDisplay = options.source.isDisplay();
    make(std::move(options));
    connect();
    probe->setSender(sender);
    if (fromDisplay) {
        const auto [made, capture] =
            CapturedDisplay::make(displays, captures, time, pointsWide, pointsHigh);
        display = made;
        probe->setDisplay(made, capture, videoSource, FrameSource::create(videoSource, time, time));
        finish(capture->start(made->displayID(),
                              session->options().scale * pointsWide,
                              session->options().scale * pointsHigh,
                              session->options().framesPerSecond));
    } else {
        probe->setDevice(device);
    }
    probe->goLive();
}

void SessionFixture::listDisplay(std::int32_t wide, std::int32_t high)
{
    captures.content.displays = {{displayID(), double(wide), double(high)}};
}

void SessionFixture::finish(QCoro::Task<> task, std::chrono::seconds limit)
{
    finishInVirtualTime(time, std::move(task), limit);
}

void SessionFixture::receive(const Json &message)
{
    link->channelObserver().onMessage(message.dump(), false);
    time.runPosted();
}

DisplayId SessionFixture::displayID() const
{
    const auto shown = display.lock();
    return shown ? shown->displayID() : 0;
}
