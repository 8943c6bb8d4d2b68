#pragma once

#include <memory>

#include <gst/gst.h>

#include "platform/glib/GLibHandles.h"

// One-line owners for the GStreamer handles that are not GObjects.
namespace glib {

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

struct GstMessageUnref
{
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};

using GstMessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

// A list of GStreamer objects that holds a reference to each.
struct GstObjectListFree
{
    void operator()(GList *list) const { g_list_free_full(list, gst_object_unref); }
};

using GstObjectListPtr = std::unique_ptr<GList, GstObjectListFree>;

} // namespace glib
