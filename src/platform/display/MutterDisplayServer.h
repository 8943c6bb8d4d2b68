#pragma once

#include <memory>
#include <string>

#include "DisplayServer.h"

class MutterDesktop;

// The displays of a GNOME Wayland session, through the compositor's D-Bus interfaces
// (MutterDesktop).
//
// A virtual display is a virtual monitor of the compositor, placed by it right of the others
// and shown at twice its size in points, as on X11. The compositor reads the display's size
// from its picture stream and knows nothing of vendor, product or refresh rate: those stay in
// this object's registry. Layout changes are asked of the compositor for this login session
// only and may be refused; nothing but our own displays is moved.
//
// A Wayland client cannot read or move the pointer. The pointer can be put only on our own
// displays, where the remote-desktop session moves it, and its location is where we put it last
// (the user's own pointer may have moved since; nothing tells us).
class MutterDisplayServer final : public DisplayServer
{
public:
    struct Options
    {
        std::string busAddress{}; // empty: the session bus
        PointScale pointScale{};
    };

    // Without the compositor on the bus every query answers empty and nothing can be made.
    MutterDisplayServer();
    explicit MutterDisplayServer(Options options);
    ~MutterDisplayServer() override;

    MutterDisplayServer(const MutterDisplayServer &) = delete;
    MutterDisplayServer &operator=(const MutterDisplayServer &) = delete;

    // For the capture and the pointer events of this desktop; null without the compositor.
    const std::shared_ptr<MutterDesktop> &desktop() const { return m_desktop; }

    bool virtualDisplaysSupported() override;
    std::unique_ptr<VirtualDisplayHandle>
    createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                         TerminationHandler onTerminated) override;
    std::vector<DisplayId> onlineDisplays() override;
    RectF bounds(DisplayId display) override;
    bool isInMirrorSet(DisplayId display) override;
    DisplayId mainDisplay() override;
    bool isBuiltin(DisplayId display) override;
    std::uint32_t vendorNumber(DisplayId display) override;
    std::string screenName(DisplayId display) override;
    std::unique_ptr<DisplayConfiguration> beginConfiguration() override;
    std::optional<PointF> pointerLocation() override;
    bool pointerCanReach(PointF location) override;
    void warpPointer(PointF location) override;

private:
    std::shared_ptr<MutterDesktop> m_desktop;
};
