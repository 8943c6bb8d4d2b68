#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "TolvoStream/link/MacLinker.h"

// One attempt at linking this computer with the phone (MacLinker's operations).
class LinkAttempt
{
public:
    virtual ~LinkAttempt() = default;

    virtual std::string link() const = 0;
    virtual QCoro::Task<> open() = 0;
    virtual QCoro::Task<MacLinker::Received> wait() = 0;
    virtual void cancel() = 0;
};

// The link with the phone: new attempts and the calls on the note channel, which never throw.
class LinkService
{
public:
    virtual ~LinkService() = default;

    // `macName` goes into the link text; none leaves it out.
    virtual std::unique_ptr<LinkAttempt> attempt(std::optional<std::string> macName) = 0;
    virtual QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Bytes channel) = 0;
    virtual QCoro::Task<std::optional<MacLinker::HeardNames>> hearNames(Bytes channel) = 0;
    virtual QCoro::Task<> say(std::string kind, Bytes channel) = 0;
    virtual QCoro::Task<std::optional<MacLinker::Status>> status(Bytes channel) = 0;
};
