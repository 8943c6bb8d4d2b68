#pragma once

#include <memory>

#include "BgrxImage.h"
#include "RowSpans.h"

class X11CaptureConnection;

// Reads areas of the X screen through memory shared with the server, into one picture of a fixed
// size that each read overwrites. Used on the connection's thread.
class X11ScreenGrabber
{
public:
    // Throws CaptureError when the screen's pixels are not 32-bit BGRX or the server cannot
    // share memory with this process.
    X11ScreenGrabber(X11CaptureConnection &connection, int width, int height);
    ~X11ScreenGrabber();

    X11ScreenGrabber(const X11ScreenGrabber &) = delete;
    X11ScreenGrabber &operator=(const X11ScreenGrabber &) = delete;

    // Reads the picture's size of the screen from (x, y) of the root window. False when the
    // server refused (the area is not all on the screen) or the connection broke.
    bool grab(int x, int y);
    // Reads only these rows of that area into the same rows of the picture; the others keep
    // what they held.
    bool grab(int x, int y, const RowSpans &rows);

    // The last picture read.
    BgrxImage image() const;

private:
    struct Shared;

    X11CaptureConnection &m_connection;
    std::unique_ptr<Shared> m_shared;
};
