#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayServer.h"
#include "OwnDisplayHandles.h"
#include "X11Screen.h"

// The registry of our displays and the layout of the X screen around them.
//
// Our displays are monitors without a CRTC, placed in layout pixels (global points × scale) at
// coordinates of 0 or more: X has no room above or left of the screen's origin without moving
// everything else, and what other clients made (CRTCs, their monitors) is never moved. The screen
// is grown to hold our displays and shrunk back after them, never below the size the other
// clients gave it.
class X11Layout
{
public:
    struct Settings
    {
        PointScale pointScale{};
        std::vector<std::string> builtinConnectors{};
    };

    // Removes the monitors that crashed runs of this program left behind, with what they did to
    // the layout.
    X11Layout(Settings settings, std::unique_ptr<X11Screen> screen);
    // Removes our monitors.
    ~X11Layout();

    X11Layout(const X11Layout &) = delete;
    X11Layout &operator=(const X11Layout &) = delete;

    X11Screen &screen() { return *m_screen; }

    const Settings &settings() const { return m_settings; }

    // Empty when the server refuses the name.
    std::optional<DisplayId> add(const VirtualDisplayDescriptor &descriptor,
                                 DisplayServer::TerminationHandler onTerminated);
    const VirtualDisplayDescriptor *descriptor(DisplayId display) const;
    // Shows the display at this size: beside the others the first time, at its place later.
    bool resize(DisplayId display, PixelSize size);
    bool commit(const std::vector<LayoutChange> &changes);
    void remove(DisplayId display);

    // Moves on with every change of the layout this object makes, and with every one another
    // client made once noticeOutsideChange() hears of it: what was read at one generation holds
    // while it stays.
    std::uint64_t generation() const { return m_generation; }

    // Another client may have changed the layout; reports our displays that it removed.
    void noticeOutsideChange();

private:
    using Handlers = std::vector<DisplayServer::TerminationHandler>;

    struct Own
    {
        std::string name{};
        VirtualDisplayDescriptor descriptor{};
        DisplayServer::TerminationHandler onTerminated{};
        std::optional<PixelRect> placed{}; // layout pixels; empty until shown and once gone
        bool onServer = false;
        bool gone = false; // removed by another client or lost on the way; reported
    };

    using Placements = std::map<DisplayId, std::optional<PixelRect>>;

    // Reports our displays that another client removed.
    void noticeRemovals();
    // Marks ours that vanished from `monitors`; their handlers are due.
    Handlers takeVanished(const std::vector<ScreenMonitor> &monitors);
    // The handler that is due.
    DisplayServer::TerminationHandler markGone(Own &own);
    PixelPoint besideOthers(DisplayId display, const std::vector<ScreenMonitor> &monitors) const;
    Placements placements() const;
    void restore(const Placements &placements);
    // Brings the server to the registry's placements.
    bool sync();

    Settings m_settings;
    std::unique_ptr<X11Screen> m_screen;
    std::map<DisplayId, Own> m_own;
    PixelSize m_othersRoot{}; // the size the other clients gave the screen
    PixelSize m_leftRoot{}; // as this object last left it: any other size is another client's
    std::uint64_t m_generation = 0;
};
