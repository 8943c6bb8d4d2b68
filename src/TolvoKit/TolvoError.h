#pragma once

#include <string>

#include "core/Failure.h"

// The error of every call of the phone's service client, and of the agenda sealing; carries the
// sentence shown to the owner.
class TolvoError : public Failure
{
public:
    enum class Case {
        server, // the text is the service's own message, or one of ours
        unauthorized,
        codeExpired,
        rateLimited,
        network,
    };

    static TolvoError server(std::string text);
    static TolvoError unauthorized();
    static TolvoError codeExpired();
    static TolvoError rateLimited();
    static TolvoError network();

    Case kind() const { return m_kind; }

    // Never empty for the fixed cases; for `server`, the text it was made with.
    const std::string &errorDescription() const { return description(); }

    // The same case and, for `server`, the same text.
    friend bool operator==(const TolvoError &a, const TolvoError &b)
    {
        return a.m_kind == b.m_kind && a.description() == b.description();
    }

private:
    TolvoError(Case kind, std::string description);

    Case m_kind;
};
