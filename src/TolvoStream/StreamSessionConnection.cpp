// The start's preparation of the connection: the factory with its codec and sound device, the ICE
// configuration from the service, the peer connection with its tracks, channel and sender
// parameters, touch, the frame handler and the capture object, and the hooks they report through.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "DeviceSource.h"
#include "FrameCounter.h"
#include "FrameSource.h"
#include "IceServersReply.h"
#include "Link.h"
#include "SessionStart.h"
#include "SessionWebRtc.h"
#include "SoundDevice.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "SystemSound.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Scheduler.h"
#include "core/Text.h"
#include "platform/rtc/PeerConnectionFactory.h"

using namespace std::chrono_literals;

namespace {

// Builds the sending side around two objects: m_factory, which makeFactory must have set before
// makeConnection makes the connection and tracks from it, and the link, which hears the
// connection's and the channel's events. makeConnection takes the configuration that
// iceConfiguration got from the service, adds the picture's track, then the sound through
// addSound, then the channel, and ends with makeCaptureObject, whose frame handler needs the frame
// source made earlier. Start carries the objects on to the later stages, while the session's
// members keep what has to be released at the end. Nothing is captured from the picture source
// yet.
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
    // Held weakly, so a sound source that still delivers does not keep the device alive; its
    // blocks are then dropped.
    return [device = std::weak_ptr<SoundDevice>(device)](const SoundBlock &block) {
        if (const auto held = device.lock()) {
            held->supply(block);
        }
    };
}

} // namespace

void StreamSession::makeFactory(Start &start)
{
    // Both names are compared in upper case, so "h264" finds "H264", and the library's own
    // spelling is what goes to the factory.
    const std::string wanted = asciiUpper(m_options.codec);
    std::optional<std::string> preferred;
    for (const rtc::CodecInfo &codec : m_platform.webRtc.videoCodecs()) {
        if (asciiUpper(codec.name) == wanted) {
            preferred = codec.name;
            break;
        }
    }
    // A missing codec does not end the start: the factory gets no preference and the log says so.
    if (!preferred) {
        log(m_options.codec + std::string(startTexts::codecMissing));
    }
    if (m_options.sound) {
        // A capture device brings its own sound, so only a display needs the computer's sound
        // output. addSound dereferences systemSound for a display without testing it again and
        // relies on this condition.
        if (!m_options.source.isDisplay() || m_platform.systemSound) {
            start.soundDevice = std::make_shared<SoundDevice>(m_platform.clock);
        } else {
            log(startTexts::soundNeedsNewerSystem);
        }
    }
    m_factory = m_platform.webRtc.factory(preferred, start.soundDevice);
}

QCoro::Task<rtc::Configuration> StreamSession::iceConfiguration(Start &start)
{
    Json body = {{"room", m_options.room}};
    const Json reply =
        co_await rendezvous::api(m_platform.service, std::string(iceCommand), std::move(body));
    checkRunning(start);
    const auto relay = reply.find("relay");
    // A reply where "relay" is missing or not a boolean counts as having no relay, which matters
    // only when the options demand one.
    const bool hasRelay = relay != reply.end() && relay->is_boolean() && relay->get<bool>();
    // Under the relay policy ICE uses relay candidates alone, so without a relay no path could be
    // found; the start ends here and not after a long wait.
    if (m_options.relayOnly && !hasRelay) {
        throw Failure(std::string(startTexts::noRelay));
    }
    rtc::Configuration configuration;
    configuration.policy =
        m_options.relayOnly ? rtc::IceTransportPolicy::relay : rtc::IceTransportPolicy::all;
    configuration.iceServers = iceServers(reply);
    configuration.extraLocalAddresses = m_platform.extraLocalAddresses;
    co_return configuration;
}

void StreamSession::makeConnection(Start &start, const rtc::Configuration &configuration)
{
    const std::shared_ptr<Link> link = Link::make(m_platform.main);
    m_link = link;
    start.link = link;
    // Has to come before the two wrappers below: they capture the handlers it installs and pass
    // each report on to them. Installed later, its handlers would replace the wrappers and the
    // start's waits would hear nothing.
    watchLink(*link);
    // The start's waits also hear of a connection that failed or a channel that closed.
    link->onState = [reported = link->onState,
                     channel = start.channelState](const std::string &state) {
        if (reported) {
            reported(state);
        }
        // Other states are only passed on; "disconnected", for one, can still recover in WebRTC.
        if (state == "failed") {
            channel->failed = true;
            channel->changed();
        }
    };
    link->onClosed = [reported = link->onClosed, channel = start.channelState] {
        if (reported) {
            reported();
        }
        // Only a channel that had opened counts as lost; a close before that leaves the flags as
        // they are.
        if (channel->open) {
            channel->closed = true;
            channel->changed();
        }
    };
    // The connection gets a plain pointer to the link, so the link has to be held elsewhere, here
    // by m_link and the start. A missing factory and a refused connection end in the same failure.
    m_connection = m_factory ? m_factory->createPeerConnection(configuration, link.get()) : nullptr;
    if (!m_connection) {
        throw Failure(std::string(startTexts::noConnection));
    }
    start.connection = m_connection;

    const std::shared_ptr<rtc::VideoSource> videoSource = m_factory->createVideoSource();
    // The size of an extra display is known already. A capture device's size is known only once it
    // is open, so startMedia sets the format for that case.
    if (start.display) {
        videoSource->adaptOutputFormat(start.pixelsWide,
                                       start.pixelsHigh,
                                       m_options.framesPerSecond);
    }
    start.videoSource = videoSource;
    start.frameSource = FrameSource::create(videoSource, m_platform.clock, m_platform.main);
    m_watch.setSources(videoSource, start.frameSource);
    // The first track, so the first media section of the offer is the picture's.
    const std::shared_ptr<rtc::RtpSender> sender =
        m_connection->addTrack(m_factory->createVideoTrack(videoSource, "screen"), {"tolvo"});
    if (!sender) {
        throw Failure(std::string(startTexts::noVideoTrack));
    }
    // The sender has to be handed over before the level is applied below.
    m_picture.begin(sender);

    addSound(start);
    // Level 0 needs no change; a session that begins further down the ladder gets its reduced
    // picture before any media flows.
    if (m_picture.level() > 0) {
        m_picture.apply({m_picture.level(), std::string(startTexts::startingSmall)});
    }

    // Refused by WebRTC, none: the wait for the open channel reports it.
    m_channel = m_connection->createDataChannel("stats", {});
    if (m_channel) {
        m_channel->setObserver(&link->channelObserver());
    }
    start.channel = m_channel;

    if (m_options.acceptTouch && start.display) {
        // A refusal is logged and the start goes on without touch; start.touch then records what
        // really holds.
        if (!m_car.touchOn(start.display->displayID())) {
            log(startTexts::touchNotAllowed);
        }
    }
    start.touch = m_car.touching();

    link->onOpen = [channel = start.channelState] {
        channel->open = true;
        channel->changed();
    };
    makeCaptureObject(start);
}

void StreamSession::addSound(Start &start)
{
    // Empty when sound is switched off, or when a display's sound cannot be taken; no audio track
    // is offered then.
    if (!start.soundDevice) {
        return;
    }
    // The sound gets a stream name of its own, apart from the picture's "tolvo", since WebRTC
    // synchronises sound and picture that share a stream.
    const std::shared_ptr<rtc::RtpSender> sender =
        m_connection->addTrack(m_factory->createAudioTrack(m_factory->createAudioSource(), "sound"),
                               {"sound"});
    // Sound is optional: the session goes on with the picture alone, unlike a refused video track,
    // which ends the start.
    if (!sender) {
        log(startTexts::soundTrackRefused);
        return;
    }
    rtc::RtpParameters parameters = sender->parameters();
    // The list of encodings can be empty, and front() on an empty vector is undefined.
    if (!parameters.encodings.empty()) {
        parameters.encodings.front().maxBitrateBps = soundBitrateBps;
    }
    sender->setParameters(parameters);
    // Without a display the blocks come from the capture device: startMedia sees deviceSound and
    // connects the two when it opens the device.
    if (!start.display) {
        // The device's own sound, once the device is open.
        m_soundDevice = start.soundDevice;
        start.deviceSound = true;
        return;
    }
    const auto systemSound = std::make_shared<SystemSound>(*m_platform.systemSound);
    try {
        // Starting can throw. The members are set only after it succeeded, so a failure leaves
        // nothing for the teardown to stop, and the audio track stays without blocks.
        systemSound->start(TapMuting::mutedWhenTapped, supplyTo(start.soundDevice));
    } catch (const std::exception &error) {
        log(startTexts::soundOff, error.what());
        return;
    }
    m_sound = std::make_unique<SessionSystemSound>(systemSound);
    m_soundDevice = start.soundDevice;
    log(std::string(startTexts::soundTaken) + systemSound->describedFormat()
        + std::string(startTexts::speakersSilent));
    // The timer's work holds the session, the tap and the device weakly, so a repeating report
    // does not extend the life of any of them.
    m_soundTimer = m_platform.main.repeat(
        soundReportInterval,
        [session = weak_from_this(),
         tap = std::weak_ptr<SystemSound>(systemSound),
         device = std::weak_ptr<SoundDevice>(start.soundDevice)] {
            const auto held = session.lock();
            const auto sound = tap.lock();
            // An empty m_sound means the sound was released, so a tick that comes after that logs
            // nothing.
            if (!held || !held->m_sound || !sound) {
                return;
            }
            const SoundReading reading = sound->reading();
            const std::shared_ptr<SoundDevice> supplied = device.lock();
            // With the device gone, the line is written from a default report.
            const SoundDevice::Report report =
                supplied ? supplied->report() : SoundDevice::Report{};
            held->log(
                std::string(startTexts::soundReport) + std::to_string(reading.blocks)
                + std::string(startTexts::blocksTakenLevel) + std::to_string(reading.level) + ", "
                + std::to_string(report.refusedCount) + std::string(startTexts::refusedLibrary)
                + std::string(report.recording ? startTexts::takingIt : startTexts::notTakingIt));
        });
}

void StreamSession::makeCaptureObject(Start &start)
{
    // Both counters get every frame; the statistics loop reads them, each for its own span.
    start.oneSecond = std::make_shared<FrameCounter>();
    start.fiveSeconds = std::make_shared<FrameCounter>();
    // On the capture's own queue, for every frame: two short locked counts and the hand-over.
    auto onFrame = [oneSecond = start.oneSecond,
                    fiveSeconds = start.fiveSeconds,
                    frameSource = start.frameSource](const ScreenCapture::Frame &frame) {
        oneSecond->count();
        fiveSeconds->count();
        frameSource->push(frame.pixels);
    };
    // The handler is moved into whichever source is made, and exactly one is made: the screen
    // capture for an extra display, or else the capture device.
    if (start.display) {
        const auto capture = std::make_shared<ScreenCapture>(
            ScreenCapture::Platform{m_platform.captures, m_platform.main, m_platform.clock},
            std::move(onFrame));
        m_watch.setCapture(capture);
        start.capture = capture;
        return;
    }
    const auto device = std::make_shared<DeviceSource>(
        DeviceSource::Platform{m_platform.captureDevices, m_platform.clock},
        std::move(onFrame));
    // Both told on the device's threads.
    device->setOnStopped([session = weak_from_this(),
                          &main = m_platform.main](const std::string &reason) {
        // Uses the spawn() that may be called from any thread, because the device reports from its
        // own.
        spawn(session, main, [reason](StreamSession &held) { return held.deviceStopped(reason); });
    });
    device->setOnSoundRefused(
        [session = weak_from_this(), &main = m_platform.main](const std::string &format) {
            // The weak pointer is locked only inside the posted work, so the session is neither
            // used nor released on the device's thread.
            main.post([session, format] {
                if (const auto held = session.lock()) {
                    held->log(std::string(startTexts::deviceSoundRefused) + format
                              + std::string(startTexts::cannotBeSent));
                }
            });
        });
    // The same device is kept twice: the session's wrapper lets the teardown stop it, and
    // start.device lets startMedia open it.
    m_device = std::make_shared<SessionDeviceSource>(device);
    start.device = device;
}
