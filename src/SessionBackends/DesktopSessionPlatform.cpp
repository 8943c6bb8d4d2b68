/*
 * Sets up the desktop's services once, at construction, and bundles them with the other members
 * for a session. Repeated platform() calls draw on the same members.
 */
#include "DesktopSessionPlatform.h"

#include <utility>

#include "TolvoStream/session/ComputerName.h"

// The test picture stage takes the display server out of m_desktop by reference, so m_desktop has
// to stay declared before it.
DesktopSessionPlatform::DesktopSessionPlatform(const UserDefaults &defaults, Network network)
    : m_defaults(defaults)
    , m_network(std::move(network))
    , m_desktop(DesktopServices::forThisDesktop())
{}

DesktopSessionPlatform::~DesktopSessionPlatform() = default;

StreamSession::Platform DesktopSessionPlatform::platform(StreamSession::Service service,
                                                         TestPictureStage *testPicture)
{
    // A null m_network.interfaces or testPicture selects this object's own member instead.
    return {.main = m_main,
            .clock = m_clock,
            .displays = displays(),
            .captures = captures(),
            .pointerEvents = pointerEvents(),
            .interfaces = m_network.interfaces ? *m_network.interfaces : m_systemInterfaces,
            .testPicture = testPicture ? *testPicture : m_testPicture,
            .service = std::move(service),
            .webRtc = m_webRtc,
            .captureDevices = m_captureDevices,
            .systemSound = &m_systemSound,
            .defaults = m_defaults,
            .keepAwake = m_keepAwake,
            .computerName = computerName(),
            .extraLocalAddresses = m_network.extraLocalAddresses};
}
