#include "DesktopSessionPlatform.h"

#include <utility>

#include "TolvoStream/ComputerName.h"

DesktopSessionPlatform::DesktopSessionPlatform(const UserDefaults &defaults, Network network)
    : m_defaults(defaults)
    , m_network(std::move(network))
{}

DesktopSessionPlatform::~DesktopSessionPlatform() = default;

StreamSession::Platform DesktopSessionPlatform::platform(StreamSession::Service service)
{
    return {.main = main,
            .clock = clock,
            .displays = displays,
            .captures = captures,
            .pointerEvents = pointerEvents,
            .interfaces = m_network.interfaces ? *m_network.interfaces : m_systemInterfaces,
            .testPicture = testPicture,
            .service = std::move(service),
            .webRtc = webRtc,
            .captureDevices = captureDevices,
            .systemSound = &systemSound,
            .defaults = m_defaults,
            .keepAwake = keepAwake,
            .computerName = computerName(),
            .extraLocalAddresses = m_network.extraLocalAddresses};
}
