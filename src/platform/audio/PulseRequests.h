#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PulseConnection;

// What the tap needs to know of a sink.
struct PulseSink
{
    std::uint32_t index = 0;
    std::string name;
    std::string monitorName;
    std::uint32_t rate = 0;
    std::uint32_t ownerModule = 0;
    std::string previousSink; // set on our own null sink: the default it took over from
};

// A stream that plays (a sink input) and the sink it plays on.
struct PulsePlayback
{
    std::uint32_t index = 0;
    std::uint32_t sink = 0;
};

// Requests to the server, each waited for. All need the connection's lock and throw PulseError.
namespace pulse {

inline constexpr const char *previousSinkProperty = "pendrowel.previous_sink";

std::string defaultSinkName(PulseConnection &connection);
std::vector<PulseSink> sinks(PulseConnection &connection);
std::optional<PulseSink> sinkNamed(PulseConnection &connection, const std::string &name);
std::vector<PulsePlayback> playbacks(PulseConnection &connection);
std::uint32_t
loadModule(PulseConnection &connection, const std::string &name, const std::string &arguments);
void unloadModule(PulseConnection &connection, std::uint32_t module);
void setDefaultSink(PulseConnection &connection, const std::string &name);
void movePlayback(PulseConnection &connection, std::uint32_t playback, std::uint32_t sink);
// Whether the context's subscribe callback hears of streams that start and end.
void followPlaybacks(PulseConnection &connection, bool follow);

} // namespace pulse
