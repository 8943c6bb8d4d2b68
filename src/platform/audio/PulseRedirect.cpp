/*
 * Redirects playback to a null sink and later undoes it. begin() loads the sink, subscribes to
 * stream events, makes the sink the default and moves the streams already playing, noting where
 * each came from. Streams that start later pass through onEvent() and onNewPlayback() on the
 * loop's thread. The destructor undoes the steps that the members record as done, so it also
 * serves a begin() that threw half way. removeLeftover() works without an object, from what the
 * server still knows.
 */
#include "PulseRedirect.h"

#include <algorithm>

#include "AudioLog.h"
#include "PulseConnection.h"

namespace {

// Module arguments are quoted text: a name with quotes or backslashes in it is left out.
bool quotable(const std::string &text)
{
    return text.find_first_of("'\"\\") == std::string::npos;
}

// Our null sink: stereo float at the real sink's rate, so that nothing is converted twice, shown
// under our name, and marked with the sink it takes over from for a clean-up after a crash.
std::string sinkArguments(const PulseSink &real, const std::string &description)
{
    std::string properties;
    if (quotable(description)) {
        properties += "device.description=\"" + description + "\"";
    }
    // Without this mark, removeLeftover() has to fall back to the first other sink.
    if (quotable(real.name)) {
        properties += std::string(properties.empty() ? "" : " ") + pulse::previousSinkProperty
            + "=\"" + real.name + "\"";
    }
    // The list stands in single quotes and its values in double quotes, which is why quotable()
    // turns down both. A sink "out" at 48000 Hz with the description "Tap" gives rate=48000 and
    // sink_properties='device.description="Tap" pendrowel.previous_sink="out"'.
    return std::string("sink_name=") + PulseRedirect::sinkName + " format=float32le rate="
        + std::to_string(real.rate) + " channels=2 channel_map=front-left,front-right"
        + " sink_properties='" + properties + "'";
}

void logFailure(const char *what, const PulseError &error)
{
    qCWarning(lcAudio, "%s: %s", what, error.what());
}

} // namespace

PulseRedirect::PulseRedirect(PulseConnection &connection)
    : m_connection(connection)
{}

PulseRedirect::~PulseRedirect()
{
    // Comes first, so that no callback sends a stream to our sink or changes m_origins while the
    // steps below wait with the lock given up.
    stopFollowing();
    // The default first, so that a stream starting meanwhile already plays where it should.
    if (m_defaultTaken) {
        // A default that someone else chose meanwhile is kept. Errors are caught step by step,
        // because a destructor must not throw and the later steps still have to run.
        try {
            if (pulse::defaultSinkName(m_connection) == sinkName) {
                pulse::setDefaultSink(m_connection, m_previousDefault);
            }
        } catch (const PulseError &error) {
            logFailure("the previous default sink could not be restored", error);
        }
    }
    if (m_sink) {
        putStreamsBack();
    }
    if (m_module) {
        try {
            pulse::unloadModule(m_connection, *m_module);
        } catch (const PulseError &error) {
            logFailure("our null sink could not be removed", error);
        }
    }
}

void PulseRedirect::begin(const PulseSink &real, const std::string &description)
{
    m_previousDefault = real.name;
    m_module =
        pulse::loadModule(m_connection, "module-null-sink", sinkArguments(real, description));
    // Loading returns the module's index, but moves and comparisons need the sink's, so it is
    // looked up by name. The callbacks read m_sink as well, so it has to be set before they are.
    m_sink = pulse::sinkNamed(m_connection, sinkName);
    if (!m_sink) {
        throw PulseError(PA_ERR_NOENTITY, "finding our null sink");
    }
    // New streams are followed before the others move, so that none slips through.
    pa_context_set_subscribe_callback(m_connection.context(), &onEvent, this);
    // Set before the request, so that stopFollowing() removes the callback even when the request
    // throws.
    m_following = true;
    pulse::followPlaybacks(m_connection, true);
    pulse::setDefaultSink(m_connection, sinkName);
    m_defaultTaken = true;
    for (const PulsePlayback &playback : pulse::playbacks(m_connection)) {
        // It started after the default changed, or onNewPlayback() has already moved it.
        if (playback.sink == m_sink->index) {
            continue;
        }
        // Noted before the move, which gives up the lock while it waits: if the stream ends
        // meanwhile, its removal event finds the entry and drops it.
        m_origins[playback.index] = playback.sink;
        try {
            pulse::movePlayback(m_connection, playback.index, m_sink->index);
        } catch (const PulseError &error) {
            // A stream that refuses to move (it asked not to) stays audible; the rest is muted.
            m_origins.erase(playback.index);
            logFailure("a stream could not be moved to our null sink", error);
        }
    }
}

void PulseRedirect::removeLeftover(PulseConnection &connection)
{
    const std::vector<PulseSink> all = pulse::sinks(connection);
    const auto leftover = std::ranges::find(all, std::string(sinkName), &PulseSink::name);
    if (leftover == all.end()) {
        return;
    }
    qCInfo(lcAudio, "removing the null sink that an earlier run left behind");
    auto target = std::ranges::find(all, leftover->previousSink, &PulseSink::name);
    // An empty mark is not looked up, since toSink() also gives an empty name to a sink that has
    // none.
    if (leftover->previousSink.empty() || target == all.end()) {
        target =
            std::ranges::find_if(all, [](const PulseSink &sink) { return sink.name != sinkName; });
    }
    // With no other sink there is nowhere to move the streams, and the module is just unloaded.
    if (target != all.end()) {
        for (const PulsePlayback &playback : pulse::playbacks(connection)) {
            if (playback.sink != leftover->index) {
                continue;
            }
            try {
                pulse::movePlayback(connection, playback.index, target->index);
            } catch (const PulseError &error) {
                logFailure("a stream could not be moved back", error);
            }
        }
        if (pulse::defaultSinkName(connection) == sinkName) {
            pulse::setDefaultSink(connection, target->name);
        }
    }
    pulse::unloadModule(connection, leftover->ownerModule);
}

void PulseRedirect::onEvent(pa_context *context,
                            pa_subscription_event_type_t event,
                            std::uint32_t index,
                            void *self)
{
    auto &redirect = *static_cast<PulseRedirect *>(self);
    // The event packs two values: 0x22 has facility 2, a sink input, in its low bits and type
    // 0x20, a removal, above them.
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        return;
    }
    switch (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
    case PA_SUBSCRIPTION_EVENT_NEW:
        // Answered lookups are dropped here, so that the list does not grow with every stream that
        // ever started.
        std::erase_if(redirect.m_lookups, [](const PulseOperationPtr &lookup) {
            return pa_operation_get_state(lookup.get()) != PA_OPERATION_RUNNING;
        });
        // The event carries an index and no more, so the sink the stream plays on has to be asked
        // for.
        if (pa_operation *lookup =
                pa_context_get_sink_input_info(context, index, &onNewPlayback, self)) {
            redirect.m_lookups.emplace_back(lookup);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_REMOVE:
        redirect.m_origins.erase(index);
        break;
    // Changes are ignored, so a stream that the user moves to another sink is not pulled back.
    default:
        break;
    }
}

// On the loop's thread, which must not wait: the move is sent and left to the server.
void PulseRedirect::onNewPlayback(pa_context *context,
                                  const pa_sink_input_info *info,
                                  int end,
                                  void *self)
{
    auto &redirect = *static_cast<PulseRedirect *>(self);
    // The library calls once more with `end` set after the stream's own call. A stream already on
    // our sink gets no origin, so it goes to the previous default later.
    if (end || !info || info->sink == redirect.m_sink->index) {
        return;
    }
    redirect.m_origins[info->index] = info->sink;
    // Releasing this handle at the end of the scope does not cancel the move.
    const PulseOperationPtr move(pa_context_move_sink_input_by_index(context,
                                                                     info->index,
                                                                     redirect.m_sink->index,
                                                                     nullptr,
                                                                     nullptr));
}

void PulseRedirect::stopFollowing()
{
    if (!m_following) {
        return;
    }
    m_following = false;
    pa_context_set_subscribe_callback(m_connection.context(), nullptr, nullptr);
    // The lookups carry a pointer to this object, and an answer after its end would use freed
    // memory. Cancelling them drops their callbacks.
    for (const PulseOperationPtr &lookup : m_lookups) {
        if (pa_operation_get_state(lookup.get()) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(lookup.get());
        }
    }
    m_lookups.clear();
    try {
        pulse::followPlaybacks(m_connection, false);
    } catch (const PulseError &error) {
        logFailure("the streams could not be left alone", error);
    }
}

void PulseRedirect::putStreamsBack()
{
    std::vector<PulseSink> all;
    std::vector<PulsePlayback> playing;
    try {
        all = pulse::sinks(m_connection);
        playing = pulse::playbacks(m_connection);
    } catch (const PulseError &error) {
        logFailure("the streams on our null sink could not be found", error);
        return;
    }
    // The previous default is known by name, the origins by index.
    const auto previous = std::ranges::find(all, m_previousDefault, &PulseSink::name);
    for (const PulsePlayback &playback : playing) {
        // A stream on another sink is not ours to move, even if m_origins still has an entry for
        // it.
        if (playback.sink != m_sink->index) {
            continue;
        }
        const auto origin = m_origins.find(playback.index);
        // A stream that came from sink 3 returns there while sink 3 is still listed; if it is
        // gone, `target` is the end and the previous default is tried next.
        auto target = origin == m_origins.end()
            ? all.end()
            : std::ranges::find(all, origin->second, &PulseSink::index);
        if (target == all.end()) {
            target = previous; // it started while we were tapping, or its sink went away
        }
        if (target == all.end()) {
            continue; // the server finds it a place when our sink goes
        }
        try {
            pulse::movePlayback(m_connection, playback.index, target->index);
        } catch (const PulseError &error) {
            logFailure("a stream could not be moved back", error);
        }
    }
}
