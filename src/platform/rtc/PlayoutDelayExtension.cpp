/*
 * Defines a GStreamer RTP header extension that writes a constant three-byte payload and ignores
 * what it receives. The first call of makePlayoutDelayExtension() registers the GObject type, and
 * classInit then installs the callbacks and the URI on the class. GStreamer later reaches those
 * callbacks through the base class, and what they write depends on neither the packet nor the
 * picture.
 */
#include "PlayoutDelayExtension.h"

#include <array>
#include <cstring>

namespace {

constexpr gsize payloadSize = 3;
// Zero as the shortest and the longest delay.
constexpr std::array<guint8, payloadSize> noDelay{0, 0, 0};

GstRTPHeaderExtensionFlags supportedFlags(GstRTPHeaderExtension *)
{
    // Three bytes fit both header forms, so the packet may use whichever its other extensions
    // need.
    return static_cast<GstRTPHeaderExtensionFlags>(GST_RTP_HEADER_EXTENSION_ONE_BYTE
                                                   | GST_RTP_HEADER_EXTENSION_TWO_BYTE);
}

gsize maxSize(GstRTPHeaderExtension *, const GstBuffer *)
{
    return payloadSize;
}

gssize writeNoDelay(GstRTPHeaderExtension *,
                    const GstBuffer *,
                    GstRTPHeaderExtensionFlags,
                    GstBuffer *,
                    guint8 *data,
                    gsize size)
{
    // A negative result tells the base class that writing failed; otherwise the result is the
    // number of bytes written.
    if (size < payloadSize) {
        return -1;
    }
    std::memcpy(data, noDelay.data(), payloadSize);
    return payloadSize;
}

// Only sent: what a peer would send back changes nothing here.
gboolean
readNothing(GstRTPHeaderExtension *, GstRTPHeaderExtensionFlags, const guint8 *, gsize, GstBuffer *)
{
    return TRUE;
}

void classInit(gpointer klass, gpointer)
{
    auto *extension = static_cast<GstRTPHeaderExtensionClass *>(klass);
    extension->get_supported_flags = supportedFlags;
    extension->get_max_size = maxSize;
    extension->write = writeNoDelay;
    extension->read = readNothing;
    gst_element_class_set_static_metadata(static_cast<GstElementClass *>(klass),
                                          "Playout delay",
                                          GST_RTP_HDREXT_ELEMENT_CLASS,
                                          "Asks the receiver to show pictures without delay",
                                          "Pendrowel Display");
    gst_rtp_header_extension_class_set_uri(extension, rtc::playoutDelayUri);
}

GType playoutDelayType()
{
    // A GObject type name can be registered just once in a process; the static local does that on
    // first use, even when threads race. Both sizes are the parent's because the subclass adds no
    // fields.
    static const GType type = g_type_register_static_simple(gst_rtp_header_extension_get_type(),
                                                            "PendrowelPlayoutDelay",
                                                            sizeof(GstRTPHeaderExtensionClass),
                                                            classInit,
                                                            sizeof(GstRTPHeaderExtension),
                                                            nullptr,
                                                            GTypeFlags{});
    return type;
}

} // namespace

namespace rtc {

GstRTPHeaderExtension *makePlayoutDelayExtension()
{
    auto *extension =
        static_cast<GstRTPHeaderExtension *>(g_object_new(playoutDelayType(), nullptr));
    gst_rtp_header_extension_set_id(extension, playoutDelayExtensionId);
    return extension;
}

} // namespace rtc
