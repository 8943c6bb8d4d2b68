#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PulseConnection;

// What a test does with the private sound server that tests/support/with-pulseaudio started:
// play tones into it as other programs would, and look at its sinks, streams and levels. Every
// call waits for the server's answer and throws std::runtime_error when it fails.
class PulseTestServer
{
public:
    // A sine in stereo float at 44.1 kHz, played until it is dropped.
    class Tone
    {
    public:
        virtual ~Tone() = default;

        // The server's index of the stream (its sink input).
        virtual std::uint32_t index() const = 0;
    };

    PulseTestServer();
    ~PulseTestServer();

    // Plays on `sink`, or on the default sink when it is empty; returns once it plays.
    std::unique_ptr<Tone> play(double hertz, float amplitude, const std::string &sink = {});

    std::string defaultSink();
    std::vector<std::string> sinkNames();
    // The name of the sink that the tone plays on now.
    std::string sinkOf(const Tone &tone);
    // Returns once the tone plays on `sink`, looking again whenever a stream changes.
    void awaitSinkOf(const Tone &tone, const std::string &sink);
    // The level of `duration` of sound recorded from `source` from now on, as the root mean
    // square on the 16-bit scale (0 to 32767).
    double level(const std::string &source, std::chrono::milliseconds duration);

private:
    std::shared_ptr<PulseConnection> m_connection;
};
