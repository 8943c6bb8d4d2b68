#include "PulseTapWatch.h"

#include <chrono>

#include <pthread.h>

#include "PulseConnection.h"
#include "PulseRequests.h"

namespace {

// A server that does not answer within this counts as none.
constexpr std::chrono::milliseconds answerLimit{500};

// What the loop's subscription callback and the stop request share with the watch's thread;
// guarded by the connection's lock.
struct Wake
{
    pa_threaded_mainloop *loop = nullptr;
    bool changed = false;
};

void onEvent(pa_context *, pa_subscription_event_type_t, std::uint32_t, void *wake)
{
    auto &state = *static_cast<Wake *>(wake);
    state.changed = true;
    pa_threaded_mainloop_signal(state.loop, 0);
}

// Needs the lock; throws PulseError.
bool tapPossible(PulseConnection &connection)
{
    const auto sink = pulse::sinkNamed(connection, pulse::defaultSinkName(connection));
    return sink && !sink->monitorName.empty();
}

} // namespace

PulseTapWatch::PulseTapWatch(TapPossibleHandler onAnswer)
    : m_onAnswer(std::move(onAnswer))
    , m_thread([this](const std::stop_token &stop) {
        pthread_setname_np(pthread_self(), "pa-watch");
        follow(stop);
    })
{}

PulseTapWatch::~PulseTapWatch() = default;

void PulseTapWatch::follow(const std::stop_token &stop)
{
    std::shared_ptr<PulseConnection> connection;
    try {
        connection = PulseConnection::connect("Pendrowel Display check", answerLimit);
    } catch (const PulseError &) {
        m_onAnswer(false);
        return;
    }
    Wake wake{.loop = connection->loop()};
    // Made before the lock is taken: a stop that came already runs this at once, here.
    const std::stop_callback wakeOnStop(stop, [&] {
        PulseConnection::Lock lock(*connection);
        pa_threaded_mainloop_signal(wake.loop, 0);
    });
    PulseConnection::Lock lock(*connection);
    try {
        connection->endLimit();
        pa_context_set_subscribe_callback(connection->context(), &onEvent, &wake);
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK
                                                              | PA_SUBSCRIPTION_MASK_SERVER);
        if (!connection->await(
                pa_context_subscribe(connection->context(), mask, nullptr, nullptr))) {
            throw PulseError(connection->lastError(), "following the sinks");
        }
        while (!stop.stop_requested()) {
            wake.changed = false;
            m_onAnswer(tapPossible(*connection));
            while (!wake.changed && !stop.stop_requested()) {
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(connection->context()))) {
                    throw PulseError(connection->lastError(), "following the sinks");
                }
                connection->wait();
            }
        }
    } catch (const PulseError &) {
        m_onAnswer(false);
    }
    pa_context_set_subscribe_callback(connection->context(), nullptr, nullptr);
}
