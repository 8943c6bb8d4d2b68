/*
 * Times the traffic of a pipeline at its network edge. A signal handler watches for nicesrc and
 * nicesink elements as they are added and puts a probe on their pad; the probes run on the
 * streaming threads and write to the shared clock.
 */
#include "GstPacketProbes.h"

#include <string_view>

namespace rtc {

namespace {

using Clock = std::shared_ptr<PacketClock>;

// RTP, as opposed to RTCP and DTLS, sharing the port (RFC 7983, RFC 5761).
bool isRtp(GstBuffer *buffer)
{
    std::uint8_t header[2] = {};
    if (!buffer || gst_buffer_extract(buffer, 0, header, sizeof header) != sizeof header) {
        return false;
    }
    // DTLS records start below 128 and fail the first test. An RTCP sender report has 200 as its
    // second byte and is ruled out; RTP payload type 96 gives 96, or 224 with the marker bit, and
    // passes.
    const bool rtpOrRtcp = header[0] >= 128 && header[0] <= 191;
    const bool rtcp = header[1] >= 192 && header[1] <= 223;
    return rtpOrRtcp && !rtcp;
}

GstPadProbeReturn heard(GstPad *, GstPadProbeInfo *, gpointer clock)
{
    static_cast<Clock *>(clock)->get()->received(g_get_monotonic_time());
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn said(GstPad *, GstPadProbeInfo *info, gpointer clock)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        // A list is judged by its first buffer; an empty one gives null, which isRtp rejects.
        buffer = gst_buffer_list_length(list) > 0 ? gst_buffer_list_get(list, 0) : nullptr;
    }
    if (isRtp(buffer)) {
        static_cast<Clock *>(clock)->get()->sentMedia(g_get_monotonic_time());
    }
    return GST_PAD_PROBE_OK;
}

// Runs on whichever thread adds the element.
void onElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    const GstElementFactory *factory = gst_element_get_factory(element);
    const std::string_view name = factory ? GST_OBJECT_NAME(factory) : "";
    const bool receiving = name == "nicesrc";
    if (!receiving && name != "nicesink") {
        return;
    }
    const GObjectPtr<GstPad> pad(gst_element_get_static_pad(element, receiving ? "src" : "sink"));
    if (!pad) {
        return;
    }
    // The probe gets its own share of the clock, freed with the probe, so it does not depend on
    // the signal's context.
    gst_pad_add_probe(
        pad.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        receiving ? heard : said,
        new Clock(*static_cast<Clock *>(data)),
        [](gpointer clock) { delete static_cast<Clock *>(clock); });
}

} // namespace

void probePackets(GstElement *pipeline,
                  std::shared_ptr<PacketClock> clock,
                  SignalConnections &signals)
{
    signals.add(pipeline,
                g_signal_connect_data(
                    pipeline,
                    "deep-element-added",
                    G_CALLBACK(onElementAdded),
                    new Clock(std::move(clock)),
                    [](gpointer data, GClosure *) { delete static_cast<Clock *>(data); },
                    GConnectFlags{}));
}

} // namespace rtc
