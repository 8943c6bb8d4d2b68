#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Geometry.h"

typedef struct _GVariant GVariant;

// The compositor's display layout as its display configuration reports it, in layout pixels.
struct MutterMonitor
{
    std::string connector{};
    std::string vendor{};
    std::string product{};
    std::string serial{};
    std::string displayName{};
    bool builtin = false;
    std::string modeId{}; // the current mode; empty: the monitor is off
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

// A region of the desktop, shown by one monitor or, mirrored, by several.
struct MutterLogicalMonitor
{
    int x = 0;
    int y = 0;
    double scale = 1;
    std::uint32_t transform = 0;
    bool primary = false;
    std::vector<std::string> connectors{};
};

struct MutterLayout
{
    // A reply with a few monitors of a few dozen modes each is some KiB; one larger than this is
    // not walked.
    static constexpr std::size_t replyMaxBytes = 1024 * 1024;

    std::uint32_t serial = 0;
    // Logical layout mode: a logical monitor spans its mode divided by its scale; in the
    // physical mode it spans the mode's pixels.
    bool logicalLayout = false;
    std::vector<MutterMonitor> monitors{};
    std::vector<MutterLogicalMonitor> logicalMonitors{};

    // Empty when the reply is not the display configuration's current state or is larger than
    // its bound.
    static std::optional<MutterLayout> read(GVariant *currentState);

    const MutterMonitor *monitor(const std::string &connector) const;
    const MutterLogicalMonitor *logicalMonitorOf(const std::string &connector) const;
    // The logical monitor's size in layout pixels: its first monitor's mode, scaled.
    std::optional<PixelRect> rect(const MutterLogicalMonitor &logical) const;
};

// The request that gives the compositor this arrangement of logical monitors for this login
// session only, each monitor in its current mode. Floating.
GVariant *temporaryConfiguration(const MutterLayout &layout,
                                 const std::vector<MutterLogicalMonitor> &arrangement);
