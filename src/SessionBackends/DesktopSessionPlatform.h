#pragma once

#include <string>
#include <vector>

#include "SessionBackends/WindowTestPictureStage.h"
#include "TolvoStream/SessionWebRtc.h"
#include "TolvoStream/StreamSession.h"
#include "core/Clock.h"
#include "platform/audio/PulseSoundTap.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/devices/V4l2CaptureDevices.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/input/X11PointerEvents.h"
#include "platform/network/SystemInterfaceAddresses.h"
#include "platform/power/ScreenSaverKeepAwake.h"
#include "platform/time/EventLoopScheduler.h"

class UserDefaults;

// What a session runs on in this program: the real backends of this desktop, on the X server
// and the sound server of the user's session. Main thread only.
class DesktopSessionPlatform
{
public:
    // Where ICE looks for this computer's addresses.
    struct Network
    {
        // Null: the addresses the kernel lists.
        const network::InterfaceAddresses *interfaces = nullptr;
        // Gathered besides those ICE finds by itself.
        std::vector<std::string> extraLocalAddresses{};
    };

    // `defaults` (the address offered on the phone's hotspot) outlives this object; `{}` for the
    // network is this computer's own.
    DesktopSessionPlatform(const UserDefaults &defaults, Network network);
    ~DesktopSessionPlatform();

    DesktopSessionPlatform(const DesktopSessionPlatform &) = delete;
    DesktopSessionPlatform &operator=(const DesktopSessionPlatform &) = delete;

    // Refers to the services below, which live as long as this object; the rendezvous commands
    // go to `service`.
    StreamSession::Platform platform(StreamSession::Service service);

    EventLoopScheduler main;
    SystemClock clock;
    X11DisplayServer displays;
    X11CaptureService captures{displays};
    X11PointerEvents pointerEvents{displays};
    WindowTestPictureStage testPicture{main, clock, displays};
    SystemWebRtc webRtc;
    V4l2CaptureDevices captureDevices;
    PulseSoundTap systemSound;
    ScreenSaverKeepAwake keepAwake{"Pendrowel Display"};

private:
    const UserDefaults &m_defaults;
    network::SystemInterfaceAddresses m_systemInterfaces;
    Network m_network;
};
