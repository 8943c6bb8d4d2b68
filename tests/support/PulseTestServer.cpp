/*
 * Plays tones, records levels and asks about sinks over one shared PulseConnection whose callbacks
 * run on its loop's thread. The calling thread takes the connection's lock, starts something and
 * waits; a callback stores its result and signals the loop, and the waiting thread then checks its
 * condition again. Tones feed themselves from a write callback, a level is gathered by a read
 * callback, and waiting for a move counts subscription events. Callbacks hold raw pointers to
 * their owners, so they are detached under the lock before those owners go.
 */
#include "PulseTestServer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <pulse/rtclock.h>

#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseRequests.h"

namespace {

constexpr std::uint32_t toneRate = 44100;
constexpr std::uint8_t streamChannels = 2;
constexpr pa_usec_t safetyTimeoutUsec = 20 * PA_USEC_PER_SEC; // a net: the wait is for an event

// Runs a request of the backend's, turning its failure into the test's kind.
template<class Request>
auto ask(PulseConnection &connection, Request request)
{
    // Held until the request has returned, so an object that lives inside the request is also
    // destroyed under the lock.
    PulseConnection::Lock lock(connection);
    try {
        return request();
    } catch (const PulseError &error) {
        throw std::runtime_error(error.what());
    }
}

// Waits until the stream is ready; the stream's state callback must wake the loop.
void awaitReady(PulseConnection &connection, pa_stream *stream, const char *what)
{
    // The state is read before each wait, so a stream that became ready earlier returns at once
    // and a wake for another reason only causes another look.
    while (true) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            return;
        }
        // Good means being created or ready. A stream that was never connected fails here, so
        // connecting has to come first.
        if (!PA_STREAM_IS_GOOD(state)) {
            throw std::runtime_error(std::string(what) + ": "
                                     + pa_strerror(connection.lastError()));
        }
        connection.wait();
    }
}

PulseStreamPtr makeStream(PulseConnection &connection, const char *name, std::uint32_t rate)
{
    // Native-endian floats in two channels make a frame of 8 bytes; both callbacks treat the
    // stream's bytes as such floats.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, streamChannels};
    PulseStreamPtr stream(pa_stream_new(connection.context(), name, &spec, nullptr));
    if (!stream) {
        throw std::runtime_error(std::string("making ") + name);
    }
    // Without this callback a change of state would not wake awaitReady, nor the recording loop in
    // level when its stream fails.
    pa_stream_set_state_callback(stream.get(),
                                 &PulseConnection::wake<pa_stream>,
                                 connection.loop());
    return stream;
}

// Writes the sine whenever the server asks for more, on the loop's thread.
class PlayingTone final : public PulseTestServer::Tone
{
public:
    PlayingTone(std::shared_ptr<PulseConnection> connection,
                double hertz,
                float amplitude,
                const std::string &sink)
        : m_connection(std::move(connection))
        , m_hertz(hertz)
        , m_amplitude(amplitude)
    {
        PulseConnection::Lock lock(*m_connection);
        m_stream = makeStream(*m_connection, "test tone", toneRate);
        // Set before connecting, so the server's first request for data already finds it.
        pa_stream_set_write_callback(m_stream.get(), &onWritable, this);
        if (pa_stream_connect_playback(m_stream.get(),
                                       sink.empty() ? nullptr : sink.c_str(),
                                       nullptr,
                                       PA_STREAM_NOFLAGS,
                                       nullptr,
                                       nullptr)
            < 0) {
            throw std::runtime_error("playing a tone");
        }
        // Waiting gives up the lock, so onWritable may already run before this constructor ends;
        // the members it reads are set by then.
        awaitReady(*m_connection, m_stream.get(), "playing a tone");
        // The server assigns the index during connection, so it is read only once the stream is
        // ready. The stored copy lets index() answer without the lock.
        m_index = pa_stream_get_index(m_stream.get());
    }

    ~PlayingTone() override
    {
        PulseConnection::Lock lock(*m_connection);
        // The callbacks are detached before disconnecting, since the write callback holds a
        // pointer to this object. The lock keeps the loop's thread out meanwhile.
        pa_stream_set_write_callback(m_stream.get(), nullptr, nullptr);
        pa_stream_set_state_callback(m_stream.get(), nullptr, nullptr);
        pa_stream_disconnect(m_stream.get());
        m_stream.reset();
    }

    std::uint32_t index() const override { return m_index; }

private:
    static void onWritable(pa_stream *stream, std::size_t bytes, void *self)
    {
        auto &tone = *static_cast<PlayingTone *>(self);
        // Rounded down to whole frames: 1004 bytes are 251 floats, of which 250 are written, or
        // 125 frames.
        std::vector<float> samples(bytes / sizeof(float) / streamChannels * streamChannels);
        for (std::size_t i = 0; i < samples.size(); i += streamChannels) {
            // The frame count carries on from one call to the next, so the sine has no jump
            // between blocks. At 441 Hz a period is 100 frames, and frame 25 is at the peak, equal
            // to the amplitude.
            const double t = static_cast<double>(tone.m_frame++) / toneRate;
            const auto value = tone.m_amplitude
                * static_cast<float>(std::sin(2 * std::numbers::pi * tone.m_hertz * t));
            std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(i), streamChannels, value);
        }
        // With no free callback given, the library copies the data, so the vector may go when this
        // returns.
        pa_stream_write(stream,
                        samples.data(),
                        samples.size() * sizeof(float),
                        nullptr,
                        0,
                        PA_SEEK_RELATIVE);
    }

    std::shared_ptr<PulseConnection> m_connection;
    PulseStreamPtr m_stream;
    double m_hertz;
    float m_amplitude;
    std::uint64_t m_frame = 0; // the next one to write
    std::uint32_t m_index = 0;
};

// Collects what a record stream reads, on the loop's thread; holes count as silence.
struct Recording
{
    PulseConnection *connection;
    std::vector<float> samples;

    static void onReadable(pa_stream *stream, std::size_t, void *self)
    {
        auto &recording = *static_cast<Recording *>(self);
        const void *data = nullptr;
        std::size_t bytes = 0;
        // Several fragments may be waiting, so this reads until none is left. A peek that yields
        // zero bytes means an empty buffer, and nothing is dropped for it.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0
               && bytes > 0) {
            const std::size_t count = bytes / sizeof(float);
            const std::size_t at = recording.samples.size();
            // The new part starts as zeros. A hole has a length but no data, so it keeps its zeros
            // and the recording keeps its true duration.
            recording.samples.resize(at + count, 0.0f);
            if (data) {
                std::copy_n(static_cast<const float *>(data),
                            count,
                            recording.samples.begin() + static_cast<std::ptrdiff_t>(at));
            }
            // Moves the stream on to the next fragment; without it the next peek would return the
            // same one.
            pa_stream_drop(stream);
        }
        pa_threaded_mainloop_signal(recording.connection->loop(), 0);
    }
};

// Needs the lock.
std::string sinkOfPlayback(PulseConnection &connection, std::uint32_t playback)
{
    // The playback gives only its sink's index, so a second request finds the name. The sink can
    // vanish between the two, which ends in the last throw.
    const auto playing = pulse::playbacks(connection);
    const auto found = std::ranges::find(playing, playback, &PulsePlayback::index);
    if (found == playing.end()) {
        throw std::runtime_error("the tone is not playing");
    }
    for (const PulseSink &sink : pulse::sinks(connection)) {
        if (sink.index == found->sink) {
            return sink.name;
        }
    }
    throw std::runtime_error("the tone's sink is gone");
}

} // namespace

PulseTestServer::PulseTestServer()
{
    try {
        m_connection = PulseConnection::connect("pendrowel tests");
    } catch (const PulseError &error) {
        throw std::runtime_error(error.what());
    }
}

PulseTestServer::~PulseTestServer() = default;

std::unique_ptr<PulseTestServer::Tone>
PulseTestServer::play(double hertz, float amplitude, const std::string &sink)
{
    // The tone shares ownership of the connection, so it can outlive this server object.
    return std::make_unique<PlayingTone>(m_connection, hertz, amplitude, sink);
}

std::string PulseTestServer::defaultSink()
{
    return ask(*m_connection, [&] { return pulse::defaultSinkName(*m_connection); });
}

std::vector<std::string> PulseTestServer::sinkNames()
{
    std::vector<std::string> names;
    // ask returns the list by value, so the loop over it runs after the lock is released.
    for (const PulseSink &sink : ask(*m_connection, [&] { return pulse::sinks(*m_connection); })) {
        names.push_back(sink.name);
    }
    return names;
}

std::string PulseTestServer::sinkOf(const Tone &tone)
{
    return ask(*m_connection, [&] { return sinkOfPlayback(*m_connection, tone.index()); });
}

void PulseTestServer::awaitSinkOf(const Tone &tone, const std::string &sink)
{
    // Counted under the loop's lock, so that a change during a look is not missed.
    struct Changes
    {
        PulseConnection &connection;
        std::uint64_t count = 0;
        bool tooLong = false;
        pa_time_event *safety = nullptr;

        explicit Changes(PulseConnection &to)
            : connection(to)
        {
            // The callback is in place before following starts, so no early change goes uncounted.
            pa_context_set_subscribe_callback(connection.context(), &onChange, this);
            pulse::followPlaybacks(connection, true);
            safety = pa_context_rttime_new(connection.context(),
                                           pa_rtclock_now() + safetyTimeoutUsec,
                                           &onTooLong,
                                           this);
        }

        ~Changes()
        {
            if (safety) {
                pa_threaded_mainloop_get_api(connection.loop())->time_free(safety);
            }
            pa_context_set_subscribe_callback(connection.context(), nullptr, nullptr);
            // An exception leaving a destructor would end the program, so a failed request is
            // swallowed here.
            try {
                pulse::followPlaybacks(connection, false);
            } catch (const PulseError &) {
                // The connection is going; nothing is followed any more.
            }
        }

        static void onChange(pa_context *, pa_subscription_event_type_t, std::uint32_t, void *self)
        {
            auto &changes = *static_cast<Changes *>(self);
            ++changes.count;
            pa_threaded_mainloop_signal(changes.connection.loop(), 0);
        }

        static void
        onTooLong(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
        {
            auto &changes = *static_cast<Changes *>(self);
            changes.tooLong = true;
            pa_threaded_mainloop_signal(changes.connection.loop(), 0);
        }
    };

    // The changes are followed before the first look, so a move between looking and waiting is
    // noticed. The object lives inside the request, so its callbacks are removed under the lock.
    ask(*m_connection, [&] {
        Changes changes(*m_connection);
        while (true) {
            // Taken before looking, because the look itself waits for the server. If the count
            // goes from 3 to 4 meanwhile, the wait below is skipped and the sink is looked up
            // again.
            const std::uint64_t before = changes.count;
            if (sinkOfPlayback(*m_connection, tone.index()) == sink) {
                return;
            }
            // The loop can wake for other reasons, such as a stream's state, so only a new count
            // ends this wait.
            while (changes.count == before) {
                if (changes.tooLong) {
                    throw std::runtime_error("the tone did not move to " + sink);
                }
                m_connection->wait();
            }
        }
    });
}

double PulseTestServer::level(const std::string &source, std::chrono::milliseconds duration)
{
    constexpr std::uint32_t rate = 48000;
    // Counts single floats, not frames: 500 ms gives 500 * 48000 / 1000 * 2 = 48000 samples.
    // Multiplying first keeps durations that are not whole seconds exact.
    const auto wanted = static_cast<std::size_t>(duration.count()) * rate / 1000 * streamChannels;
    Recording recording{m_connection.get(), {}};
    PulseConnection::Lock lock(*m_connection);
    const PulseStreamPtr stream = makeStream(*m_connection, "test level", rate);
    pa_stream_set_read_callback(stream.get(), &Recording::onReadable, &recording);
    // The read callback points at the local recording, so once the stream is connected this runs
    // on success and on failure alike.
    const auto release = [&] {
        pa_stream_set_read_callback(stream.get(), nullptr, nullptr);
        pa_stream_set_state_callback(stream.get(), nullptr, nullptr);
        pa_stream_disconnect(stream.get());
    };
    if (pa_stream_connect_record(stream.get(), source.c_str(), nullptr, PA_STREAM_NOFLAGS) < 0) {
        throw std::runtime_error("recording " + source);
    }
    try {
        awaitReady(*m_connection, stream.get(), "recording");
        // The callback adds whole fragments, so there may be more samples than wanted; the sum
        // below ignores the surplus.
        while (recording.samples.size() < wanted) {
            if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get()))) {
                throw std::runtime_error("recording " + source + " stopped");
            }
            m_connection->wait();
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    double sum = 0;
    for (std::size_t i = 0; i < wanted; ++i) {
        // Scales floats from -1 to 1 to the 16-bit range. A steady sine of amplitude 0.5 comes out
        // near 0.5 * 32767 / sqrt(2), about 11585.
        const double value = recording.samples[i] * 32767.0;
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(wanted));
}
