#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CarMessage.h"
#include "core/RateWindow.h"
#include "core/Timer.h"
#include "platform/rtc/DataChannel.h"
#include "platform/rtc/PeerConnection.h"

class Clock;
class Scheduler;

// Turns the events of one session's peer connection and its data channel "stats" into the few
// callbacks the session needs: it names ICE states, decides when gathering counts as done,
// reports the channel's opening and closing, and picks the proof reply and the car's window size
// out of each message before it hands the message on.
//
// Main thread only. Every callback runs as a queued call that holds the link weakly: never from
// inside an event, so a handler may stop the session and let the link go, and the link stays
// alive until that handler returns. A callback is looked up when its call runs, so one cleared
// meanwhile is not called.
class Link final : public rtc::PeerConnectionObserver, public std::enable_shared_from_this<Link>
{
public:
    using View = CarMessage::View;

    // A ping sent and not yet answered.
    struct Ping
    {
        double uptime = 0; // seconds
        double clock = 0; // wall clock, ms since 1970
    };

    // After the first relay candidate, gathering counts as done this much later.
    static constexpr std::chrono::milliseconds relayGatheringDelay{400};
    // A receiver sends a few dozen messages a second, touches and scrolls at most a few hundred;
    // beyond this many in one second, the rest of that second is dropped unread.
    static constexpr int messagesPerSecond = 1000;

    // The scheduler and the clock must outlive the link; the clock is read on the channel's
    // thread.
    static std::shared_ptr<Link> make(Scheduler &scheduler, const Clock &clock);

    // The name of an ICE connection state; "count" for a number beyond the known states.
    static std::string_view stateName(rtc::IceConnectionState state);

    // Taken and cleared by the first completion of the gathering, so it fires at most once for
    // every time it is set.
    std::function<void()> gathered;
    std::function<void(const CarMessage &)> onMessage;
    std::function<void(const std::string &)> onState;
    std::function<void()> onOpen;
    // The receiver's proof tag, or none for a refusal.
    std::function<void(const std::optional<std::string> &)> onAuth;
    std::function<void()> onClosed;
    // Once per link, the first time the car's messages went beyond the budget of a second.
    std::function<void()> onFlood;

    // The car's window size as last reported; set before the message that reports it is handed
    // on.
    std::optional<View> view;
    // By the ping's tick text.
    std::map<std::string, Ping> pings;

    // The observer to give the data channel "stats"; it lives as long as the link.
    rtc::DataChannelObserver &channelObserver() { return m_channelEvents; }

    void onIceConnectionChange(rtc::IceConnectionState state) override;
    void onIceGatheringChange(rtc::IceGatheringState state) override;
    void onIceCandidate(const rtc::IceCandidate &candidate) override;

private:
    // The data channel's events; apart, because `onMessage` names the callback above.
    class ChannelEvents final : public rtc::DataChannelObserver
    {
    public:
        explicit ChannelEvents(Link &link)
            : m_link(link)
        {}

        void onStateChange(rtc::DataChannelState state) override;
        void onMessage(std::string_view data, bool binary) override;

    private:
        Link &m_link;
    };

    Link(Scheduler &scheduler, const Clock &clock);

    // Queues `work` on the main thread, to run while the link still exists.
    void later(std::function<void(Link &)> work);
    void completeGathering();

    void channelStateChanged(rtc::DataChannelState state);
    void messageReceived(std::string_view data);

    Scheduler &m_scheduler;
    const Clock &m_clock;
    ChannelEvents m_channelEvents{*this};
    // Taken on the channel's thread only: its messages come one at a time.
    RateWindow m_messages{messagesPerSecond, 1.0};
    bool m_flooded = false;
    std::vector<Timer> m_relaySteps; // one for every relay candidate
};
