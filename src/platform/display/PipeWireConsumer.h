#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Geometry.h"
#include "platform/glib/GstHandles.h"

// A consumer of one screen-cast stream of the compositor, at one size, through GStreamer's
// PipeWire source. The compositor gives a virtual monitor the size its consumer asks for, and
// takes pointer events on it only while a consumer streams, so the display keeps one for its
// whole life. The compositor sends a picture only when something changed; the newest one waits
// here for whoever pulls it, older ones are dropped.
class PipeWireConsumer
{
public:
    struct Pulled
    {
        glib::GstSamplePtr sample{}; // null: none within the wait
        std::optional<std::string> ended{}; // set: the stream has ended, and why
    };

    // Null, with the reason in `failure`, when the pipeline cannot be made.
    static std::unique_ptr<PipeWireConsumer>
    start(std::uint32_t node, PixelSize size, std::string &failure);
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
    PipeWireConsumer(glib::GObjectPtr<GstElement> pipeline, GstElement *sink, PixelSize size);

    glib::GObjectPtr<GstElement> m_pipeline;
    GstElement *m_sink; // owned by the pipeline
    PixelSize m_size;
    std::mutex m_mutex;
    glib::GstSamplePtr m_last; // guarded by m_mutex
};
