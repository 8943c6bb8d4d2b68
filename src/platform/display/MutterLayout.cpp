/*
 * Turns the display configuration's GVariant reply into plain structs and builds the request that
 * goes back. MutterLayout::read checks the type signature and the size once; the readers it calls
 * rely on that and fetch children by index without checking again. The signature leaves the values
 * inside the a{sv} dictionaries open, so their types are checked where they are used. Lookups join
 * monitors and logical monitors by connector name. The request takes its serial and mode ids from
 * the layout, so it belongs to the reply that layout was read from.
 */
#include "MutterLayout.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "platform/glib/GLibHandles.h"

namespace {

// A null value or one that is not a string gives an empty text, so a missing property needs no
// test by the caller.
std::string text(GVariant *value)
{
    return value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
        ? g_variant_get_string(value, nullptr)
        : std::string();
}

// A property of an a{sv} dictionary, or null.
glib::GVariantPtr property(GVariant *dictionary, const char *key)
{
    // With no expected type given, the lookup returns whatever the dictionary holds, already
    // unboxed, so callers must check the type. The reference it returns is ours, hence the
    // adoption.
    return glib::adoptVariant(g_variant_lookup_value(dictionary, key, nullptr));
}

// A missing key and a value that is not a boolean both count as false.
bool flag(GVariant *dictionary, const char *key)
{
    const auto value = property(dictionary, key);
    return value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)
        && g_variant_get_boolean(value.get());
}

// Expects one ((ssss)a(siiddada{sv})a{sv}): identity, modes, properties. Without a current mode,
// modeId stays empty and the size 0 by 0, which rect() answers with no rectangle.
MutterMonitor readMonitor(GVariant *entry)
{
    MutterMonitor monitor;
    const auto identity = glib::adoptVariant(g_variant_get_child_value(entry, 0));
    const char *fields[4] = {};
    // The & formats lend pointers into `identity` instead of copying, so the texts must be copied
    // while it is alive.
    g_variant_get(identity.get(), "(&s&s&s&s)", &fields[0], &fields[1], &fields[2], &fields[3]);
    monitor.connector = fields[0];
    monitor.vendor = fields[1];
    monitor.product = fields[2];
    monitor.serial = fields[3];

    const auto modes = glib::adoptVariant(g_variant_get_child_value(entry, 1));
    const gsize modeCount = g_variant_n_children(modes.get());
    for (gsize i = 0; i < modeCount; ++i) {
        const auto mode = glib::adoptVariant(g_variant_get_child_value(modes.get(), i));
        // Child 6 is the mode's dictionary, behind the id, the two sizes, two doubles and an array
        // of doubles.
        const auto properties = glib::adoptVariant(g_variant_get_child_value(mode.get(), 6));
        if (flag(properties.get(), "is-current")) {
            const char *id = nullptr;
            gint32 wide = 0;
            gint32 high = 0;
            g_variant_get_child(mode.get(), 0, "&s", &id);
            g_variant_get_child(mode.get(), 1, "i", &wide);
            g_variant_get_child(mode.get(), 2, "i", &high);
            monitor.modeId = id;
            monitor.pixelsWide = wide;
            monitor.pixelsHigh = high;
        }
    }
    const auto properties = glib::adoptVariant(g_variant_get_child_value(entry, 2));
    monitor.builtin = flag(properties.get(), "is-builtin");
    const auto name = property(properties.get(), "display-name");
    monitor.displayName = text(name.get());
    return monitor;
}

MutterLogicalMonitor readLogicalMonitor(GVariant *entry)
{
    MutterLogicalMonitor logical;
    gint32 x = 0;
    gint32 y = 0;
    // GVariant writes a whole gboolean, which is as large as an int; the address of a bool would
    // give it too little room.
    gboolean primary = FALSE;
    g_variant_get_child(entry, 0, "i", &x);
    g_variant_get_child(entry, 1, "i", &y);
    g_variant_get_child(entry, 2, "d", &logical.scale);
    g_variant_get_child(entry, 3, "u", &logical.transform);
    g_variant_get_child(entry, 4, "b", &primary);
    logical.x = x;
    logical.y = y;
    logical.primary = primary;
    const auto shown = glib::adoptVariant(g_variant_get_child_value(entry, 5));
    const gsize count = g_variant_n_children(shown.get());
    for (gsize i = 0; i < count; ++i) {
        const char *connector = nullptr;
        // Only the connector is wanted; a null pointer makes GVariant skip that text.
        g_variant_get_child(shown.get(), i, "(&s&s&s&s)", &connector, nullptr, nullptr, nullptr);
        logical.connectors.emplace_back(connector);
    }
    return logical;
}

} // namespace

std::optional<MutterLayout> MutterLayout::read(GVariant *currentState)
{
    static const GVariantType *const type =
        G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})");
    // The null test must come first, as the type test needs a value. Both limits are checked
    // before any child is unpacked.
    if (!currentState || !g_variant_is_of_type(currentState, type)
        || g_variant_get_size(currentState) > replyMaxBytes) {
        return std::nullopt;
    }
    MutterLayout layout;
    g_variant_get_child(currentState, 0, "u", &layout.serial);
    const auto monitors = glib::adoptVariant(g_variant_get_child_value(currentState, 1));
    for (gsize i = 0; i < g_variant_n_children(monitors.get()); ++i) {
        const auto entry = glib::adoptVariant(g_variant_get_child_value(monitors.get(), i));
        layout.monitors.push_back(readMonitor(entry.get()));
    }
    const auto logicals = glib::adoptVariant(g_variant_get_child_value(currentState, 2));
    for (gsize i = 0; i < g_variant_n_children(logicals.get()); ++i) {
        const auto entry = glib::adoptVariant(g_variant_get_child_value(logicals.get(), i));
        layout.logicalMonitors.push_back(readLogicalMonitor(entry.get()));
    }
    constexpr std::uint32_t logicalMode = 1;
    const auto properties = glib::adoptVariant(g_variant_get_child_value(currentState, 3));
    const auto mode = property(properties.get(), "layout-mode");
    // A missing property, another type or another number all mean the physical mode, in which
    // rect() does not divide by the scale.
    layout.logicalLayout = mode && g_variant_is_of_type(mode.get(), G_VARIANT_TYPE_UINT32)
        && g_variant_get_uint32(mode.get()) == logicalMode;
    return layout;
}

// The result points into `monitors`: it is good until that vector changes or the layout goes. Null
// for an unknown connector.
const MutterMonitor *MutterLayout::monitor(const std::string &connector) const
{
    const auto found = std::find_if(monitors.begin(), monitors.end(), [&](const auto &monitor) {
        return monitor.connector == connector;
    });
    return found == monitors.end() ? nullptr : &*found;
}

// Searches the whole connector list of a region, so a mirrored monitor is found even when it is
// not the first. Null when no region shows the connector; otherwise the pointer lasts as long as
// `logicalMonitors` stays unchanged.
const MutterLogicalMonitor *MutterLayout::logicalMonitorOf(const std::string &connector) const
{
    const auto found =
        std::find_if(logicalMonitors.begin(), logicalMonitors.end(), [&](const auto &logical) {
            return std::find(logical.connectors.begin(), logical.connectors.end(), connector)
                != logical.connectors.end();
        });
    return found == logicalMonitors.end() ? nullptr : &*found;
}

// The position passes through as reported; only the size is worked out. A 3840 by 2160 mode with
// transform 1 and scale 2 is first turned to 2160 by 3840, then gives 1080 by 1920 in the logical
// mode and stays 2160 by 3840 in the physical one. Empty when the region has no connector, its
// first monitor is unknown or off, or the scale is not above zero.
std::optional<PixelRect> MutterLayout::rect(const MutterLogicalMonitor &logical) const
{
    const MutterMonitor *first =
        logical.connectors.empty() ? nullptr : monitor(logical.connectors.front());
    if (!first || first->modeId.empty() || logical.scale <= 0) {
        return std::nullopt;
    }
    // Transforms 1, 3, 5 and 7 turn the monitor a quarter.
    const bool turned = logical.transform % 2 == 1;
    const int wide = turned ? first->pixelsHigh : first->pixelsWide;
    const int high = turned ? first->pixelsWide : first->pixelsHigh;
    const double scale = logicalLayout ? logical.scale : 1.0;
    // A fractional scale rarely divides evenly, so the size is rounded: 2560 / 1.5 gives 1707.
    return PixelRect{logical.x,
                     logical.y,
                     static_cast<int>(std::lround(wide / scale)),
                     static_cast<int>(std::lround(high / scale))};
}

GVariant *temporaryConfiguration(const MutterLayout &layout,
                                 const std::vector<MutterLogicalMonitor> &arrangement)
{
    constexpr std::uint32_t temporary = 1;
    GVariantBuilder logicals;
    g_variant_builder_init(&logicals, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
    for (const MutterLogicalMonitor &logical : arrangement) {
        GVariantBuilder shown;
        g_variant_builder_init(&shown, G_VARIANT_TYPE("a(ssa{sv})"));
        for (const std::string &connector : logical.connectors) {
            const MutterMonitor *monitor = layout.monitor(connector);
            // An empty array has no element to take its type from, so the type is given. The @
            // format takes the finished value along with its floating reference, so there is
            // nothing to release here.
            g_variant_builder_add(&shown,
                                  "(ss@a{sv})",
                                  connector.c_str(),
                                  monitor ? monitor->modeId.c_str() : "",
                                  g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
        }
        g_variant_builder_add(&logicals,
                              "(iidub@a(ssa{sv}))",
                              logical.x,
                              logical.y,
                              logical.scale,
                              logical.transform,
                              gboolean(logical.primary),
                              g_variant_builder_end(&shown));
    }
    // The serial is the one read with the layout; it tells the compositor which state this request
    // builds on.
    return g_variant_new("(uu@a(iiduba(ssa{sv}))@a{sv})",
                         layout.serial,
                         temporary,
                         g_variant_builder_end(&logicals),
                         g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
}
