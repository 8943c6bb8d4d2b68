#pragma once

#include <optional>

#include "CursorImage.h"
#include "core/Refusable.h"
#include "platform/display/DisplayServer.h"
#include "platform/display/X11Screen.h"

class X11CaptureConnection;

// What the capture asks the X server on its own connection. The display ids of the X11 display
// server are the atoms of the monitors' names.

// Empty when no monitor of that name is active.
std::optional<PixelRect> monitorRect(X11CaptureConnection &connection, DisplayId display);
// Empty when the pointer is on another screen of the server or the connection broke.
std::optional<PixelPoint> pointerPosition(X11CaptureConnection &connection);
// Empty when the server has no picture of the pointer to give.
std::optional<CursorImage> cursorImage(X11CaptureConnection &connection);
// Refused, "the X server has no ... extension", when the server lacks one that the capture
// needs.
Refusable<> checkExtensions(X11CaptureConnection &connection);
