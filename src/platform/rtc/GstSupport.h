#pragma once

#include <memory>
#include <string>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include "platform/rtc/Rtc.h"

// One-line owners for the GLib and GStreamer handles of the layer; nothing is freed by hand.
namespace rtc {

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

template<class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a new reference, sinking a floating one first as GStreamer elements are.
template<class T>
GObjectPtr<T> adopt(T *object)
{
    if (object && g_object_is_floating(object)) {
        g_object_ref_sink(object);
    }
    return GObjectPtr<T>(object);
}

// Takes a reference of our own on an object that someone else owns.
template<class T>
GObjectPtr<T> retain(T *object)
{
    return GObjectPtr<T>(object ? static_cast<T *>(g_object_ref(object)) : nullptr);
}

struct GFreeDeleter
{
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter
{
    void operator()(GError *error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GstCapsDeleter
{
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};

using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsDeleter>;

struct GstPromiseDeleter
{
    void operator()(GstPromise *promise) const { gst_promise_unref(promise); }
};

using GstPromisePtr = std::unique_ptr<GstPromise, GstPromiseDeleter>;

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
