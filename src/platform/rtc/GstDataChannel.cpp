/*
 * Carries one webrtcbin data channel between GStreamer's threads and a main-thread observer.
 * Signal handlers copy what they need on the emitting thread, wrap it in an event and post it; on
 * the main thread the event runs at once, waits in m_held until release, or is dropped after
 * shutDown. Since state changes wait like messages do, m_state is what the observer has been told,
 * which may lag behind webrtcbin's own state.
 */
#include "GstDataChannel.h"

#include "core/MainThread.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

DataChannelState toState(GstWebRTCDataChannelState state)
{
    switch (state) {
    case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN:
        return DataChannelState::open;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING:
        return DataChannelState::closing;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED:
        return DataChannelState::closed;
    // States not named above count as not yet open, so sendText refuses in them.
    default:
        return DataChannelState::connecting;
    }
}

using ChannelContext = SignalContext<GstDataChannel>;

// The text handler's context: the channel, and where the whole texts of its messages wait.
struct TextContext : ChannelContext
{
    std::shared_ptr<ReceivedTexts> texts;
};

} // namespace

// From a GStreamer thread: the event goes on to the main thread, where it happens if the channel
// still exists. Never lock the owner here: the last reference must not die on this thread.
void GstDataChannel::post(gpointer context, Event event)
{
    postToMain(static_cast<ChannelContext *>(context)->owner,
               [event = std::move(event)](GstDataChannel &channel) { channel.handle(event); });
}

std::shared_ptr<GstDataChannel> GstDataChannel::create(GstElement *webrtcbin,
                                                       const std::string &label,
                                                       const DataChannelInit &init,
                                                       std::shared_ptr<ReceivedTexts> texts)
{
    const glib::GstStructurePtr options(
        gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, init.ordered, nullptr));
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(webrtcbin, "create-data-channel", label.c_str(), options.get(), &channel);
    if (!channel) {
        return nullptr;
    }
    // The signals are connected after make_shared because weak_from_this gives an empty pointer
    // inside the constructor.
    auto wrapped = std::make_shared<GstDataChannel>(Passkey{}, channel);
    wrapped->connectSignals(std::move(texts));
    return wrapped;
}

GstDataChannel::GstDataChannel(Passkey, GstWebRTCDataChannel *channel)
    : m_channel(channel)
{}

GstDataChannel::~GstDataChannel()
{
    shutDown();
}

void GstDataChannel::connectSignals(std::shared_ptr<ReceivedTexts> texts)
{
    const std::weak_ptr<GstDataChannel> self = weak_from_this();
    gpointer channel = m_channel.get();
    m_signals.add(channel,
                  connectWeakly(channel, "notify::ready-state", G_CALLBACK(onReadyState), self));
    // This handler also needs the shared texts, so it gets a context of its own. The closure owns
    // the context and deletes it when the signal is disconnected.
    m_signals.add(channel,
                  g_signal_connect_data(
                      channel,
                      "on-message-string",
                      G_CALLBACK(onText),
                      new TextContext{{self}, std::move(texts)},
                      [](gpointer data, GClosure *) { delete static_cast<TextContext *>(data); },
                      GConnectFlags{}));
    m_signals.add(channel, connectWeakly(channel, "on-message-data", G_CALLBACK(onData), self));
}

std::string GstDataChannel::label() const
{
    GCharPtr label;
    gchar *raw = nullptr;
    g_object_get(m_channel.get(), "label", &raw, nullptr);
    label.reset(raw);
    return label ? std::string(label.get()) : std::string();
}

bool GstDataChannel::sendText(std::string_view utf8)
{
    // m_state turns open only through a delivered event, so nothing can be sent before release,
    // even if webrtcbin has already opened the channel.
    if (m_shut || m_state != DataChannelState::open) {
        return false;
    }
    // A string_view need not end in a null character, which the C call relies on; the copy adds
    // one.
    const std::string text(utf8);
    GError *rawError = nullptr;
    const bool sent =
        gst_webrtc_data_channel_send_string_full(m_channel.get(), text.c_str(), &rawError);
    const GErrorPtr error(rawError);
    if (!sent) {
        qCWarning(lcRtc, "data channel send failed: %s", error ? error->message : "?");
    }
    return sent;
}

void GstDataChannel::close()
{
    if (!m_shut) {
        gst_webrtc_data_channel_close(m_channel.get());
    }
}

void GstDataChannel::release()
{
    if (m_shut || m_released) {
        return;
    }
    // The flag is set and the queue moved out before the loop, so a callback that ends in
    // shutDown, which clears m_held, does not disturb the events being walked.
    m_released = true;
    for (Event &event : std::exchange(m_held, {})) {
        // An observer may shut the channel down from its callback; the events left over are then
        // dropped.
        if (m_shut) {
            return;
        }
        event(*this);
    }
}

void GstDataChannel::shutDown()
{
    if (m_shut) {
        return;
    }
    // Set before the close below, so events already posted to the main thread are ignored by
    // handle and the observer hears nothing of this closing. It also makes a second call, such as
    // the destructor's, do nothing.
    m_shut = true;
    m_held.clear();
    m_signals.disconnectAll();
    gst_webrtc_data_channel_close(m_channel.get());
}

void GstDataChannel::handle(Event event)
{
    if (m_shut) {
        return;
    }
    if (!m_released) {
        m_held.push_back(std::move(event));
        return;
    }
    event(*this);
}

void GstDataChannel::changeState(DataChannelState state)
{
    if (state == m_state) {
        return;
    }
    // Stored before the observer is called, so state() gives the new value inside the callback.
    m_state = state;
    if (m_observer) {
        m_observer->onStateChange(state);
    }
}

void GstDataChannel::receive(std::string data, bool binary)
{
    if (m_observer) {
        m_observer->onMessage(data, binary);
    }
}

void GstDataChannel::onReadyState(GstWebRTCDataChannel *channel, GParamSpec *, gpointer data)
{
    GstWebRTCDataChannelState raw = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
    g_object_get(channel, "ready-state", &raw, nullptr);
    // The notification carries no value. The state is read here and travels with the event, as it
    // may have moved on by the time the main thread runs it.
    const DataChannelState state = toState(raw);
    post(data, [state](GstDataChannel &target) { target.changeState(state); });
}

void GstDataChannel::onText(GstWebRTCDataChannel *channel, const gchar *text, gpointer data)
{
    gint streamId = -1;
    g_object_get(channel, "id", &streamId, nullptr);
    // The stored text for this stream is preferred; without one the signal's own text is used, and
    // a null text becomes an empty message.
    std::optional<std::string> whole =
        static_cast<TextContext *>(data)->texts->take(streamId, text);
    std::string message = whole ? std::move(*whole) : std::string(text ? text : "");
    post(data, [message = std::move(message)](GstDataChannel &target) {
        target.receive(message, false);
    });
}

void GstDataChannel::onData(GstWebRTCDataChannel *, GBytes *bytes, gpointer data)
{
    gsize size = 0;
    const auto *raw = static_cast<const char *>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
    // Copied with its length, so zero bytes inside the data survive. Null bytes still reach the
    // observer, as an empty binary message.
    std::string message = raw ? std::string(raw, size) : std::string();
    post(data,
         [message = std::move(message)](GstDataChannel &target) { target.receive(message, true); });
}

} // namespace rtc
