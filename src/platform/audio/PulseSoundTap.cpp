/*
 * Records what the computer plays by reading a sink's monitor through libpulse. Control runs from
 * makeTap() to makeDevice(), listen() and start(); sound comes back on the loop's thread, where
 * onReadable() copies a fragment and calls the period handler. Tap, device and reader share one
 * connection, kept alive until the last of them is dropped, and hold its lock around their stream
 * calls. The reader uses the very stream that its device made, so the two work as a pair.
 */
#include "PulseSoundTap.h"

#include <cstring>
#include <vector>

#include "AudioLog.h"
#include "PulseConnection.h"
#include "PulseRedirect.h"
#include "PulseRequests.h"
#include "PulseTapWatch.h"

namespace {

constexpr std::uint32_t tapChannels = 2;
// Sets the fragment size asked for in start(): at 48,000 Hz, 10 ms of stereo float is 480 frames
// of 8 bytes, 3,840 bytes.
constexpr pa_usec_t periodUsec = 10'000;

class PulseReader final : public TapReader
{
public:
    PulseReader(std::shared_ptr<PulseConnection> connection,
                pa_stream *stream,
                std::string source,
                TapPeriodHandler onPeriod)
        : m_connection(std::move(connection))
        , m_source(std::move(source))
        , m_onPeriod(std::move(onPeriod))
    {
        PulseConnection::Lock lock(*m_connection);
        // A reference of its own, beside the device's, so that the stream lasts until both have
        // let go.
        m_stream.reset(pa_stream_ref(stream));
        pa_stream_set_read_callback(m_stream.get(), &onReadable, this);
    }

    // Under the lock no period is being handed on, and after it none will be.
    ~PulseReader() override
    {
        PulseConnection::Lock lock(*m_connection);
        pa_stream_set_read_callback(m_stream.get(), nullptr, nullptr);
        const pa_stream_state_t state = pa_stream_get_state(m_stream.get());
        if (state == PA_STREAM_CREATING || state == PA_STREAM_READY) {
            pa_stream_disconnect(m_stream.get());
        }
        // Released in the body because members are destroyed only after the lock is given up.
        m_stream.reset();
    }

    TapStatus start() override
    {
        PulseConnection::Lock lock(*m_connection);
        // All bits set leaves a field to the server; only the last one, the fragment size for
        // recording, is chosen here.
        const std::uint32_t unset = static_cast<std::uint32_t>(-1);
        const pa_buffer_attr attributes{
            unset,
            unset,
            unset,
            unset,
            static_cast<std::uint32_t>(
                pa_usec_to_bytes(periodUsec, pa_stream_get_sample_spec(m_stream.get())))};
        // Never moved: should the monitor go away, reading ends instead of going on from
        // whatever the server would pick next, a microphone perhaps.
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(m_stream.get(), m_source.c_str(), &attributes, flags) < 0) {
            return m_connection->lastError();
        }
        // The call above only begins connecting. A wake may come for another reason, so the state
        // is read anew after every wait; the state callback set in makeDevice() does the waking.
        while (true) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream.get());
            if (state == PA_STREAM_READY) {
                return 0;
            }
            // Failed, ended or unconnected: no wake would make the stream ready any more, so it
            // must not wait on.
            if (!PA_STREAM_IS_GOOD(state)) {
                return m_connection->lastError();
            }
            m_connection->wait();
        }
    }

private:
    // On the loop's thread: hands on each fragment as one interleaved period; holes are skipped.
    static void onReadable(pa_stream *stream, std::size_t, void *self)
    {
        auto &reader = *static_cast<PulseReader *>(self);
        while (pa_stream_readable_size(stream) > 0) {
            const void *data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            // Null data with a length is a hole: it has no sound to hand on but must still be
            // dropped below, or the loop would meet it again.
            if (data) {
                // A copy: the fragment's memory need not be aligned for floats.
                reader.m_period.resize(bytes / sizeof(float));
                std::memcpy(reader.m_period.data(), data, reader.m_period.size() * sizeof(float));
                const std::span<const float> buffer(reader.m_period);
                // The spans point into m_period, which the next fragment overwrites, so they hold
                // only until the handler returns.
                reader.m_onPeriod(TapBuffers(&buffer, 1));
            }
            pa_stream_drop(stream);
        }
    }

    std::shared_ptr<PulseConnection> m_connection;
    PulseStreamPtr m_stream;
    std::string m_source;
    TapPeriodHandler m_onPeriod;
    std::vector<float> m_period; // reused, so that a period allocates nothing here
};

class PulseDevice final : public TapDevice
{
public:
    PulseDevice(std::shared_ptr<PulseConnection> connection,
                PulseStreamPtr stream,
                std::string source)
        : m_connection(std::move(connection))
        , m_stream(std::move(stream))
        , m_source(std::move(source))
    {}

    ~PulseDevice() override
    {
        PulseConnection::Lock lock(*m_connection);
        // This callback wakes the wait in start(), so the device has to stay until its reader has
        // started.
        pa_stream_set_state_callback(m_stream.get(), nullptr, nullptr);
        m_stream.reset();
    }

    // Connects nothing yet; that is left to start(). The stream has room for one read callback, so
    // a second reader would take the first one's place: one reader per device.
    TapMade<TapReader> listen(TapPeriodHandler onPeriod) override
    {
        return {0,
                std::make_unique<PulseReader>(m_connection,
                                              m_stream.get(),
                                              m_source,
                                              std::move(onPeriod))};
    }

private:
    std::shared_ptr<PulseConnection> m_connection;
    PulseStreamPtr m_stream;
    std::string m_source;
};

class PulseTap final : public Tap
{
public:
    explicit PulseTap(std::shared_ptr<PulseConnection> connection)
        : m_connection(std::move(connection))
    {}

    ~PulseTap() override
    {
        PulseConnection::Lock lock(*m_connection);
        m_redirect.reset();
    }

    // Throws PulseError; the destructor undoes what was done by then.
    void open(const std::string &name, TapMuting muting)
    {
        PulseConnection::Lock lock(*m_connection);
        PulseRedirect::removeLeftover(*m_connection);
        const auto real = pulse::sinkNamed(*m_connection, pulse::defaultSinkName(*m_connection));
        if (!real) {
            throw PulseError(PA_ERR_NOENTITY, "finding the default sink");
        }
        const PulseSink *tapped = &*real;
        if (muting == TapMuting::mutedWhenTapped) {
            // Kept in the member before begin() runs: if that throws, the destructor still finds
            // the redirect and drops it.
            m_redirect = std::make_unique<PulseRedirect>(*m_connection);
            m_redirect->begin(*real, name);
            tapped = &m_redirect->sink();
        }
        m_source = tapped->monitorName;
        m_rate = tapped->rate;
    }

    // Whatever the sink holds, the server hands it on as stereo float at the sink's rate.
    TapStatus readFormat(TapFormat &format) override
    {
        // Two channels of 4 bytes make 8 bytes per frame, and a packet is one frame. Leaving out
        // isNonInterleaved says that both channels share a buffer.
        constexpr std::uint32_t bytesPerFrame = tapChannels * sizeof(float);
        format = {static_cast<double>(m_rate),
                  TapFormat::linearPcm,
                  TapFormat::isFloat | TapFormat::isPacked,
                  bytesPerFrame,
                  1,
                  bytesPerFrame,
                  tapChannels,
                  32};
        return 0;
    }

    TapMade<TapDevice> makeDevice(const std::string &name) override
    {
        PulseConnection::Lock lock(*m_connection);
        // The same rate, channels and sample type that readFormat() reports; the two must change
        // together.
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, m_rate, tapChannels};
        pa_channel_map stereo;
        pa_channel_map_init_stereo(&stereo);
        PulseStreamPtr stream(pa_stream_new(m_connection->context(), name.c_str(), &spec, &stereo));
        if (!stream) {
            return {m_connection->lastError(), nullptr};
        }
        pa_stream_set_state_callback(stream.get(),
                                     &PulseConnection::wake<pa_stream>,
                                     m_connection->loop());
        return {0, std::make_unique<PulseDevice>(m_connection, std::move(stream), m_source)};
    }

private:
    std::shared_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseRedirect> m_redirect;
    std::string m_source; // the monitor that the tap records
    std::uint32_t m_rate = 0;
};

} // namespace

TapMade<Tap> PulseSoundTap::makeTap(const std::string &name, TapMuting muting)
{
    try {
        // Both connecting and opening may throw. By the time the handler below runs, unwinding has
        // destroyed the tap, if there was one, and with it any redirect.
        auto tap = std::make_unique<PulseTap>(PulseConnection::connect(name));
        tap->open(name, muting);
        return {0, std::move(tap)};
    } catch (const PulseError &error) {
        qCWarning(lcAudio, "the tap could not be made: %s", error.what());
        return {error.status(), nullptr};
    }
}

std::unique_ptr<TapWatch> PulseSoundTap::watchTapPossible(TapPossibleHandler onAnswer) const
{
    return std::make_unique<PulseTapWatch>(std::move(onAnswer));
}
