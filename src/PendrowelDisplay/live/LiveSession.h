#pragma once

#include <memory>

#include "PendrowelDisplay/model/Session.h"
#include "TolvoStream/session/StreamSession.h"

// The program's sessions: StreamSession on the platform it was given, and the service's search
// for a waiting car screen.
class LiveSessionFactory final : public SessionFactory
{
public:
    // `platform` refers to services that outlive the factory.
    explicit LiveSessionFactory(StreamSession::Platform platform);

    std::shared_ptr<Session> make(SessionOptions options) override;
    QCoro::Task<std::optional<rendezvous::WaitingScreen>>
    findWaitingScreen(std::vector<Bytes> secrets) override;

private:
    StreamSession::Platform m_platform;
};
