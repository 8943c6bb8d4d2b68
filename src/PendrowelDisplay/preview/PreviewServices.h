#pragma once

#include <memory>
#include <string_view>

#include "PendrowelDisplay/model/ModelServices.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "PreviewParts.h"
#include "TolvoDisplayKit/Power.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/PosixFileOperations.h"

// What a preview may be made with other than the usual.
struct PreviewConditions
{
    bool lidClosed = false;
    bool permissionsGiven = true; // pointer events and screen capture
};

// The services of a preview model: fixed and in-process, so that a preview shows the same on
// every machine and touches none. The settings are at their defaults and kept in memory; one
// unnamed car screen is linked; the laptop is on mains power with one built-in display and, unless
// made otherwise, its lid open; pointer events and screen capture are allowed unless made
// otherwise, the login item is off and the computer's sound can be tapped. There is no network, no
// session, no link with a phone and no system event, time stands still, and the desktop does
// nothing. The origin is the build's own service origin. Main thread only; it must outlive the
// models made on it.
class PreviewServices
{
public:
    static constexpr std::string_view computerName = "Studio Laptop";
    static constexpr std::string_view version = "1.0.0";
    static constexpr std::string_view linkedScreen = "preview-screen";

    explicit PreviewServices(PreviewConditions conditions = {});
    ~PreviewServices();

    PreviewServices(const PreviewServices &) = delete;
    PreviewServices &operator=(const PreviewServices &) = delete;

    ModelServices services();

private:
    StillTime m_time;
    PreviewDisplays m_displays;
    PreviewPointerEvents m_pointerEvents;
    NoCaptureDevices m_captureDevices;
    PreviewLaptop m_laptop;
    Power m_power;
    std::unique_ptr<UserDefaults> m_defaults;
    EmptySecretStore m_secrets;
    NoNetwork m_http;
    NoSessions m_sessions;
    NoLinks m_links;
    QuietSystemEvents m_system;
    IdleDesktop m_desktop;
    PosixFileOperations m_files; // the updater's, which a preview never installs with
    UpdateServices m_updates;
    PreviewScreenCapture m_screenCapture;
    LoginItemOff m_loginItem;
    TappableSound m_systemSound;
};
