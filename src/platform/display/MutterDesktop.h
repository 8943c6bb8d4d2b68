#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayServer.h"
#include "MutterBus.h"
#include "MutterEvents.h"
#include "MutterLayout.h"
#include "MutterSessions.h"
#include "core/Refusable.h"

class PipeWireConsumer;

// The displays of a GNOME compositor (mutter), through its own D-Bus interfaces.
//
// A virtual display is the virtual monitor of a screen-cast stream (RecordVirtual) in a
// screen-cast session tied to a remote-desktop session, which also carries the pointer events
// for it. The monitor appears once a consumer of the stream negotiates a size and takes that
// size, so each display keeps a consumer of its own (PipeWireConsumer); a capture pulls its
// pictures from it. The sessions belong to this object's bus connection and end with it.
//
// The layout comes from the display configuration, in layout pixels; a point is `pointScale`
// pixels, as on X11. Main thread only, except where a comment says otherwise.
class MutterDesktop : public std::enable_shared_from_this<MutterDesktop>
{
public:
    struct Settings
    {
        PointScale pointScale{};
        std::string busAddress{}; // empty: the session bus
    };

    // What a capture holds of a display while it runs: its consumer, and whether it is gone.
    // Any thread.
    class Pictures
    {
    public:
        virtual ~Pictures() = default;
        virtual PipeWireConsumer &consumer() = 0;
        // Whether the display was removed, waiting up to `timeout` for the news.
        virtual bool waitUntilGone(std::chrono::milliseconds timeout) = 0;
    };

    // Null when no compositor offers screen casts on that bus.
    static std::shared_ptr<MutterDesktop> open(Settings settings);
    // Ends our sessions.
    ~MutterDesktop();

    MutterDesktop(const MutterDesktop &) = delete;
    MutterDesktop &operator=(const MutterDesktop &) = delete;

    const Settings &settings() const { return m_settings; }

    std::optional<MutterLayout> layout();
    // The display a connector shows; numbered by this object on first sight.
    DisplayId idOf(const std::string &connector);
    // Empty for a display that is not online.
    std::optional<std::string> connectorOf(DisplayId display);
    const VirtualDisplayDescriptor *descriptor(DisplayId display) const;
    bool isOwnConnector(const std::string &connector) const;

    // Makes the display's sessions; it shows once resized. Refused when the compositor refuses.
    Refusable<DisplayId> add(const VirtualDisplayDescriptor &descriptor,
                             DisplayServer::TerminationHandler onTerminated);
    // Shows the display at this many pixels. Refused while a capture holds its pictures.
    bool resize(DisplayId display, PixelSize size);
    void remove(DisplayId display);
    // Gives the layout this arrangement of logical monitors for this login session.
    Refusable<> arrange(const MutterLayout &layout,
                        const std::vector<MutterLogicalMonitor> &arrangement);

    // Refused when the display has no pictures to give or a capture has them. The display
    // cannot be resized until the holder lets go.
    Refusable<std::shared_ptr<Pictures>> claimPictures(DisplayId display);

    // Where the last pointer motion of ours put the pointer, in the display's own pixels, while
    // that display lives. Nothing tells a Wayland client where the pointer is: the user's own
    // pointer may have moved since.
    struct PointerPlace
    {
        DisplayId display = 0;
        double x = 0;
        double y = 0;
    };

    std::optional<PointerPlace> pointer();

    // Pointer events in the display's own pixels. False when they could not be sent.
    bool pointerMotion(DisplayId display, double x, double y);
    bool pointerButton(DisplayId display, bool pressed);
    // Wheel steps: positive down (or right).
    bool pointerAxis(DisplayId display, int verticalSteps, int horizontalSteps);

    // Reports our displays whose sessions ended without us.
    void noticeRemovals();

private:
    struct Own
    {
        VirtualDisplayDescriptor descriptor{};
        DisplayServer::TerminationHandler onTerminated{};
        MutterSessions sessions{};
        std::string connector{}; // empty until the monitor appears
        std::shared_ptr<PipeWireConsumer> consumer{};
        std::weak_ptr<Pictures> claim{};
        bool gone = false;
    };

    class Claim;

    explicit MutterDesktop(Settings settings);

    // Waits until the stream's monitor shows at `size`; its connector, or empty.
    std::optional<std::string> waitForMonitor(const Own &own, PixelSize size);
    Own *live(DisplayId display);

    Settings m_settings;
    std::shared_ptr<MutterEvents> m_events = std::make_shared<MutterEvents>();
    std::unique_ptr<MutterBus> m_bus; // after the events it reports into
    std::map<DisplayId, Own> m_own;
    std::map<std::string, DisplayId> m_ids; // connectors of others' monitors
    DisplayId m_lastId = 0;
    std::optional<PointerPlace> m_pointer;
};
