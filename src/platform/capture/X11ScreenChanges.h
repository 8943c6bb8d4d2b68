#pragma once

#include <memory>
#include <vector>

#include "platform/display/X11Screen.h"

class X11CaptureConnection;

// What changed on the X screen since the last look, from the events of the capture's connection:
// drawing (a damage object on the root window sees the windows on it too), a new picture of the
// pointer, and a new layout of monitors. Used on the connection's thread.
class X11ScreenChanges
{
public:
    struct Seen
    {
        // Where something was drawn inside the area looked at, in the area's own pixels.
        std::vector<PixelRect> drawn{};
        bool cursorShape = false;
        bool layout = false;
    };

    explicit X11ScreenChanges(X11CaptureConnection &connection);
    ~X11ScreenChanges();

    X11ScreenChanges(const X11ScreenChanges &) = delete;
    X11ScreenChanges &operator=(const X11ScreenChanges &) = delete;

    // Reads the events that arrived since the last call; drawing counts only inside `area`.
    Seen take(PixelRect area);

private:
    struct Objects;

    X11CaptureConnection &m_connection;
    std::unique_ptr<Objects> m_objects;
};
