#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "PulseHandles.h"
#include "SoundTap.h"

// A request that the server refused or could not finish, with its error code (PA_ERR_…).
class PulseError : public std::runtime_error
{
public:
    PulseError(TapStatus status, const std::string &request);

    TapStatus status() const { return m_status; }

private:
    TapStatus m_status;
};

// One connection to the sound server, served by a thread of its own ("pa-loop"). Everything that
// touches the context or its streams holds the loop's lock; callbacks run on the loop's thread
// with the lock held. Waiting is only allowed with the lock taken exactly once.
class PulseConnection
{
public:
    // Connects to the server the client library finds (PULSE_SERVER, the user's runtime folder),
    // never starting one. With a `limit`, the connection is cut once that time has passed since
    // the call, so that neither connecting nor any request after it waits longer. Throws
    // PulseError.
    static std::shared_ptr<PulseConnection>
    connect(const std::string &clientName,
            std::optional<std::chrono::milliseconds> limit = std::nullopt);
    ~PulseConnection();

    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    class Lock
    {
    public:
        explicit Lock(PulseConnection &connection);
        ~Lock();

        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // The following need the lock.
    pa_context *context() const { return m_context.get(); }

    // Lifts the connection's time limit: it has answered, and now stays for as long as it is
    // used.
    void endLimit();

    // The server's or the library's code for the last failure.
    TapStatus lastError() const;
    // Waits until the operation completed (true) or was cancelled, for example because the
    // connection broke (false). A null operation (refused at once) is false.
    bool await(pa_operation *started);
    // Waits for the next event of the connection or of a stream that signals the loop.
    void wait();

    // The callback that wakes wait() and await(), for context, stream and operation changes.
    template<class Handle>
    static void wake(Handle *, void *loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    }

    pa_threaded_mainloop *loop() const { return m_loop.get(); }

private:
    PulseConnection() = default;

    static void cut(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self);

    PulseLoopPtr m_loop;
    PulseContextPtr m_context;
    pa_time_event *m_limit = nullptr; // owned; freed under the lock
};
