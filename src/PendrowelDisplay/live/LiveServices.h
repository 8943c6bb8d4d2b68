#pragma once

#include <memory>

#include "AutostartLoginItem.h"
#include "LiveDesktop.h"
#include "LiveLinkService.h"
#include "LiveSession.h"
#include "PendrowelDisplay/model/ModelServices.h"
#include "PendrowelDisplay/model/ScreenCaptureAccess.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "SessionBackends/DesktopSessionPlatform.h"
#include "TolvoDisplayKit/Power.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/keychain/LibsecretStore.h"
#include "platform/power/LogindLidSensor.h"
#include "platform/power/ProcfsLidSensor.h"
#include "platform/power/SysfsPowerSupplies.h"
#include "platform/system/LogindSystemEvents.h"

// The services of the running program on this machine: the settings file, the Secret Service,
// the network, the desktop's display, input and capture backends, the power state, the system's
// events on the buses, the desktop's browser and alerts, the updater as built, and the web service
// at the build's origin. Logs which window system it serves, in the log folder that must exist by
// then. Main thread only; it outlives the model it serves.
class LiveServices
{
public:
    LiveServices();
    ~LiveServices();

    LiveServices(const LiveServices &) = delete;
    LiveServices &operator=(const LiveServices &) = delete;

    ModelServices services();

private:
    // What the model takes of the desktop's backends.
    struct DesktopParts
    {
        Scheduler &main;
        const Clock &clock;
        DisplayServer &displays;
        PointerEvents &pointerEvents;
        CaptureDevices &captureDevices;
    };

    static DesktopParts partsOf(DesktopSessionPlatform &desktop);

    std::string m_origin;
    std::unique_ptr<UserDefaults> m_defaults;
    LibsecretStore m_secrets;
    QtHttpTransport m_http;
    DesktopSessionPlatform m_desktop;
    DesktopParts m_parts;
    SysfsPowerSupplies m_supplies;
    LogindLidSensor m_logindLid;
    ProcfsLidSensor m_procfsLid;
    Power m_power;
    LogindSystemEvents m_system;
    LiveSessionFactory m_sessions;
    LiveLinkService m_links;
    LiveDesktop m_desktopShell;
    UpdateServices m_updates;
    DesktopScreenCaptureAccess m_screenCapture;
    AutostartLoginItem m_loginItem;
};
