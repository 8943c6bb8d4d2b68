#pragma once

#include <memory>
#include <string>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include "platform/glib/GstHandles.h"
#include "platform/rtc/Rtc.h"

// The layer's own owners and helpers beside the shared ones; nothing is freed by hand.
namespace rtc {

using glib::adopt;
using glib::GCharPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;
using glib::GstCapsPtr;

struct GstSdpMessageDeleter
{
    void operator()(GstSDPMessage *message) const { gst_sdp_message_free(message); }
};

using GstSdpMessagePtr = std::unique_ptr<GstSDPMessage, GstSdpMessageDeleter>;

struct SessionDescriptionDeleter
{
    void operator()(GstWebRTCSessionDescription *description) const
    {
        gst_webrtc_session_description_free(description);
    }
};

using GstSessionDescriptionPtr =
    std::unique_ptr<GstWebRTCSessionDescription, SessionDescriptionDeleter>;

// An object-valued property, with a reference of our own; null when the object lacks it.
template<class T>
GObjectPtr<T> objectProperty(gpointer object, const char *name)
{
    T *value = nullptr;
    if (object && g_object_class_find_property(G_OBJECT_GET_CLASS(object), name)) {
        g_object_get(object, name, &value, nullptr);
    }
    return GObjectPtr<T>(value);
}

// A new element of the named factory, or an Error that names it.
GstElement *makeElement(const char *factory, const char *name = nullptr);

// The text of a description, or empty.
std::string sdpText(const GstWebRTCSessionDescription *description);

} // namespace rtc
