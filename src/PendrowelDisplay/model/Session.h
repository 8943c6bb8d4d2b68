#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "TolvoStream/session/SessionNumbers.h"
#include "TolvoStream/session/SessionOptions.h"
#include "TolvoStream/start/Rendezvous.h"
#include "core/Bytes.h"

// One streaming session as the app model drives it: made idle by a SessionFactory, started,
// watched through its callbacks and stopped. Main thread only.
class Session
{
public:
    // What the session tells its owner; set before the start.
    struct Callbacks
    {
        std::function<void(const std::string &line)> onLog;
        std::function<void()> onChange;
        std::function<QCoro::Task<bool>(std::string checkNumber)> confirm;
        std::function<void(const std::string &reason)> onEnded;
        std::function<void(const std::string &notice)> onNotice;
        std::function<void()> onWillEnd;
    };

    virtual ~Session() = default;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Returns once the picture flows; throws the session's Cancelled or Failure, or a system
    // error.
    virtual QCoro::Task<> start() = 0;
    // Never throws.
    virtual QCoro::Task<> stop() = 0;
    virtual bool isRunning() const = 0;
    virtual SessionNumbers numbers() const = 0;
    virtual std::string summary() const = 0;
    virtual QCoro::Task<> setPicture(int scale, int level, bool adapt) = 0;
    // Whether touch is on afterwards.
    virtual bool setTouch(bool on) = 0;
    virtual void setLocked(bool locked) = 0;
};

// Makes the sessions, and asks the service for a car screen waiting for this computer.
class SessionFactory
{
public:
    virtual ~SessionFactory() = default;

    virtual std::shared_ptr<Session> make(SessionOptions options) = 0;
    // Nothing when none waits or anything fails.
    virtual QCoro::Task<std::optional<rendezvous::WaitingScreen>>
    findWaitingScreen(std::vector<Bytes> secrets) = 0;
};
