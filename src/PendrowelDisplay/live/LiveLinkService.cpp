/*
 * Forwards each link operation to MacLinker, handing it the stored platform. An attempt wraps one
 * MacLinker behind the LinkAttempt interface, so link, open, wait and cancel on it share that
 * linker's state, while hear, hearNames, say and status are static calls that need only a channel.
 */
#include "LiveLinkService.h"

namespace {

class LiveLinkAttempt final : public LinkAttempt
{
public:
    LiveLinkAttempt(MacLinker::Platform platform, std::optional<std::string> macName)
        : m_linker(std::move(platform), std::move(macName))
    {}

    std::string link() const override { return m_linker.link(); }

    QCoro::Task<> open() override { return m_linker.open(); }

    QCoro::Task<MacLinker::Received> wait() override { return m_linker.wait(); }

    void cancel() override { m_linker.cancel(); }

private:
    MacLinker m_linker;
};

} // namespace

LiveLinkService::LiveLinkService(MacLinker::Platform platform)
    : m_platform(std::move(platform))
{}

std::unique_ptr<LinkAttempt> LiveLinkService::attempt(std::optional<std::string> macName)
{
    // The platform is copied, not moved, since later attempts and the channel calls still need it;
    // the name is this call's own and can be moved on.
    return std::make_unique<LiveLinkAttempt>(m_platform, std::move(macName));
}

QCoro::Task<std::optional<MacLink::Channel::Note>> LiveLinkService::hear(Bytes channel)
{
    return MacLinker::hear(m_platform, std::move(channel));
}

QCoro::Task<std::optional<MacLinker::HeardNames>> LiveLinkService::hearNames(Bytes channel)
{
    return MacLinker::hearNames(m_platform, std::move(channel));
}

QCoro::Task<> LiveLinkService::say(std::string kind, Bytes channel)
{
    return MacLinker::say(m_platform, std::move(kind), std::move(channel));
}

QCoro::Task<std::optional<MacLinker::Status>> LiveLinkService::status(Bytes channel)
{
    return MacLinker::status(m_platform, std::move(channel));
}
