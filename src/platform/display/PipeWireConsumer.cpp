/*
 * Receives a compositor's pictures over PipeWire and hands them out as GStreamer samples.
 * `connect` builds the loop, context, core and stream and waits until pictures may flow; then the
 * `process` callback passes the newest buffer to `take`, which copies it into `m_fresh`. `pull`
 * moves that out and leaves a reference in `m_last`, from which `newest` can serve it again. A
 * failing or disconnected stream reaches the pullers through `end`. `m_mutex` guards what
 * PipeWire's threads and the pullers share, and `m_arrived` wakes a waiting puller.
 */
#include "PipeWireConsumer.h"

#include <cstring>
#include <utility>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include "DisplayLog.h"
#include "core/LogText.h"

namespace {

// The reason given when PipeWire reports an error without text, or when the stream is merely
// disconnected.
constexpr const char *streamEnded = "the display's picture stream ended";
// The compositor streams within some 100 ms of the link, or refuses it within some 10 ms; this
// only keeps a stuck compositor from hanging us.
constexpr auto connectWait = std::chrono::seconds(5);
constexpr int bytesPerPixel = 4; // BGRx

// The format we ask for: BGRx at one size, in memory we can read (no modifiers, so no DMA-BUF).
const spa_pod *enumFormat(spa_pod_builder &builder, PixelSize size)
{
    const spa_rectangle rectangle{static_cast<std::uint32_t>(size.width),
                                  static_cast<std::uint32_t>(size.height)};
    // The pod lies in the builder's storage, so the pointer is good only while the caller's array
    // lives. The size is one fixed rectangle, not a range, so no other size can be agreed.
    return static_cast<const spa_pod *>(
        spa_pod_builder_add_object(&builder,
                                   SPA_TYPE_OBJECT_Format,
                                   SPA_PARAM_EnumFormat,
                                   SPA_FORMAT_mediaType,
                                   SPA_POD_Id(SPA_MEDIA_TYPE_video),
                                   SPA_FORMAT_mediaSubtype,
                                   SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                                   SPA_FORMAT_VIDEO_format,
                                   SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
                                   SPA_FORMAT_VIDEO_size,
                                   SPA_POD_Rectangle(&rectangle)));
}

// Asks for 8 buffers, accepting 2 to 16, with one block each, as `take` reads only the first. The
// memory types are a bit mask, and both can be read by the CPU.
const spa_pod *buffersParameter(spa_pod_builder &builder)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder,
        SPA_TYPE_OBJECT_ParamBuffers,
        SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(8, 2, 16),
        SPA_PARAM_BUFFERS_blocks,
        SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
}

} // namespace

// Our own loop thread, context, core and stream. The stream calls `process` on PipeWire's data
// thread (RT_PROCESS): then no call of it waits in the loop thread's queue for a stream that is
// gone, as GStreamer's PipeWire source lets happen when its pipeline stops while a picture comes
// (PipeWire 0.3.65 frees the stream and runs the queued call on it).
struct PipeWireConsumer::Connection
{
    // Null before `connect` makes it and again after `close`, which takes it as the sign that
    // nothing is left to do.
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    spa_hook listener{};

    ~Connection() { close(); }

    // Undoes `connect` in reverse and tests each pointer, so it also clears up after a connection
    // that got only part of the way. The destructor calls it again after an explicit close, and
    // then it returns at once.
    void close()
    {
        if (!loop) {
            return;
        }
        pw_thread_loop_lock(loop);
        if (stream) {
            // Takes the stream off the data thread first, waiting for a `process` that runs;
            // the listener stays until then, as `process` may be reading its list.
            pw_stream_destroy(stream);
            stream = nullptr;
        }
        if (core) {
            pw_core_disconnect(std::exchange(core, nullptr));
        }
        // Released before the stop, which waits for the loop thread to finish; that thread needs
        // the lock to get out of its loop.
        pw_thread_loop_unlock(loop);
        pw_thread_loop_stop(loop);
        if (context) {
            pw_context_destroy(std::exchange(context, nullptr));
        }
        // Last, because the context was made on this loop and still uses it while being destroyed.
        pw_thread_loop_destroy(std::exchange(loop, nullptr));
    }
};

Refusable<std::unique_ptr<PipeWireConsumer>> PipeWireConsumer::start(std::uint32_t node,
                                                                     PixelSize size)
{
    std::unique_ptr<PipeWireConsumer> consumer(new PipeWireConsumer(size));
    // On a refusal the consumer is destroyed on return, and its destructor closes whatever part of
    // the connection was made.
    if (const Refusable<> connected = consumer->connect(node); !connected) {
        return Refusal(connected.reason());
    }
    return consumer;
}

// The caps are made once and shared by each sample, as the size never changes during the
// consumer's life.
PipeWireConsumer::PipeWireConsumer(PixelSize size)
    : m_size(size)
    , m_caps(gst_caps_new_simple("video/x-raw",
                                 "format",
                                 G_TYPE_STRING,
                                 "BGRx",
                                 "width",
                                 G_TYPE_INT,
                                 size.width,
                                 "height",
                                 G_TYPE_INT,
                                 size.height,
                                 nullptr))
{}

PipeWireConsumer::~PipeWireConsumer()
{
    // Before the members its callbacks use, while they can still reach it.
    if (m_connection) {
        // Closed, not reset: a state change during the teardown still goes through `m_connection`,
        // which a reset would already have nulled. Left to the implicit destruction, `m_mutex` and
        // the samples would go first, as they are declared after it.
        m_connection->close();
    }
}

Refusable<> PipeWireConsumer::connect(std::uint32_t node)
{
    // Once per process, however many consumers are started and from whichever threads.
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        pw_init(nullptr, nullptr);
        if (!gst_is_initialized()) {
            gst_init(nullptr, nullptr);
        }
    });

    // Static because the listener keeps a pointer to the table, not a copy; it must outlive every
    // stream.
    static const pw_stream_events events = [] {
        pw_stream_events table{};
        table.version = PW_VERSION_STREAM_EVENTS;
        table.state_changed =
            [](void *data, pw_stream_state, pw_stream_state state, const char *error) {
                auto *self = static_cast<PipeWireConsumer *>(data);
                if (state == PW_STREAM_STATE_ERROR) {
                    self->end(error ? oneLine(error) : streamEnded);
                } else if (state == PW_STREAM_STATE_UNCONNECTED) {
                    self->end(streamEnded);
                }
                // Wakes the wait in `connect`, which then reads the state again.
                pw_thread_loop_signal(self->m_connection->loop, false);
            };
        table.param_changed = [](void *data, std::uint32_t id, const spa_pod *parameter) {
            auto *self = static_cast<PipeWireConsumer *>(data);
            // Other parameters do not concern us, and a null format means the agreed one was
            // withdrawn, so there are no buffers to describe.
            if (id != SPA_PARAM_Format || !parameter) {
                return;
            }
            std::uint8_t storage[512];
            spa_pod_builder builder{};
            spa_pod_builder_init(&builder, storage, sizeof storage);
            const spa_pod *parameters[] = {buffersParameter(builder)};
            pw_stream_update_params(self->m_connection->stream, parameters, 1);
        };
        table.process = [](void *data) {
            auto *self = static_cast<PipeWireConsumer *>(data);
            pw_stream *stream = self->m_connection->stream;
            // The newest only; each goes back to the compositor at once.
            pw_buffer *newest = nullptr;
            // With three buffers queued, the first two go back unread and only the third is
            // copied.
            while (pw_buffer *next = pw_stream_dequeue_buffer(stream)) {
                if (newest) {
                    pw_stream_queue_buffer(stream, newest);
                }
                newest = next;
            }
            if (newest) {
                // The copy must be finished before the buffer is queued again, as the compositor
                // may then write its next picture into it.
                self->take(*newest->buffer);
                pw_stream_queue_buffer(stream, newest);
            }
        };
        return table;
    }();

    m_connection = std::make_unique<Connection>();
    Connection &connection = *m_connection;
    connection.loop = pw_thread_loop_new("pipewire-consumer", nullptr);
    if (!connection.loop) {
        return Refusal("no PipeWire loop");
    }
    connection.context = pw_context_new(pw_thread_loop_get_loop(connection.loop), nullptr, 0);
    if (!connection.context || pw_thread_loop_start(connection.loop) < 0) {
        return Refusal("no PipeWire context");
    }
    // From here the loop thread runs, so calls on the core and stream need its lock. The context
    // was made before the thread started and needed none.
    pw_thread_loop_lock(connection.loop);
    connection.core = pw_context_connect(connection.context, nullptr, 0);
    if (connection.core) {
        connection.stream = pw_stream_new(connection.core,
                                          "pendrowel-display",
                                          pw_properties_new(PW_KEY_MEDIA_TYPE,
                                                            "Video",
                                                            PW_KEY_MEDIA_CATEGORY,
                                                            "Capture",
                                                            PW_KEY_MEDIA_ROLE,
                                                            "Screen",
                                                            nullptr));
    }
    if (!connection.stream) {
        pw_thread_loop_unlock(connection.loop);
        return Refusal("PipeWire does not answer");
    }
    // Added before the stream connects, so that no state change or format is missed.
    pw_stream_add_listener(connection.stream, &connection.listener, &events, this);
    std::uint8_t storage[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage, sizeof storage);
    const spa_pod *parameters[] = {enumFormat(builder, m_size)};
    // MAP_BUFFERS gives memfd buffers the address that `take` reads from. DONT_RECONNECT lets the
    // stream end when its node goes, instead of moving to another source.
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS
                                     | PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_DONT_RECONNECT);
    // Success here only means the request was made; whether the link comes about shows in the
    // stream's state.
    bool linked =
        pw_stream_connect(connection.stream, PW_DIRECTION_INPUT, node, flags, parameters, 1) >= 0;
    // Started once the compositor streams to us; refused when the stream fails first. A paused
    // link is not enough: the compositor stops the monitor of a stream it started, and one it
    // never started stays when we go, at its old size whatever the next consumer asks for.
    timespec deadline{};
    // The deadline is a point in time, so being woken for several state changes does not stretch
    // the wait beyond `connectWait`.
    pw_thread_loop_get_time(connection.loop,
                            &deadline,
                            std::chrono::nanoseconds(connectWait).count());
    // The lock is held between reading the state and waiting, so no change slips in between; the
    // wait itself releases it, letting the loop thread run the callbacks. A result other than 0 is
    // taken as the time having run out.
    for (;;) {
        const pw_stream_state state = pw_stream_get_state(connection.stream, nullptr);
        if (!linked || state == PW_STREAM_STATE_STREAMING) {
            break;
        }
        if (state == PW_STREAM_STATE_ERROR
            || pw_thread_loop_timed_wait_full(connection.loop, &deadline) != 0) {
            linked = false;
        }
    }
    pw_thread_loop_unlock(connection.loop);
    if (!linked) {
        // The loop thread still runs and may be in `end`, so the reason is read under the mutex.
        // After a mere timeout there is usually none, and the plain sentence stands.
        const std::lock_guard lock(m_mutex);
        std::string reason = "the display's picture stream did not start";
        if (m_ended) {
            reason += ": " + *m_ended;
        }
        return Refusal(reason);
    }
    return {};
}

// Copies one picture into memory of our own and makes it the fresh one, replacing a picture nobody
// pulled. Runs inside `process`, so the buffer is ours only until this returns. When a check or an
// allocation fails, the earlier picture stays.
void PipeWireConsumer::take(const spa_buffer &buffer)
{
    if (buffer.n_datas < 1 || !buffer.datas[0].data || !buffer.datas[0].chunk) {
        return;
    }
    const spa_data &data = buffer.datas[0];
    const spa_chunk &chunk = *data.chunk;
    const std::size_t row = std::size_t(m_size.width) * bytesPerPixel;
    // Rows may be padded; without a stride they are taken as tight. At 1920 by 1080 a row is 7680
    // bytes, and with a stride of 8192 the checks below ask for 8192 * 1079 + 7680 = 8846848
    // bytes: the last row needs no padding.
    const std::size_t stride = chunk.stride > 0 ? std::size_t(chunk.stride) : row;
    const std::size_t rows = std::size_t(m_size.height);
    // A buffer without a whole picture (a cursor-only or corrupted one) shows nothing new.
    if ((chunk.flags & SPA_CHUNK_FLAG_CORRUPTED) || stride < row
        || std::size_t(chunk.offset) + stride * (rows - 1) + row > data.maxsize
        || chunk.size < stride * (rows - 1) + row) {
        return;
    }
    const auto *source = static_cast<const std::uint8_t *>(data.data) + chunk.offset;
    GstBuffer *copy = gst_buffer_new_allocate(nullptr, row * rows, nullptr);
    GstMapInfo map;
    if (!copy || !gst_buffer_map(copy, &map, GST_MAP_WRITE)) {
        if (copy) {
            gst_buffer_unref(copy);
        }
        return;
    }
    // Row by row, because the copy drops the source's padding. GStreamer expects tight BGRx rows
    // when only the caps describe them.
    for (std::size_t y = 0; y < rows; ++y) {
        std::memcpy(map.data + y * row, source + y * stride, row);
    }
    gst_buffer_unmap(copy, &map);
    glib::GstSamplePtr sample(gst_sample_new(copy, m_caps.get(), nullptr, nullptr));
    // The sample holds a reference of its own, so ours is given up here.
    gst_buffer_unref(copy);
    {
        const std::lock_guard lock(m_mutex);
        m_fresh = std::move(sample);
    }
    // Outside the lock, so a woken puller does not at once block on it.
    m_arrived.notify_all();
}

// Keeps the first reason only: an error is often followed by a disconnect, whose general text
// would otherwise hide the cause.
void PipeWireConsumer::end(std::string reason)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_ended) {
            return;
        }
        m_ended = std::move(reason);
    }
    m_arrived.notify_all();
}

PipeWireConsumer::Pulled PipeWireConsumer::pull(std::chrono::nanoseconds timeout)
{
    Pulled pulled;
    std::unique_lock lock(m_mutex);
    // Testing both under the lock catches a picture or an end that came before the call. A zero
    // timeout only looks, as `newest` needs.
    m_arrived.wait_for(lock, timeout, [this] { return m_fresh || m_ended; });
    // A waiting picture goes before the end, so the last one is still delivered. `m_ended` stays
    // set, and later pulls return at once with the reason.
    if (m_fresh) {
        // The second reference is taken before the move below gives the fresh sample away.
        m_last.reset(gst_sample_ref(m_fresh.get()));
        pulled.sample = std::move(m_fresh);
    } else if (m_ended) {
        pulled.ended = m_ended;
        qCInfo(lcDisplay, "the picture stream ended: %s", m_ended->c_str());
    }
    return pulled;
}

glib::GstSamplePtr PipeWireConsumer::newest()
{
    // Pulls first, so an unpulled picture counts as pulled from now on and becomes `m_last`. This
    // must come before the lock below, as `pull` takes the same mutex, which is not recursive.
    if (Pulled pulled = pull(std::chrono::nanoseconds(0)); pulled.sample) {
        return std::move(pulled.sample);
    }
    const std::lock_guard lock(m_mutex);
    return glib::GstSamplePtr(m_last ? gst_sample_ref(m_last.get()) : nullptr);
}
