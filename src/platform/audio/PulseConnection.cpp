/*
 * Opens a connection to the PulseAudio server on a threaded main loop and turns the library's
 * callbacks into blocking waits. The callbacks signal the loop; the waiting thread then wakes,
 * reads the state again and sleeps on if nothing is settled. The loop is made first and freed
 * last, since the context runs on it.
 */
#include "PulseConnection.h"

PulseError::PulseError(TapStatus status, const std::string &request)
    : std::runtime_error(request + ": " + pa_strerror(status))
    , m_status(status)
{}

PulseConnection::Lock::Lock(PulseConnection &connection)
    : m_loop(connection.m_loop.get())
{
    // The library's lock is recursive, but a wait gives up just one level of it, so a second Lock
    // on the same thread would keep the loop from running meanwhile.
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

std::shared_ptr<PulseConnection>
PulseConnection::connect(const std::string &clientName,
                         std::optional<std::chrono::milliseconds> limit)
{
    // The destructor copes with a connection that stopped half way, so a throw below is enough.
    std::shared_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_loop.reset(pa_threaded_mainloop_new());
    if (!connection->m_loop) {
        throw PulseError(PA_ERR_INTERNAL, "making the client's loop");
    }
    pa_threaded_mainloop_set_name(connection->loop(), "pa-loop");
    connection->m_context.reset(
        pa_context_new(pa_threaded_mainloop_get_api(connection->loop()), clientName.c_str()));
    if (!connection->m_context) {
        throw PulseError(PA_ERR_INTERNAL, "making the client's context");
    }
    // Set before the loop starts: no change of state is missed, and no lock is needed while no
    // other thread serves the context.
    pa_context_set_state_callback(connection->context(), &wake<pa_context>, connection->loop());
    if (pa_threaded_mainloop_start(connection->loop()) < 0) {
        throw PulseError(PA_ERR_INTERNAL, "starting the client's loop");
    }

    // Declared after `connection`, so that a throw below releases the lock before the destructor
    // runs, which must stop the loop without it.
    Lock lock(*connection);
    if (limit) {
        const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(*limit).count();
        // The timer takes an absolute time on the library's clock: a limit of 1500 ms becomes now
        // plus 1,500,000 µs.
        connection->m_limit = pa_context_rttime_new(connection->context(),
                                                    pa_rtclock_now()
                                                        + static_cast<pa_usec_t>(usec),
                                                    &PulseConnection::cut,
                                                    connection.get());
    }
    if (pa_context_connect(connection->context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        throw PulseError(connection->lastError(), "connecting to the sound server");
    }
    // The library gives up by itself when the server does not answer.
    while (true) {
        const pa_context_state_t state = pa_context_get_state(connection->context());
        if (state == PA_CONTEXT_READY) {
            return connection;
        }
        // A terminated context is not good either, so a limit that passes while connecting ends
        // here, after cut() has disconnected.
        if (!PA_CONTEXT_IS_GOOD(state)) {
            throw PulseError(connection->lastError(), "connecting to the sound server");
        }
        connection->wait();
    }
}

void PulseConnection::cut(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto &connection = *static_cast<PulseConnection *>(self);
    // This also cancels the operations still running, so await() returns false. The timer is not
    // freed here: m_limit owns it until endLimit() or the destructor.
    pa_context_disconnect(connection.context());
    pa_threaded_mainloop_signal(connection.loop(), 0);
}

PulseConnection::~PulseConnection()
{
    if (m_context) {
        Lock lock(*this);
        if (m_limit) {
            pa_threaded_mainloop_get_api(loop())->time_free(m_limit);
        }
        pa_context_set_state_callback(context(), nullptr, nullptr);
        pa_context_disconnect(context());
    }
    if (m_loop) {
        // Waits for the loop's thread to end. That thread needs the lock to finish, hence the
        // inner scope above.
        pa_threaded_mainloop_stop(loop());
    }
    m_context.reset(); // only now that no thread serves it
}

void PulseConnection::endLimit()
{
    if (m_limit) {
        pa_threaded_mainloop_get_api(loop())->time_free(m_limit);
        m_limit = nullptr;
    }
}

TapStatus PulseConnection::lastError() const
{
    const int error = pa_context_errno(context());
    // A failure without a recorded cause still must not read as success.
    return error != PA_OK ? error : PA_ERR_UNKNOWN;
}

bool PulseConnection::await(pa_operation *started)
{
    const PulseOperationPtr operation(started);
    if (!operation) {
        return false;
    }
    // The lock, held since the request was sent, keeps the answer from being handled before this
    // callback is set.
    pa_operation_set_state_callback(operation.get(), &wake<pa_operation>, loop());
    while (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
        wait();
    }
    return pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

void PulseConnection::wait()
{
    // Gives up the lock while asleep and holds it again on return, so anything read before may
    // have changed.
    pa_threaded_mainloop_wait(loop());
}
