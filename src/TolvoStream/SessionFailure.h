#pragma once

#include "core/Failure.h"

// A refused request, or a start that cannot go on; the description is shown to the session's
// owner.
class SessionFailure : public ::Failure
{
public:
    using ::Failure::Failure;
};
