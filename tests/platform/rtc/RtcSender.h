#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>

#include "platform/rtc/PeerConnectionFactory.h"

class ReceiverHarness;

// The TURN server the test runner started, for our side of a connection.
rtc::IceServer turnIceServer();

struct RtcSenderOptions
{
    rtc::Configuration configuration{};
    std::shared_ptr<rtc::AudioDevice> audioDevice{};
    int width = 640;
    int height = 360;
    std::optional<std::string> videoCodec{}; // the factory's first choice when empty
    bool startMedia = true; // once the answer is applied, as the session does once it trusts it
    // Changes the receiver's answer before it is applied, as a party in the middle could.
    std::function<std::string(std::string)> alterAnswer{};
};

// The sending side of a browser test: one peer connection with the session's tracks and "stats"
// channel, taken through the stand-in service to the receiver page. It records every event; a
// test waits for one with spinUntil, which runs the event loop until its condition holds.
class RtcSender : public rtc::PeerConnectionObserver, public rtc::DataChannelObserver
{
public:
    using Options = RtcSenderOptions;

    explicit RtcSender(ReceiverHarness &harness, Options options = {});
    ~RtcSender() override;

    // Offers, waits for the gathering, posts the offer for `room`, and once the receiver
    // answered, applies its answer (as the service hands it out) and starts the media.
    void connect(const std::string &room);
    void offer();
    void post(const std::string &room);
    void answer(const std::string &room);

    // Feeds the video track at `framesPerSecond`, as the capture does: a still picture, or
    // noise that changes every frame.
    enum class Picture {
        still,
        noise,
    };
    void startPicture(int framesPerSecond, Picture picture = Picture::still);

    // Closes the connection; any event after this is counted in eventsAfterClose.
    void close();

    // True when `done` held before the safety time-out.
    bool spinUntil(const std::function<bool()> &done,
                   std::chrono::milliseconds safetyTimeout = std::chrono::seconds(20));
    bool sawState(rtc::IceConnectionState state) const;
    bool channelOpen() const;

    rtc::PeerConnection &connection() { return *m_connection; }

    rtc::VideoSource &videoSource() { return *m_videoSource; }

    rtc::RtpSender &videoSender() { return *m_videoSender; }

    rtc::DataChannel &channel() { return *m_channel; }

    const std::string &offerText() const { return m_offer; }

    std::chrono::milliseconds sinceStart() const;

    std::vector<rtc::IceConnectionState> states;
    std::vector<rtc::IceGatheringState> gatheringStates;
    std::vector<rtc::IceCandidate> candidates;
    std::vector<rtc::DataChannelState> channelStates;
    std::vector<std::pair<std::string, bool>> messages;
    int eventsAfterClose = 0;

private:
    void onIceConnectionChange(rtc::IceConnectionState state) override;
    void onIceGatheringChange(rtc::IceGatheringState state) override;
    void onIceCandidate(const rtc::IceCandidate &candidate) override;
    void onStateChange(rtc::DataChannelState state) override;
    void onMessage(std::string_view data, bool binary) override;
    void changed();

    ReceiverHarness &m_harness;
    std::unique_ptr<rtc::PeerConnectionFactory> m_factory;
    std::shared_ptr<rtc::PeerConnection> m_connection;
    std::shared_ptr<rtc::DataChannel> m_channel;
    std::shared_ptr<rtc::VideoSource> m_videoSource;
    std::shared_ptr<rtc::RtpSender> m_videoSender;
    std::shared_ptr<rtc::RtpSender> m_audioSender;
    int m_width;
    int m_height;
    bool m_startMedia;
    std::function<std::string(std::string)> m_alterAnswer;
    QTimer m_frames;
    std::string m_offer;
    std::function<void()> m_wake;
    bool m_closed = false;
    QElapsedTimer m_started;
};
