#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TolvoStream/session/SessionSources.h"
#include "TolvoStream/session/SessionWebRtc.h"
#include "TolvoStream/session/TestPictureStage.h"
#include "core/Json.h"
#include "platform/http/HttpTransport.h"
#include "platform/network/InterfaceAddresses.h"
#include "platform/power/KeepAwake.h"
#include "platform/rtc/DataChannel.h"
#include "platform/rtc/PeerConnection.h"

class Clock;
class Scheduler;

// The WebRTC objects of one session in memory: what the session asked of them, and switches for
// each refusal. The test plays WebRTC's part through the observer and the channel.
namespace fakeRtc {

// A sender whose parameters are read back as they were written, with one encoding unless a test
// takes it away; parameters without an encoding are refused.

class Sender final : public rtc::RtpSender
{
public:
    explicit Sender(std::string id)
        : m_id(std::move(id))
    {}

    std::string trackId() const override { return m_id; }

    rtc::RtpParameters parameters() const override { return current; }

    bool setParameters(const rtc::RtpParameters &parameters) override;

    rtc::RtpParameters current{{rtc::Encoding{}}};
    int writes = 0;

private:
    std::string m_id;
};

// Keeps the output formats it was asked for.
class VideoSource final : public rtc::VideoSource
{
public:
    struct Format
    {
        int width = 0;
        int height = 0;
        int framesPerSecond = 0;

        bool operator==(const Format &) const = default;
    };

    void adaptOutputFormat(int width, int height, int framesPerSecond) override
    {
        formats.push_back({width, height, framesPerSecond});
    }

    void onFrame(const rtc::VideoFrame &) override {}

    std::vector<Format> formats;
};

class Channel final : public rtc::DataChannel
{
public:
    std::string label() const override { return "stats"; }

    rtc::DataChannelState state() const override { return m_state; }

    bool sendText(std::string_view utf8) override;

    void setObserver(rtc::DataChannelObserver *observer) override { m_observer = observer; }

    void close() override
    {
        m_state = rtc::DataChannelState::closed;
        m_observer = nullptr;
    }

    // WebRTC's side: the channel opens, closes, or the car sends a message.
    void open();
    void closeFromPeer();
    void receive(const Json &message);

    // The state alone, without an event.
    void setState(rtc::DataChannelState state) { m_state = state; }

    // What went out, whole.
    std::vector<Json> sent;
    // The same, each message as its one key and its value.
    std::vector<std::pair<std::string, Json>> entries() const;

private:
    rtc::DataChannelState m_state = rtc::DataChannelState::connecting;
    rtc::DataChannelObserver *m_observer = nullptr;
};

class Connection final : public rtc::PeerConnection
{
public:
    struct Added
    {
        std::string trackId;
        std::vector<std::string> streamIds;

        bool operator==(const Added &) const = default;
    };

    // `main` answers the statistics requests still held when the connection closes.
    Connection(rtc::PeerConnectionObserver &events, Scheduler &main)
        : observer(events)
        , m_main(main)
    {}

    std::shared_ptr<rtc::RtpSender> addTrack(std::shared_ptr<rtc::VideoTrack> track,
                                             std::vector<std::string> streamIds) override;
    std::shared_ptr<rtc::RtpSender> addTrack(std::shared_ptr<rtc::AudioTrack> track,
                                             std::vector<std::string> streamIds) override;
    std::shared_ptr<rtc::DataChannel> createDataChannel(const std::string &label,
                                                        const rtc::DataChannelInit &init) override;
    QCoro::Task<std::optional<rtc::SessionDescription>> createOffer() override;
    QCoro::Task<> setLocalDescription(rtc::SessionDescription description) override;
    QCoro::Task<> setRemoteDescription(rtc::SessionDescription description) override;

    std::optional<rtc::SessionDescription> localDescription() const override { return local; }

    void startMedia() override;

    // The reports the test queued, one for each request (an empty one once they run out).
    QCoro::Task<rtc::StatsReport> getStats() override;
    void addIceCandidate(const rtc::IceCandidate &candidate,
                         std::function<void(std::optional<std::string> error)> done) override;
    // As the layer's: no event follows, not even from the channel; a statistics request still
    // awaited ends afterwards, from the event loop.
    void close() override;
    void releaseReports();

    rtc::PeerConnectionObserver &observer;
    bool refuseVideo = false;
    bool refuseSound = false;
    bool refuseChannel = false;
    bool noOffer = false; // the offer comes back as none, without an error
    std::string offerSdp;
    std::optional<std::string> localRefusal; // setting the local description throws it
    std::optional<std::string> candidateRefusal;

    std::vector<Added> added;
    std::shared_ptr<Sender> videoSender;
    std::shared_ptr<Sender> soundSender;
    std::shared_ptr<Channel> channel;
    std::optional<rtc::SessionDescription> local;
    std::optional<rtc::SessionDescription> remote;
    std::vector<rtc::IceCandidate> candidates;
    // The messages on the channel when media was started, once for each start of it.
    std::vector<std::vector<std::string>> mediaStarts;
    bool closed = false;
    std::deque<rtc::StatsReport> reports;
    int statsRequests = 0;
    bool holdReports = false; // requests wait for releaseReports() or close()

private:
    struct Held
    {
        std::function<bool(rtc::StatsReport)> answer;
        rtc::StatsReport report;
    };

    Scheduler &m_main;
    std::vector<Held> m_held;
};

// Everything made, for the test to look at; the switches apply to what is made next.
struct Stack final : public SessionWebRtc
{
    explicit Stack(Scheduler &scheduler)
        : main(&scheduler)
    {}

    Scheduler *main; // a pointer, so that a test may start over with a new stack
    std::vector<rtc::CodecInfo> codecs{{"VP8"}, {"VP9"}, {"H264"}};
    bool refuseConnection = false;
    std::function<void(Connection &)> prepare; // runs on each new connection
    std::string offerSdp;

    std::optional<std::string> preferredCodec;
    std::shared_ptr<SoundDevice> soundDevice;
    int factories = 0;
    std::optional<rtc::Configuration> configuration;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<VideoSource> videoSource;

    std::vector<rtc::CodecInfo> videoCodecs() override { return codecs; }

    std::unique_ptr<rtc::PeerConnectionFactory>
    factory(std::optional<std::string> preferredVideoCodec,
            std::shared_ptr<SoundDevice> device) override;
};

} // namespace fakeRtc

// The rendezvous service in memory: each command answered by the test's function, every request
// recorded with the virtual time it came at.
class StandInService final : public HttpTransport
{
public:
    struct Request
    {
        std::string command;
        Json body;
        std::chrono::nanoseconds at{};
    };

    using Answer = HttpOutcome<HttpResponse>;

    explicit StandInService(const Clock &clock)
        : m_clock(clock)
    {}

    // By command; a command without an answer is refused with status 500.
    std::map<std::string, std::function<Answer(const Json &body)>> answers;
    std::vector<Request> requests;

    std::vector<Request> of(const std::string &command) const;

    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest request) override;
    QCoro::Task<HttpOutcome<DownloadResponse>> download(HttpRequest request,
                                                        std::filesystem::path destination,
                                                        std::uint64_t maxBytes) override;

private:
    const Clock &m_clock;
};

HttpOutcome<HttpResponse> reply(const Json &body);
HttpOutcome<HttpResponse> networkFailure();

class FixedInterfaces final : public network::InterfaceAddresses
{
public:
    std::optional<std::vector<network::InterfaceAddress>> read() const override { return list; }

    std::vector<network::InterfaceAddress> list;
};

// The test picture's stage; counts the pictures shown and those standing.
class RecordingStage final : public TestPictureStage
{
public:
    std::shared_ptr<int> standing = std::make_shared<int>(0);
    int shows = 0;

    std::unique_ptr<Shown> show(const VirtualDisplay &display, ClickLog onClick) override;
};

// A capture device that only counts its stops.
class FakeDevice final : public SessionDevice
{
public:
    int stops = 0;

    QCoro::Task<> stop() override;
};

// Counts the holds that keep the computer awake, and keeps their reasons.
class CountingKeepAwake final : public KeepAwake
{
public:
    class Held final : public Hold
    {
    public:
        explicit Held(int &holding)
            : m_holding(holding)
        {
            ++m_holding;
        }

        ~Held() override { --m_holding; }

        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        int &m_holding;
    };

    std::unique_ptr<Hold> hold(const std::string &reason) override
    {
        reasons.push_back(reason);
        return std::make_unique<Held>(holding);
    }

    std::vector<std::string> reasons;
    int holding = 0;
};
