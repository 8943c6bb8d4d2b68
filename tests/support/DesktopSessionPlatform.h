#pragma once

#include <memory>

#include "TolvoStream/SessionWebRtc.h"
#include "TolvoStream/StreamSession.h"
#include "WindowTestPictureStage.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "platform/audio/PulseSoundTap.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/devices/V4l2CaptureDevices.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/input/X11PointerEvents.h"
#include "platform/network/InterfaceAddresses.h"
#include "platform/power/ScreenSaverKeepAwake.h"

// What a session runs on in an end-to-end test: the real backends, on the X server and the sound
// server that the test's wrappers started. The program's own filling of the platform comes with
// its application model; this one holds the same services for a test, with two settings of the
// test's own: the computer is never on a phone's hotspot, and ICE gathers on loopback, the only
// way to the receiver page.
class DesktopSessionPlatform
{
public:
    DesktopSessionPlatform();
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
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    ScreenSaverKeepAwake keepAwake{"Pendrowel Display"};

private:
    // Loopback alone, as in the test's network namespace: no address of a phone's hotspot.
    class LoopbackOnly final : public network::InterfaceAddresses
    {
    public:
        std::optional<std::vector<network::InterfaceAddress>> read() const override;
    };

    LoopbackOnly m_interfaces;
};
