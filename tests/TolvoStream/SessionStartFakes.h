#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TolvoStream/SessionWebRtc.h"
#include "TolvoStream/StreamSession.h"
#include "TolvoStream/TestPictureStage.h"
#include "core/Json.h"
#include "platform/http/HttpTransport.h"
#include "platform/network/InterfaceAddresses.h"
#include "platform/power/KeepAwake.h"
#include "platform/rtc/DataChannel.h"
#include "platform/rtc/PeerConnection.h"

class Clock;

// The WebRTC objects of one session in memory: what the session asked of them, and switches for
// each refusal. The test plays WebRTC's part through the observer and the channel.
namespace fakeRtc {

class Sender final : public rtc::RtpSender
{
public:
    explicit Sender(std::string id)
        : m_id(std::move(id))
    {}

    std::string trackId() const override { return m_id; }

    rtc::RtpParameters parameters() const override { return current; }

    bool setParameters(const rtc::RtpParameters &parameters) override
    {
        current = parameters;
        return true;
    }

    rtc::RtpParameters current{{rtc::Encoding{}}};

private:
    std::string m_id;
};

class VideoSource final : public rtc::VideoSource
{
public:
    void adaptOutputFormat(int width, int height, int framesPerSecond) override
    {
        adapted.emplace_back(width, height, framesPerSecond);
    }

    void onFrame(const rtc::VideoFrame &) override {}

    std::vector<std::tuple<int, int, int>> adapted;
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

    // What went out, each message as its one key and its value.
    std::vector<std::pair<std::string, Json>> sent;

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

    explicit Connection(rtc::PeerConnectionObserver &events)
        : observer(events)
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

    QCoro::Task<rtc::StatsReport> getStats() override;
    void addIceCandidate(const rtc::IceCandidate &candidate,
                         std::function<void(std::optional<std::string> error)> done) override;
    // As the layer's: no event follows, not even from the channel.
    void close() override;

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
};

// Everything made, for the test to look at; the switches apply to what is made next.
struct Stack final : public SessionWebRtc
{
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

class NoTestPicture final : public TestPictureStage
{
public:
    std::unique_ptr<Shown> show(const VirtualDisplay &, ClickLog) override
    {
        ++shown;
        return nullptr;
    }

    int shown = 0;
};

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
