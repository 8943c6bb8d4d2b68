#pragma once

// The system's permission for this program to record the screen. On X11 any client may read the
// screen, and GNOME's compositor asks nothing of a program that runs outside a sandbox, so the
// answer is always yes and asking has nothing to do.
namespace ScreenCaptureAccess {

// Asks without prompting.
inline bool isAllowed()
{
    return true;
}

inline void request() {}

} // namespace ScreenCaptureAccess
