#pragma once

#include <memory>

#include <glib-object.h>

// One-line owners for GLib handles; nothing is freed by hand.
namespace glib {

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

struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GVariantUnref
{
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};

using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Takes ownership of a variant, sinking a floating one first.
inline GVariantPtr adoptVariant(GVariant *variant)
{
    return GVariantPtr(variant ? g_variant_take_ref(variant) : nullptr);
}

struct GMainContextUnref
{
    void operator()(GMainContext *context) const { g_main_context_unref(context); }
};

using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

struct GMainLoopUnref
{
    void operator()(GMainLoop *loop) const { g_main_loop_unref(loop); }
};

using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

} // namespace glib
