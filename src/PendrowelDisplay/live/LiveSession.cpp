/*
 * Adapts StreamSession to the Session interface. The factory makes a StreamSession on its stored
 * platform and wraps it; the wrapper then forwards each call and moves the caller's callbacks into
 * the session.
 */
#include "LiveSession.h"

namespace {

class LiveSession final : public Session
{
public:
    explicit LiveSession(std::shared_ptr<StreamSession> session)
        : m_session(std::move(session))
    {}

    void setCallbacks(Callbacks callbacks) override
    {
        // Each call assigns all six callbacks, so one left empty in the argument overwrites the
        // one set before.
        m_session->onLog = std::move(callbacks.onLog);
        m_session->onChange = std::move(callbacks.onChange);
        m_session->confirm = std::move(callbacks.confirm);
        m_session->onEnded = std::move(callbacks.onEnded);
        m_session->onNotice = std::move(callbacks.onNotice);
        m_session->onWillEnd = std::move(callbacks.onWillEnd);
    }

    // The awaiting task holds the session, so that it outlives its own coroutine.
    QCoro::Task<> start() override
    {
        const std::shared_ptr<StreamSession> session = m_session;
        co_await session->start();
    }

    QCoro::Task<> stop() override
    {
        // A QCoro task runs from the call up to its first suspension, so this copy is made while
        // the wrapper surely exists. It then lives in the coroutine's frame and keeps the session
        // alive even if the wrapper is dropped before the stop is done.
        const std::shared_ptr<StreamSession> session = m_session;
        co_await session->stop();
    }

    bool isRunning() const override { return m_session->isRunning(); }

    SessionNumbers numbers() const override { return m_session->numbers(); }

    std::string summary() const override { return m_session->summary(); }

    QCoro::Task<> setPicture(int scale, int level, bool adapt) override
    {
        const std::shared_ptr<StreamSession> session = m_session;
        co_await session->setPicture(scale, level, adapt);
    }

    bool setTouch(bool on) override { return m_session->setTouch(on); }

    void setLocked(bool locked) override { m_session->setLocked(locked); }

private:
    std::shared_ptr<StreamSession> m_session;
};

} // namespace

LiveSessionFactory::LiveSessionFactory(StreamSession::Platform platform)
    : m_platform(std::move(platform))
{}

std::shared_ptr<Session> LiveSessionFactory::make(SessionOptions options)
{
    // The session gets a copy of the platform, which leaves the factory able to make more.
    return std::make_shared<LiveSession>(StreamSession::make(m_platform, std::move(options)));
}

QCoro::Task<std::optional<rendezvous::WaitingScreen>>
LiveSessionFactory::findWaitingScreen(std::vector<Bytes> secrets)
{
    return rendezvous::findWaitingScreen(m_platform.service, std::move(secrets));
}
