#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "CursorImage.h"
#include "Nv12Converter.h"
#include "Nv12Pool.h"
#include "PictureClaims.h"
#include "RowSpans.h"
#include "ScreenCaptureService.h"
#include "platform/display/X11Screen.h"

class X11CaptureConnection;
class X11ScreenChanges;
class X11ScreenGrabber;

// The capture of one monitor, one tick at a time, on the capture's thread. A tick reads the
// monitor only when something was drawn in it or the pointer changed over it since the last
// picture; otherwise it reports the frame idle. It reads only the rows drawn in since they were
// last read (and those the pointer was drawn over), into a picture that keeps the rest, with a
// whole read now and then. The picture gets the pointer drawn in and goes
// into an NV12 picture from a pool that holds one more than the stream's queue depth, for the
// picture its receiver keeps; when none is free the tick is skipped. It is skipped too while
// consumers still work on as many pictures as can usefully be ahead (an encoder on one, the next
// waiting for it): a picture read then would only wait or be dropped, and reading it takes the
// processor from the encoder.
class X11Capturer
{
public:
    // One picture in the encoder and the next ready for it keep both busy; a third would wait.
    static constexpr int claimedAtMost = 2;

    struct Tick
    {
        std::optional<CaptureSample> sample{}; // empty: skipped, no free picture
        std::optional<std::string> stopped{}; // set: the capture has ended, for this reason
    };

    // Throws CaptureError.
    X11Capturer(std::unique_ptr<X11CaptureConnection> connection,
                DisplayId display,
                const StreamConfiguration &configuration);
    ~X11Capturer();

    X11Capturer(const X11Capturer &) = delete;
    X11Capturer &operator=(const X11Capturer &) = delete;

    Tick tick();

    // Waits until the X server reports something, which may be a change to the monitor, a
    // consumer let go of a picture, the deadline has come or `wake` has become readable.
    void waitForActivity(std::chrono::steady_clock::time_point deadline, int wake);

private:
    // Follows the monitor to where it is now; false when it is gone.
    bool locate();
    // A picture of this size to read into; which of its rows to read is the caller's to mark.
    void resize(int width, int height);
    // Whether the pointer's picture at this position covers part of the monitor.
    bool pointerOver(const std::optional<PixelPoint> &position) const;
    bool noticeCursor(bool shapeChanged);
    Tick picture();

    std::unique_ptr<X11CaptureConnection> m_connection;
    DisplayId m_display;
    StreamConfiguration m_configuration;
    PixelRect m_rect{};
    std::unique_ptr<X11ScreenChanges> m_changes;
    std::unique_ptr<X11ScreenGrabber> m_grabber;
    Nv12Converter m_converter;
    RowSpans m_unread{0}; // drawn in since they were read
    RowSpans m_pointerRows{0}; // where the pointer was drawn into the picture
    std::chrono::steady_clock::time_point m_wholeReadAt{}; // of the last whole read
    Nv12Pool m_pool;
    std::shared_ptr<PictureClaims> m_claims = std::make_shared<PictureClaims>();
    std::optional<CursorImage> m_cursor;
    std::optional<PixelPoint> m_pointer;
    bool m_changed = true; // something changed since the last picture handed on (or none was)
};
