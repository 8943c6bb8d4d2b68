#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PulseHandles.h"
#include "PulseRequests.h"
#include "PulseSoundTap.h"

class PulseConnection;

// Mutes this computer while it is tapped. Muting the real sink would silence its monitor too, so
// instead a null sink of ours becomes the default and every stream plays on it, those that start
// later too; the tap then reads our sink's monitor. Everything the loop touches here is guarded
// by the connection's lock, which every member function needs.
class PulseRedirect
{
public:
    static constexpr const char *sinkName = PulseSoundTap::mutingSinkName;

    explicit PulseRedirect(PulseConnection &connection);
    // Puts every stream back on the sink it came from (or the previous default), restores the
    // default and unloads our sink. Needs the lock.
    ~PulseRedirect();

    PulseRedirect(const PulseRedirect &) = delete;
    PulseRedirect &operator=(const PulseRedirect &) = delete;

    // Throws PulseError; what was done by then is undone by the destructor.
    void begin(const PulseSink &real, const std::string &description);

    const PulseSink &sink() const { return *m_sink; }

    // A run that ended without stopping (a crash) leaves our sink loaded with the streams on it:
    // they go back to the sink it took over from, and the sink goes. Throws PulseError.
    static void removeLeftover(PulseConnection &connection);

private:
    static void
    onEvent(pa_context *, pa_subscription_event_type_t event, std::uint32_t index, void *self);
    static void onNewPlayback(pa_context *, const pa_sink_input_info *info, int end, void *self);
    void capture(std::uint32_t playback, std::uint32_t sink);
    void stopFollowing();
    void putStreamsBack();

    PulseConnection &m_connection;
    std::string m_previousDefault;
    std::optional<std::uint32_t> m_module;
    std::optional<PulseSink> m_sink;
    bool m_following = false;
    bool m_defaultTaken = false;
    std::map<std::uint32_t, std::uint32_t> m_origins; // playback → the sink it played on
    std::vector<PulseOperationPtr> m_lookups; // of new streams; cancelled when we go
};
