#include "ReceivedTexts.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <gst/sctp/sctpreceivemeta.h>

namespace rtc {

namespace {

using Texts = std::shared_ptr<ReceivedTexts>;

// The payload protocol ids of text messages (RFC 8831): whole, partial (deprecated), empty.
constexpr guint32 textPpid = 51;
constexpr guint32 partialTextPpid = 54;
constexpr guint32 emptyTextPpid = 56;

GstPadProbeReturn onBuffer(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstSctpReceiveMeta *meta = buffer ? gst_sctp_buffer_get_receive_meta(buffer) : nullptr;
    if (!meta
        || (meta->ppid != textPpid && meta->ppid != partialTextPpid
            && meta->ppid != emptyTextPpid)) {
        return GST_PAD_PROBE_OK;
    }
    const auto *texts = static_cast<std::pair<Texts, int> *>(data);
    if (meta->ppid == emptyTextPpid) {
        texts->first->record(texts->second, {});
        return GST_PAD_PROBE_OK;
    }
    GstMapInfo map = GST_MAP_INFO_INIT;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return GST_PAD_PROBE_OK; // webrtcbin cannot read it either, and drops it
    }
    texts->first->record(texts->second,
                         std::string_view(reinterpret_cast<const char *>(map.data), map.size));
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

// The decoder's source pads are named after their SCTP stream: "src_<id>".
void onPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    const GCharPtr name(gst_pad_get_name(pad));
    int streamId = -1;
    if (!name || std::sscanf(name.get(), "src_%d", &streamId) != 1 || streamId < 0) {
        return;
    }
    gst_pad_add_probe(pad,
                      GST_PAD_PROBE_TYPE_BUFFER,
                      onBuffer,
                      new std::pair<Texts, int>(*static_cast<Texts *>(data), streamId),
                      [](gpointer probe) { delete static_cast<std::pair<Texts, int> *>(probe); });
}

// Runs on whichever thread adds the element.
void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    const GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::string_view(GST_OBJECT_NAME(factory)) != "sctpdec") {
        return;
    }
    // The connection lives as long as the decoder, which holds its own reference to the texts.
    g_signal_connect_data(
        element,
        "pad-added",
        G_CALLBACK(onPadAdded),
        new Texts(*static_cast<Texts *>(data)),
        [](gpointer texts, GClosure *) { delete static_cast<Texts *>(texts); },
        GConnectFlags{});
}

} // namespace

void ReceivedTexts::watch(GstElement *pipeline,
                          std::shared_ptr<ReceivedTexts> texts,
                          SignalConnections &signals)
{
    signals.add(pipeline,
                g_signal_connect_data(
                    pipeline,
                    "deep-element-added",
                    G_CALLBACK(onElementAdded),
                    new Texts(std::move(texts)),
                    [](gpointer data, GClosure *) { delete static_cast<Texts *>(data); },
                    GConnectFlags{}));
}

void ReceivedTexts::record(int streamId, std::string_view whole)
{
    std::optional<std::string> kept;
    if (whole.find('\0') != std::string_view::npos) {
        kept.emplace(whole);
    }
    const std::lock_guard lock(m_mutex);
    m_pending[streamId].push_back(std::move(kept));
}

std::optional<std::string> ReceivedTexts::take(int streamId, const char *cut)
{
    const std::lock_guard lock(m_mutex);
    const auto stream = m_pending.find(streamId);
    if (stream == m_pending.end() || stream->second.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> whole = std::move(stream->second.front());
    stream->second.pop_front();
    // The whole text begins with what the C string kept; anything else is not this message.
    if (whole && (!cut || std::strncmp(whole->c_str(), cut, std::strlen(cut)) != 0)) {
        return std::nullopt;
    }
    return whole;
}

} // namespace rtc
