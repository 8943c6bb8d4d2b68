/*
 * Builds the session's backends on in-memory settings and a network reader that reports one
 * interface, lo at 127.0.0.1.
 */
#include "LoopbackSessionPlatform.h"

#include <utility>

// m_defaults and m_interfaces are declared before m_backends, so both exist when it is built and
// outlive it.
LoopbackSessionPlatform::LoopbackSessionPlatform()
    : m_backends(*m_defaults, {.interfaces = &m_interfaces, .extraLocalAddresses = {"127.0.0.1"}})
{}

LoopbackSessionPlatform::~LoopbackSessionPlatform() = default;

StreamSession::Platform LoopbackSessionPlatform::platform(StreamSession::Service service,
                                                          TestPictureStage *testPicture)
{
    return m_backends.platform(std::move(service), testPicture);
}

std::optional<std::vector<network::InterfaceAddress>>
LoopbackSessionPlatform::LoopbackOnly::read() const
{
    return std::vector<network::InterfaceAddress>{
        {"lo", std::array<std::uint8_t, 4>{127, 0, 0, 1}}};
}
