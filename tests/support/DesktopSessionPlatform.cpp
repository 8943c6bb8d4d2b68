/*
 * Gathers the services this object owns into the Platform that a session takes, and reports
 * loopback as the only network interface. The Platform must not be used after this object is gone.
 */
#include "DesktopSessionPlatform.h"

#include <utility>

#include "TolvoStream/ComputerName.h"

DesktopSessionPlatform::DesktopSessionPlatform() = default;

DesktopSessionPlatform::~DesktopSessionPlatform() = default;

StreamSession::Platform DesktopSessionPlatform::platform(StreamSession::Service service)
{
    return {.main = main,
            .clock = clock,
            .displays = displays,
            .captures = captures,
            .pointerEvents = pointerEvents,
            .interfaces = m_interfaces,
            .testPicture = testPicture,
            .service = std::move(service),
            .webRtc = webRtc,
            .captureDevices = captureDevices,
            .systemSound = &systemSound,
            .defaults = *defaults,
            .keepAwake = keepAwake,
            .computerName = computerName(),
            .extraLocalAddresses = {"127.0.0.1"}};
}

std::optional<std::vector<network::InterfaceAddress>>
DesktopSessionPlatform::LoopbackOnly::read() const
{
    return std::vector<network::InterfaceAddress>{
        {"lo", std::array<std::uint8_t, 4>{127, 0, 0, 1}}};
}
