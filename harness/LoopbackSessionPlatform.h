#pragma once

#include <memory>

#include "SessionBackends/DesktopSessionPlatform.h"
#include "TolvoStream/session/StreamSession.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/network/InterfaceAddresses.h"

// The program's own backends of a session, set for a run beside the receiver page: on the X
// server and the sound server that the run's wrappers started, with settings in memory, and with
// loopback alone for a network, as in the network namespace of the browser tests: the computer
// is never on a phone's hotspot, and ICE gathers on loopback, the only way to the page.
class LoopbackSessionPlatform
{
public:
    LoopbackSessionPlatform();
    ~LoopbackSessionPlatform();

    LoopbackSessionPlatform(const LoopbackSessionPlatform &) = delete;
    LoopbackSessionPlatform &operator=(const LoopbackSessionPlatform &) = delete;

    // Refers to the backends, which live as long as this object; the rendezvous commands go to
    // `service`; the test picture to `testPicture` when given, else to a window of this process.
    StreamSession::Platform platform(StreamSession::Service service,
                                     TestPictureStage *testPicture = nullptr);

    // The window system's displays, as the session sees them.
    DisplayServer &displays() { return m_backends.displays(); }

private:
    class LoopbackOnly final : public network::InterfaceAddresses
    {
    public:
        std::optional<std::vector<network::InterfaceAddress>> read() const override;
    };

    std::unique_ptr<UserDefaults> m_defaults = UserDefaults::inMemory();
    LoopbackOnly m_interfaces;
    DesktopSessionPlatform m_backends;
};
