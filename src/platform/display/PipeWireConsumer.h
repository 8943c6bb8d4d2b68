#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Geometry.h"
#include "core/Refusable.h"
#include "platform/glib/GstHandles.h"

struct spa_buffer;

// A consumer of one screen-cast stream of the compositor, at one size, on a PipeWire connection
// of its own. The compositor gives a virtual monitor the size its consumer asks for, and takes
// pointer events on it only while a consumer streams, so the display keeps one for its whole
// life. The compositor sends a picture only when something changed; each is copied out of the
// compositor's buffer at once, and the newest waits here for whoever pulls it, older ones are
// dropped.
class PipeWireConsumer
{
public:
    struct Pulled
    {
        glib::GstSamplePtr sample{}; // null: none within the wait
        std::optional<std::string> ended{}; // set: the stream has ended, and why
    };

    // Refused when the stream cannot be made.
    static Refusable<std::unique_ptr<PipeWireConsumer>> start(std::uint32_t node, PixelSize size);
    // Ends the stream, which takes the compositor's monitor with it.
    ~PipeWireConsumer();

    PipeWireConsumer(const PipeWireConsumer &) = delete;
    PipeWireConsumer &operator=(const PipeWireConsumer &) = delete;

    PixelSize size() const { return m_size; }

    // Any thread, one puller at a time: the newest picture not pulled yet, waiting up to
    // `timeout` for one. Pictures are BGRx at the consumer's size.
    Pulled pull(std::chrono::nanoseconds timeout);
    // Any thread: the newest picture, pulled before or not; null when none came yet. The
    // compositor sends nothing while the monitor stays still, so a new puller starts from this.
    glib::GstSamplePtr newest();

private:
    struct Connection;

    explicit PipeWireConsumer(PixelSize size);

    Refusable<> connect(std::uint32_t node);
    // On PipeWire's threads.
    void take(const spa_buffer &buffer);
    void end(std::string reason);

    PixelSize m_size;
    glib::GstCapsPtr m_caps;
    std::unique_ptr<Connection> m_connection;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    glib::GstSamplePtr m_fresh; // not pulled yet; guarded by m_mutex
    glib::GstSamplePtr m_last; // pulled; guarded by m_mutex
    std::optional<std::string> m_ended; // guarded by m_mutex
};
