#pragma once

#include "PendrowelDisplay/model/LinkService.h"

// The link with the phone through MacLinker on the web service.
class LiveLinkService final : public LinkService
{
public:
    // `platform` refers to services that outlive this object.
    explicit LiveLinkService(MacLinker::Platform platform);

    std::unique_ptr<LinkAttempt> attempt(std::optional<std::string> macName) override;
    QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::HeardNames>> hearNames(Bytes channel) override;
    QCoro::Task<> say(std::string kind, Bytes channel) override;
    QCoro::Task<std::optional<MacLinker::Status>> status(Bytes channel) override;

private:
    MacLinker::Platform m_platform;
};
