#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtc/DataChannel.h"
#include "platform/rtc/GstSupport.h"
#include "platform/rtc/ReceivedTexts.h"
#include "platform/rtc/SignalContext.h"

namespace rtc {

// A webrtcbin data channel. Its events wait (in order) until the connection has checked the peer's
// certificate; a peer that fails the check never gets this channel reported open.
class GstDataChannel final : public DataChannel, public std::enable_shared_from_this<GstDataChannel>
{
    struct Passkey
    {};

public:
    // A new channel of webrtcbin, or null when webrtcbin refuses it; `texts` gives the whole text
    // of each message.
    static std::shared_ptr<GstDataChannel> create(GstElement *webrtcbin,
                                                  const std::string &label,
                                                  const DataChannelInit &init,
                                                  std::shared_ptr<ReceivedTexts> texts);
    // Takes over a reference to the channel.
    GstDataChannel(Passkey, GstWebRTCDataChannel *channel);
    ~GstDataChannel() override;

    std::string label() const override;

    DataChannelState state() const override { return m_state; }

    bool sendText(std::string_view utf8) override;

    void setObserver(DataChannelObserver *observer) override { m_observer = observer; }

    void close() override;

    // The peer is proven: deliver what waited, and everything from now on.
    void release();
    // The connection is gone or untrusted: no event from now on.
    void shutDown();

private:
    using Event = std::function<void(GstDataChannel &)>;

    void connectSignals(std::shared_ptr<ReceivedTexts> texts);
    static void post(gpointer context, Event event);
    void handle(Event event);
    void changeState(DataChannelState state);
    void receive(std::string data, bool binary);

    static void onReadyState(GstWebRTCDataChannel *channel, GParamSpec *, gpointer data);
    static void onText(GstWebRTCDataChannel *, const gchar *text, gpointer data);
    static void onData(GstWebRTCDataChannel *, GBytes *bytes, gpointer data);

    GObjectPtr<GstWebRTCDataChannel> m_channel;
    SignalConnections m_signals;
    DataChannelObserver *m_observer = nullptr;
    DataChannelState m_state = DataChannelState::connecting;
    bool m_released = false;
    bool m_shut = false;
    std::vector<Event> m_held;
};

} // namespace rtc
