// The start's preparation of the connection: the factory with its codec and sound device, the ICE
// configuration from the service, the peer connection with its tracks, channel and sender
// parameters, touch, the frame handler and the capture object, and the hooks they report through.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "CaptureWatch.h"
#include "CarListener.h"
#include "Link.h"
#include "PictureControl.h"
#include "SessionWebRtc.h"
#include "StartSequence.h"
#include "StartTexts.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/sources/DeviceSource.h"
#include "TolvoStream/sources/FrameCounter.h"
#include "TolvoStream/sources/FrameSource.h"
#include "TolvoStream/sources/SoundDevice.h"
#include "TolvoStream/sources/SystemSound.h"
#include "TolvoStream/start/IceServersReply.h"
#include "TolvoStream/start/SessionFailure.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "core/Text.h"
#include "platform/rtc/PeerConnectionFactory.h"

using namespace std::chrono_literals;

namespace {

constexpr std::int64_t soundBitrateBps = 128000;
constexpr auto soundReportInterval = 5s;
constexpr std::string_view iceCommand = "ice";

// The capture device as the session's teardown drives it.
class SessionDeviceSource final : public SessionDevice
{
public:
    explicit SessionDeviceSource(std::shared_ptr<DeviceSource> source)
        : m_source(std::move(source))
    {}

    QCoro::Task<> stop() override { return m_source->stop(); }

private:
    std::shared_ptr<DeviceSource> m_source;
};

// The computer's own sound as the session's teardown drives it.
class SessionSystemSound final : public SessionSound
{
public:
    explicit SessionSystemSound(std::shared_ptr<SystemSound> sound)
        : m_sound(std::move(sound))
    {}

    void stop() override { m_sound->stop(); }

private:
    std::shared_ptr<SystemSound> m_sound;
};

// Hands each sound block to the sound device while the device exists.
auto supplyTo(const std::shared_ptr<SoundDevice> &device)
{
    // Held weakly, so a source that still delivers blocks does not keep the device alive. A block
    // that comes after the device is gone is dropped; the lock keeps the device through the call.
    return [device = std::weak_ptr<SoundDevice>(device)](const SoundBlock &block) {
        if (const auto held = device.lock()) {
            held->supply(block);
        }
    };
}

} // namespace

// Passes on the codec's name as the stack spells it: the option "vp8" finds "VP8". Without a match
// the preference stays empty, which is logged, and the start goes on.
void StartSequence::makeFactory()
{
    const std::string wanted = asciiUpper(m_session.options.codec);
    std::optional<std::string> preferred;
    for (const rtc::CodecInfo &codec : m_session.platform.webRtc.videoCodecs()) {
        if (asciiUpper(codec.name) == wanted) {
            preferred = codec.name;
            break;
        }
    }
    if (!preferred) {
        m_session.log(fillIn(startTexts::codecMissing, {{"codec", m_session.options.codec}}));
    }
    if (m_session.options.sound) {
        // A capture device brings its own sound, so only the extra display needs the computer's
        // sound output. Where that is null, no sound device is made, and addSound() later returns
        // at once.
        if (!m_session.options.source.isDisplay() || m_session.platform.systemSound) {
            m_start.soundDevice = std::make_shared<SoundDevice>(m_session.platform.clock);
        } else {
            m_session.log(startTexts::soundNeedsSoundServer);
        }
    }
    m_session.held.factory = m_session.platform.webRtc.factory(preferred, m_start.soundDevice);
}

// Unlike the knock, a failed call is not caught here, so it ends the start.
QCoro::Task<rtc::Configuration> StartSequence::iceConfiguration()
{
    Json body = {{"room", m_session.options.room}};
    const Json reply = co_await rendezvous::api(m_session.platform.service,
                                                std::string(iceCommand),
                                                std::move(body));
    checkRunning();
    const auto relay = reply.find("relay");
    // The type is tested before get<bool>(), which throws on anything but a boolean. A missing
    // "relay", or one of another type, counts as no relay.
    const bool hasRelay = relay != reply.end() && relay->is_boolean() && relay->get<bool>();
    if (m_session.options.relayOnly && !hasRelay) {
        throw SessionFailure(std::string(startTexts::noRelay));
    }
    rtc::Configuration configuration;
    // Under the relay policy ICE uses relay candidates only, so without a relay no path could be
    // found; the check above ends the start before that is tried.
    configuration.policy =
        m_session.options.relayOnly ? rtc::IceTransportPolicy::relay : rtc::IceTransportPolicy::all;
    configuration.iceServers = iceServers(reply);
    configuration.extraLocalAddresses = m_session.platform.extraLocalAddresses;
    co_return configuration;
}

// Runs without a wait, so no checkRunning() is needed between its steps. The link gets its state
// and close hooks before the connection that reports to it is made, and the tracks and the data
// channel are added before exchange() negotiates them.
void StartSequence::makeConnection(const rtc::Configuration &configuration)
{
    const std::shared_ptr<Link> link =
        Link::make(m_session.platform.main, m_session.platform.clock);
    m_session.held.link = link;
    m_start.link = link;
    // Must come before the hooks below: they take over whatever is installed by now and call it
    // first, so the session and the start both hear of each event.
    m_session.watchLink(*link);
    // The start's waits also hear of a connection that failed or a channel that closed.
    link->onState = [reported = link->onState,
                     channel = m_start.channelState](const std::string &state) {
        if (reported) {
            reported(state);
        }
        if (state == "failed") {
            channel->failed = true;
            channel->changed();
        }
    };
    link->onClosed = [reported = link->onClosed, channel = m_start.channelState] {
        if (reported) {
            reported();
        }
        // A close counts only after the channel had opened; before that the start's state stays as
        // it was.
        if (channel->open) {
            channel->closed = true;
            channel->changed();
        }
    };
    // A missing factory and a refused connection end in the same failure below. The link is passed
    // as a plain pointer; the shared pointers stored above keep it alive.
    m_session.held.connection = m_session.held.factory
        ? m_session.held.factory->createPeerConnection(configuration, link.get())
        : nullptr;
    if (!m_session.held.connection) {
        throw SessionFailure(std::string(startTexts::noConnection));
    }
    m_start.connection = m_session.held.connection;

    const std::shared_ptr<rtc::VideoSource> videoSource =
        m_session.held.factory->createVideoSource();
    // A capture device is opened only later, so there is no size to set for it yet.
    if (m_start.display) {
        videoSource->adaptOutputFormat(m_start.pixelsWide,
                                       m_start.pixelsHigh,
                                       m_session.options.framesPerSecond);
    }
    m_start.videoSource = videoSource;
    m_start.frameSource =
        FrameSource::create(videoSource, m_session.platform.clock, m_session.platform.main);
    m_session.watch.setSources(videoSource, m_start.frameSource);
    // The first track, so the first media section of the offer is the picture's.
    const std::shared_ptr<rtc::RtpSender> sender = m_session.held.connection->addTrack(
        m_session.held.factory->createVideoTrack(videoSource, "screen"),
        {"tolvo"});
    // Without a picture there is nothing to show, so this ends the start, while a refused sound
    // track is only logged.
    if (!sender) {
        throw SessionFailure(std::string(startTexts::noVideoTrack));
    }
    m_session.picture.begin(sender);

    addSound();
    // Needs the sender handed over by begin(). Level 0 is full quality and has nothing to apply.
    if (m_session.picture.level() > 0) {
        m_session.picture.apply(
            {m_session.picture.level(), std::string(startTexts::startingSmall)});
    }

    // Refused by WebRTC, none: the wait for the open channel reports it.
    m_session.held.channel = m_session.held.connection->createDataChannel("stats", {});
    if (m_session.held.channel) {
        m_session.held.channel->setObserver(&link->channelObserver());
    }
    m_start.channel = m_session.held.channel;

    // Touches are aimed at a display by its id, which a capture device does not have. When touch
    // is refused, the start goes on without it.
    if (m_session.options.acceptTouch && m_start.display) {
        if (!m_session.car.touchOn(m_start.display->displayID())) {
            m_session.log(startTexts::touchNotAllowed);
        }
    }
    m_start.touch = m_session.car.touching();

    // Sets the mark that the close hook above tests.
    link->onOpen = [channel = m_start.channelState] {
        channel->open = true;
        channel->changed();
    };
    makeCaptureObject();
}

// Sound is optional: a refused track or a tap that fails to start is logged, and the start goes
// on. The tap is put into the held objects only after its start succeeded, so the teardown does
// not meet one that never ran.
void StartSequence::addSound()
{
    if (!m_start.soundDevice) {
        return;
    }
    const std::shared_ptr<rtc::RtpSender> sender = m_session.held.connection->addTrack(
        m_session.held.factory->createAudioTrack(m_session.held.factory->createAudioSource(),
                                                 "sound"),
        {"sound"});
    if (!sender) {
        m_session.log(startTexts::soundTrackRefused);
        return;
    }
    // This is a copy, so the bitrate takes effect only through setParameters(). With no encodings
    // there is no front element to change, and the parameters go back as they came.
    rtc::RtpParameters parameters = sender->parameters();
    if (!parameters.encodings.empty()) {
        parameters.encodings.front().maxBitrateBps = soundBitrateBps;
    }
    sender->setParameters(parameters);
    if (!m_start.display) {
        // The device's own sound, once the device is open.
        m_session.held.soundDevice = m_start.soundDevice;
        // Tells the later stages that the sound has to come from the device, which is not open
        // yet.
        m_start.deviceSound = true;
        return;
    }
    // The pointer is not null here: for the extra display, makeFactory() makes a sound device only
    // when the computer's sound output is there.
    const auto systemSound = std::make_shared<SystemSound>(*m_session.platform.systemSound);
    try {
        systemSound->start(TapMuting::mutedWhenTapped, supplyTo(m_start.soundDevice));
    } catch (const std::exception &error) {
        m_session.logOutside(startTexts::soundOff, error.what());
        return;
    }
    m_session.held.sound = std::make_unique<SessionSystemSound>(systemSound);
    m_session.held.soundDevice = m_start.soundDevice;
    m_session.log(fillIn(startTexts::soundTaken, {{"format", systemSound->describedFormat()}}));
    // The timer holds the tap and the sound device weakly, so a pending report does not prolong
    // either.
    m_session.held.soundTimer = m_session.platform.main.repeat(
        soundReportInterval,
        [holder = m_session.holder,
         held = &m_session.held,
         log = m_session.log,
         tap = std::weak_ptr<SystemSound>(systemSound),
         device = std::weak_ptr<SoundDevice>(m_start.soundDevice)] {
            const auto session = holder.lock();
            const auto sound = tap.lock();
            // `held` is a plain pointer into the session, so it may be read only after the holder
            // was locked; the order of these tests keeps to that. An empty held->sound means the
            // sound was already taken down.
            if (!session || !held->sound || !sound) {
                return;
            }
            const SoundReading reading = sound->reading();
            const std::shared_ptr<SoundDevice> supplied = device.lock();
            // Without the device an empty report stands in, so the line is still logged.
            const SoundDevice::Report report =
                supplied ? supplied->report() : SoundDevice::Report{};
            log(fillIn(report.recording ? startTexts::soundReportTaking
                                        : startTexts::soundReportNotTaking,
                       {{"blocks", std::to_string(reading.blocks)},
                        {"level", std::to_string(reading.level)},
                        {"refused", std::to_string(report.refusedCount)}}));
        });
}

// Builds the capture for either source around the same frame handler, without starting it. The
// handler owns its counters and the frame source through shared pointers and does not touch the
// session, so a late frame finds them alive.
void StartSequence::makeCaptureObject()
{
    m_start.oneSecond = std::make_shared<FrameCounter>();
    m_start.fiveSeconds = std::make_shared<FrameCounter>();
    // On the capture's own queue, for every frame: two short locked counts and the hand-over.
    auto onFrame = [oneSecond = m_start.oneSecond,
                    fiveSeconds = m_start.fiveSeconds,
                    frameSource = m_start.frameSource](const ScreenCapture::Frame &frame) {
        oneSecond->count();
        fiveSeconds->count();
        frameSource->push(frame.pixels);
    };
    if (m_start.display) {
        const auto capture =
            std::make_shared<ScreenCapture>(ScreenCapture::Platform{m_session.platform.captures,
                                                                    m_session.platform.main,
                                                                    m_session.platform.clock},
                                            std::move(onFrame));
        m_session.watch.setCapture(capture);
        m_start.capture = capture;
        return;
    }
    const auto device = std::make_shared<DeviceSource>(
        DeviceSource::Platform{m_session.platform.captureDevices, m_session.platform.clock},
        std::move(onFrame));
    // Both told on the device's threads.
    device->setOnStopped(m_session.deviceStopped);
    // Only posts from the device's thread. The holder is locked inside the posted task, because
    // the session may end before that runs, and so that the session is not kept alive from a
    // device thread.
    device->setOnSoundRefused([holder = m_session.holder,
                               log = m_session.log,
                               &main = m_session.platform.main](const std::string &format) {
        main.post([holder, log, format] {
            if (const auto held = holder.lock()) {
                log(fillIn(startTexts::deviceSoundRefused, {{"format", format}}));
            }
        });
    });
    // The teardown gets the device behind its small interface, while the later stages use the same
    // object by its full type through m_start.
    m_session.held.device = std::make_shared<SessionDeviceSource>(device);
    m_start.device = device;
}
