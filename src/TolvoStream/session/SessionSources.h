#pragma once

#include <qcoro/qcorotask.h>

// The capture device of a session, as the session's teardown drives it.
class SessionDevice
{
public:
    virtual ~SessionDevice() = default;

    // Returns once no frame or sound block follows.
    virtual QCoro::Task<> stop() = 0;
};

// The tap of the computer's own sound of a session, as the session's teardown drives it.
class SessionSound
{
public:
    virtual ~SessionSound() = default;

    virtual void stop() = 0;
};
