#pragma once

#include <string>
#include <vector>

#include "SessionBackends/DesktopServices.h"
#include "SessionBackends/WindowTestPictureStage.h"
#include "TolvoStream/session/SessionWebRtc.h"
#include "TolvoStream/session/StreamSession.h"
#include "core/Clock.h"
#include "platform/audio/PulseSoundTap.h"
#include "platform/devices/V4l2CaptureDevices.h"
#include "platform/network/SystemInterfaceAddresses.h"
#include "platform/power/ScreenSaverKeepAwake.h"
#include "platform/time/EventLoopScheduler.h"

class UserDefaults;

// What a session runs on in this program: the real backends of this desktop. The window system's
// services (displays, capture, pointer) are those of the desktop found at construction (GNOME's
// compositor in a Wayland session, else the X server, else none); sound goes through the sound
// server of the user's session. Main thread only.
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
    // go to `service`. The test picture goes up on `testPicture` when given (it must outlive the
    // session), else in a window of this process.
    StreamSession::Platform platform(StreamSession::Service service,
                                     TestPictureStage *testPicture = nullptr);

    Scheduler &main() { return m_main; }

    const Clock &clock() const { return m_clock; }

    DisplayServer &displays() { return *m_desktop.displays; }

    ScreenCaptureService &captures() { return *m_desktop.captures; }

    PointerEvents &pointerEvents() { return *m_desktop.pointerEvents; }

    TestPictureStage &testPicture() { return m_testPicture; }

    SessionWebRtc &webRtc() { return m_webRtc; }

    CaptureDevices &captureDevices() { return m_captureDevices; }

    SoundTap &systemSound() { return m_systemSound; }

    KeepAwake &keepAwake() { return m_keepAwake; }

    // Which window system's services these are and why, in one line.
    const std::string &desktopChoice() const { return m_desktop.choice; }

private:
    const UserDefaults &m_defaults;
    network::SystemInterfaceAddresses m_systemInterfaces;
    Network m_network;
    EventLoopScheduler m_main;
    SystemClock m_clock;
    DesktopServices m_desktop;
    WindowTestPictureStage m_testPicture{m_main, m_clock, *m_desktop.displays};
    SystemWebRtc m_webRtc;
    V4l2CaptureDevices m_captureDevices;
    PulseSoundTap m_systemSound;
    ScreenSaverKeepAwake m_keepAwake{"Pendrowel Display"};
};
