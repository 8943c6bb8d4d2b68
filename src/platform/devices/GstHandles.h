#pragma once

#include <memory>

#include <gst/gst.h>

// One-line owners for the GLib and GStreamer handles of the capture backend. (The WebRTC layer
// has its own; this layer stays free of it.)
namespace devices {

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

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GstCapsUnref
{
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};

using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

struct GstSampleUnref
{
    void operator()(GstSample *sample) const { gst_sample_unref(sample); }
};

using GstSamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;

struct GstStructureFree
{
    void operator()(GstStructure *structure) const { gst_structure_free(structure); }
};

using GstStructurePtr = std::unique_ptr<GstStructure, GstStructureFree>;

// A list of GStreamer objects that holds a reference to each.
struct GstObjectListFree
{
    void operator()(GList *list) const { g_list_free_full(list, gst_object_unref); }
};

using GstObjectListPtr = std::unique_ptr<GList, GstObjectListFree>;

} // namespace devices
