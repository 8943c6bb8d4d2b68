#pragma once

#include <exception>

#include "core/Failure.h"

// A refused request, or a start that cannot go on; the description is shown to the session's
// owner.
class SessionFailure : public ::Failure
{
public:
    using ::Failure::Failure;
};

// What a session's start throws when it finds, after one of its waits, that the session was
// stopped meanwhile.
class SessionCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "the session was stopped"; }
};
