#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayServer.h"
#include "X11Screen.h"

// A change a display configuration asks of one of our displays.
struct LayoutChange
{
    DisplayId display = 0;
    // Its new top-left corner in global points; empty: out of any mirror set.
    std::optional<PointF> origin{};
};

// The registry of our displays and the layout of the X screen around them.
//
// Our displays are placed in layout pixels: global points × scale. The server holds them at
// layout pixels + shift, where the shift keeps every coordinate at 0 or more while one of ours
// sits above or left of the others; the other monitors (and the CRTCs behind the automatic ones)
// are moved by the same shift and back when it is no longer needed. The screen is grown to hold
// everything and shrunk back, never below its size at start.
class X11Layout
{
public:
    struct Settings
    {
        int pointScale = 2;
        std::vector<std::string> builtinConnectors{};
    };

    // Removes the monitors that crashed runs of this program left behind.
    X11Layout(Settings settings, std::unique_ptr<X11Screen> screen);
    // Removes our monitors and undoes the shift.
    ~X11Layout();

    X11Layout(const X11Layout &) = delete;
    X11Layout &operator=(const X11Layout &) = delete;

    X11Screen &screen() { return *m_screen; }

    const Settings &settings() const { return m_settings; }

    RectF toPoints(PixelRect rect) const;
    PointF toPoints(PixelPoint point) const;
    // Where the server has this global point.
    PixelPoint toPixels(PointF point) const;

    // Empty when the server refuses the name.
    std::optional<DisplayId> add(const VirtualDisplayDescriptor &descriptor,
                                 DisplayServer::TerminationHandler onTerminated);
    const VirtualDisplayDescriptor *descriptor(DisplayId display) const;
    // Shows the display at this size: beside the others the first time, at its place later.
    bool resize(DisplayId display, PixelSize size);
    bool commit(const std::vector<LayoutChange> &changes);
    void remove(DisplayId display);

    // Reports our displays that another client removed.
    void noticeRemovals();

private:
    struct Own
    {
        std::string name{};
        VirtualDisplayDescriptor descriptor{};
        DisplayServer::TerminationHandler onTerminated{};
        std::optional<PixelRect> placed{}; // layout pixels; empty until shown and once removed
        bool onServer = false;
        bool removedByOthers = false;
    };

    using Placements = std::map<DisplayId, std::optional<PixelRect>>;

    void removeStale();
    // Marks ours that vanished from `monitors`; their handlers are due.
    std::vector<DisplayServer::TerminationHandler>
    takeVanished(const std::vector<ScreenMonitor> &monitors);
    PixelPoint besideOthers(DisplayId display, const std::vector<ScreenMonitor> &monitors) const;
    Placements placements() const;
    void restore(const Placements &placements);
    // Brings the server to the registry's placements.
    bool sync();

    Settings m_settings;
    std::unique_ptr<X11Screen> m_screen;
    std::map<DisplayId, Own> m_own;
    PixelPoint m_shift{};
    PixelSize m_naturalRoot{};
};
