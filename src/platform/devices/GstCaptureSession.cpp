/*
 * Runs a capture as two separate GStreamer pipelines, one for the picture and one for the optional
 * sound, each ending in an appsink whose callback posts samples to a caller's queue. A start goes
 * through making the input, adding video, opening the device, choosing the format, which closes
 * the gap left in the video chain, and then playing. Errors arrive through synchronous bus
 * handlers on whichever thread posts them, so the state they touch is shared, atomic or under a
 * mutex, and kept alive by the handler itself. Stopping tears both pipelines down and leaves the
 * session ready for another start.
 */
#include "GstCaptureSession.h"

#include <atomic>
#include <mutex>

#include <gst/app/gstappsink.h>

#include "DevicesLog.h"
#include "GstSamples.h"
#include "PictureCaps.h"
#include "core/SerialQueue.h"
#include "platform/glib/GstHandles.h"

using glib::adopt;
using glib::GCharPtr;
using glib::GErrorPtr;
using glib::GObjectPtr;
using glib::GstCapsPtr;
using glib::GstSamplePtr;

namespace devices {

namespace {

// Bounds the wait in startRunning, which blocks the video queue.
constexpr GstClockTime startTimeout = 5 * GST_SECOND;
constexpr const char *soundCaps =
    "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved";

// What an appsink's callbacks need; freed with the sink.
struct Delivery
{
    // Both pointers are borrowed. The output must also outlive tasks that are already posted,
    // since those can run after the sink is gone.
    SerialQueue *queue = nullptr;
    CaptureOutput *output = nullptr;
    // A frame handed to the queue and not yet taken: the next one is late and dropped.
    std::shared_ptr<std::atomic<bool>> waiting = std::make_shared<std::atomic<bool>>(false);
};

GstFlowReturn onVideoSample(GstAppSink *sink, gpointer data)
{
    const auto &delivery = *static_cast<const Delivery *>(data);
    const GstSamplePtr sample(gst_app_sink_pull_sample(sink));
    // The sample is pulled even when it is then dropped, which empties the sink. A null sample
    // must not set the flag, because no task would follow to clear it.
    if (!sample || delivery.waiting->exchange(true)) {
        return GST_FLOW_OK;
    }
    VideoSample video{pictureOf(sample.get()), presentationTimeOf(sample.get())};
    // The task shares the flag rather than pointing into the delivery, which may be freed with the
    // sink before the task runs.
    delivery.queue->post(
        [output = delivery.output, waiting = delivery.waiting, video = std::move(video)] {
            // Cleared before the output is called, so one more frame can queue up meanwhile. If B
            // arrives before A's task starts, B is dropped; if C arrives while A is being handled,
            // C is posted.
            waiting->store(false);
            output->didOutputVideo(video);
        });
    return GST_FLOW_OK;
}

// Unlike video, each buffer pulled is posted, so a slow queue delays sound instead of losing
// pieces of it.
GstFlowReturn onSoundSample(GstAppSink *sink, gpointer data)
{
    const auto &delivery = *static_cast<const Delivery *>(data);
    const GstSamplePtr sample(gst_app_sink_pull_sample(sink));
    if (sample) {
        delivery.queue->post([output = delivery.output, sound = soundOf(sample.get())] {
            output->didOutputSound(sound);
        });
    }
    return GST_FLOW_OK;
}

void deliverTo(GstElement *sink,
               SerialQueue &queue,
               CaptureOutput &output,
               GstFlowReturn (*onSample)(GstAppSink *, gpointer))
{
    // The sink copies this struct and owns the delivery, which the last argument deletes when the
    // callbacks are replaced or the sink goes.
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink),
                               &callbacks,
                               new Delivery{&queue, &output},
                               [](gpointer data) { delete static_cast<Delivery *>(data); });
}

struct ErrorText
{
    std::string message;
    std::string details;
};

// Parsing hands over both strings, so they are owned here at once; a missing one becomes empty
// text.
ErrorText errorOf(GstMessage *message)
{
    GError *rawError = nullptr;
    gchar *rawDetails = nullptr;
    gst_message_parse_error(message, &rawError, &rawDetails);
    const GErrorPtr error(rawError);
    const GCharPtr details(rawDetails);
    return {error && error->message ? error->message : std::string(),
            details ? details.get() : std::string()};
}

// Null when GStreamer cannot make the element. addAll refuses null, so callers need not check each
// one.
GObjectPtr<GstElement> element(const char *factory, const char *name = nullptr)
{
    return adopt(gst_element_factory_make(factory, name));
}

// Elements are added to the bin, which holds them from then on; the pointers stay ours too.
bool addAll(GstElement *bin, std::initializer_list<GstElement *> elements)
{
    // Stops at the first null or refused element; those added before it stay in the bin.
    for (GstElement *child : elements) {
        if (!child || !gst_bin_add(GST_BIN(bin), child)) {
            return false;
        }
    }
    return true;
}

GObjectPtr<GstElement> child(GstElement *bin, const char *name)
{
    // The lookup already returns a new reference, so it is owned directly and not adopted.
    return GObjectPtr<GstElement>(gst_bin_get_by_name(GST_BIN(bin), name));
}

void setCaps(GstElement *filter, const char *text)
{
    const GstCapsPtr caps(gst_caps_from_string(text));
    g_object_set(filter, "caps", caps.get(), nullptr);
}

GstBusSyncReply logSoundMessage(GstBus *, GstMessage *message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        // Sound that stops leaves the picture running, as sound that never started does.
        const ErrorText error = errorOf(message);
        qCWarning(lcDevices, "the sound input failed: %s", error.message.c_str());
    }
    // Nothing pops messages from this bus, so passing them on would let them pile up.
    return GST_BUS_DROP;
}

// Does nothing for a null pipeline, so it can be repeated. It must not be reached from inside an
// observer call, which may be on one of the threads it waits for.
void dropPipeline(GObjectPtr<GstElement> &pipeline)
{
    if (!pipeline) {
        return;
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL); // joins its streaming threads
    const GObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    // Removing the handler also frees its data, which for video is a reference to the shared
    // state.
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    pipeline.reset();
}

} // namespace

void initializeGStreamer()
{
    static std::once_flag once;
    // Callers that arrive together wait for the first to finish.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Read by the video pipeline's bus handler on streaming threads.
struct GstCaptureSession::Shared
{
    std::shared_ptr<GstSources> sources;
    std::atomic<bool> running = false;
    std::atomic<bool> soundRunning = false;
    std::atomic<bool> failed = false;
    std::mutex mutex;
    CaptureObserver observer; // under mutex
    std::string lastError; // under mutex
    GstElement *videoSource = nullptr; // under mutex; owned by the video pipeline

    void failedWith(GstMessage *message)
    {
        const ErrorText error = errorOf(message);
        qCWarning(lcDevices,
                  "the capture failed: %s (%s)",
                  error.message.c_str(),
                  error.details.c_str());
        // This must be set before running is cleared: startRunning stores running first and checks
        // this flag afterwards, so one side or the other leaves running false.
        failed = true;
        running = false;
        CaptureObserver told;
        GstElement *source = nullptr;
        {
            std::lock_guard lock(mutex);
            lastError = error.message;
            // The observer is copied and called without the lock, so it may call watch itself
            // without a deadlock. A call can therefore still finish after watch has replaced the
            // observer.
            told = observer;
            source = videoSource;
        }
        // A lost device is reported as disconnected instead of as a runtime error, not as both.
        // With no source recorded, the failure counts as a runtime error.
        if (source && sources->isGone(source, error.message + " " + error.details)) {
            if (told.disconnected) {
                told.disconnected();
            }
        } else if (told.runtimeError) {
            told.runtimeError(error.message.empty() ? std::nullopt
                                                    : std::optional<std::string>(error.message));
        }
    }

    static GstBusSyncReply onMessage(GstBus *, GstMessage *message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            (*static_cast<std::shared_ptr<Shared> *>(data))->failedWith(message);
        }
        return GST_BUS_DROP; // nobody reads the bus but this handler
    }
};

struct GstCaptureSession::Private
{
    GObjectPtr<GstElement> input; // the video source made last, until it is added
    // Set only once addVideo has succeeded; the other steps take null to mean that there is no
    // picture to capture.
    GObjectPtr<GstElement> video;
    GObjectPtr<GstElement> sound;
};

GstCaptureSession::GstCaptureSession(std::shared_ptr<GstSources> sources)
    : m_shared(std::make_shared<Shared>())
    , d(std::make_unique<Private>())
{
    initializeGStreamer();
    m_shared->sources = std::move(sources);
}

GstCaptureSession::~GstCaptureSession()
{
    // Harmless after an explicit stop, since the pipelines are then null.
    stopAndEmpty();
}

void GstCaptureSession::makeVideoInput(const std::string &deviceID)
{
    // If the source throws, an input from an earlier call stays in place; a null result clears it.
    d->input = adopt(m_shared->sources->makeVideoSource(deviceID));
    if (!d->input) {
        throw DeviceError("the device has no source");
    }
}

// Builds the chain in two pieces, input to "mode" and "convert" to the sink. The link between them
// stays open until setActiveFormat knows whether a decoder belongs there. Members change only at
// the end, so a refusal leaves the session as it was.
bool GstCaptureSession::addVideo(SerialQueue &queue, CaptureOutput &output)
{
    if (!d->input || d->video) {
        return false;
    }
    auto pipeline = adopt(gst_pipeline_new("device-video"));
    const auto mode = element("capsfilter", "mode");
    const auto convert = element("videoconvert", "convert");
    const auto nv12 = element("capsfilter");
    const auto sink = element("appsink");
    if (!pipeline
        || !addAll(pipeline.get(),
                   {d->input.get(), mode.get(), convert.get(), nv12.get(), sink.get()})
        || !gst_element_link(d->input.get(), mode.get())
        || !gst_element_link_many(convert.get(), nv12.get(), sink.get(), nullptr)) {
        return false;
    }
    setCaps(nv12.get(), "video/x-raw,format=NV12");
    // The sink keeps just the newest frame and hands it over on arrival instead of waiting for its
    // clock time.
    g_object_set(sink.get(), "max-buffers", 1U, "drop", TRUE, "sync", FALSE, nullptr);
    deliverTo(sink.get(), queue, output, onVideoSample);

    const GObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(
        bus.get(),
        &Shared::onMessage,
        new std::shared_ptr<Shared>(m_shared),
        [](gpointer data) { delete static_cast<std::shared_ptr<Shared> *>(data); });
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->videoSource = d->input.get();
        // Keeps lockDevice from reporting an error left from an earlier start.
        m_shared->lastError.clear();
    }
    d->video = std::move(pipeline);
    return true;
}

bool GstCaptureSession::addSound(const std::string &deviceID,
                                 SerialQueue &queue,
                                 CaptureOutput &output)
{
    if (d->sound) {
        return false;
    }
    auto pipeline = adopt(gst_pipeline_new("device-sound"));
    const auto source = adopt(m_shared->sources->makeSoundSource(deviceID));
    const auto convert = element("audioconvert");
    const auto resample = element("audioresample");
    const auto format = element("capsfilter");
    const auto sink = element("appsink");
    if (!pipeline || !source
        || !addAll(pipeline.get(),
                   {source.get(), convert.get(), resample.get(), format.get(), sink.get()})
        || !gst_element_link_many(source.get(),
                                  convert.get(),
                                  resample.get(),
                                  format.get(),
                                  sink.get(),
                                  nullptr)) {
        return false;
    }
    setCaps(format.get(), soundCaps);
    g_object_set(sink.get(), "sync", FALSE, nullptr);
    const GObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), &logSoundMessage, nullptr, nullptr);
    // The input exists only once the device opens: that is when the system says no.
    if (gst_element_set_state(pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        // Some elements may already have opened, and GStreamer needs them back in the NULL state
        // before they are released.
        dropPipeline(pipeline);
        return false;
    }
    // Attached before the pipeline plays, so no buffer can be missed.
    deliverTo(sink.get(), queue, output, onSoundSample);
    d->sound = std::move(pipeline);
    return true;
}

void GstCaptureSession::lockDevice()
{
    if (!d->video) {
        throw DeviceError("the device has no input");
    }
    // READY is the state in which the source opens its device. The bus handler runs synchronously,
    // so an error posted during the attempt is already in lastError when this call returns.
    if (gst_element_set_state(d->video.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        std::lock_guard lock(m_shared->mutex);
        throw DeviceError(m_shared->lastError.empty() ? "the device did not open"
                                                      : m_shared->lastError);
    }
}

// Needs addVideo first and must come before startRunning, because it completes the chain.
void GstCaptureSession::setActiveFormat(const VideoFormat &format, MediaTime frameDuration)
{
    const auto encoding = pictureEncoding(format.pixelFormat);
    if (!d->video || !encoding) {
        return; // nothing to set: the start finds it not running
    }
    const auto mode = child(d->video.get(), "mode");
    const auto convert = child(d->video.get(), "convert");
    setCaps(mode.get(), pictureCaps(*encoding, format.wide, format.high, frameDuration).c_str());
    bool linked = false;
    // An empty raw format means compressed pictures, which go from "mode" through the JPEG decoder
    // to "convert"; raw ones go straight across. The decoder is added in the NULL state and
    // brought up with the pipeline by startRunning.
    if (encoding->rawFormat.empty()) {
        const auto decoder = element("jpegdec");
        linked = addAll(d->video.get(), {decoder.get()})
            && gst_element_link_many(mode.get(), decoder.get(), convert.get(), nullptr);
    } else {
        linked = gst_element_link(mode.get(), convert.get());
    }
    if (!linked) {
        // The caller gets no error here; the chain stays open and no frame can reach the sink.
        qCWarning(lcDevices, "the capture cannot take the device's format");
    }
}

void GstCaptureSession::watch(CaptureObserver observer)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->observer = std::move(observer);
}

void GstCaptureSession::startRunning()
{
    if (!d->video) {
        return;
    }
    // Forgets failures from before this start, including one from opening the device.
    m_shared->failed = false;
    if (d->sound
        && gst_element_set_state(d->sound.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        qCWarning(lcDevices, "the sound input did not start; the picture goes on without it");
        dropPipeline(d->sound);
    }
    m_shared->soundRunning = d->sound != nullptr;
    // The result is not checked here because the wait below reports the outcome.
    gst_element_set_state(d->video.get(), GST_STATE_PLAYING);
    GstState state = GST_STATE_NULL;
    const GstStateChangeReturn result =
        gst_element_get_state(d->video.get(), &state, nullptr, startTimeout);
    // A wait that times out returns ASYNC and so counts as not running. The pipeline is left as it
    // is until stopAndEmpty.
    m_shared->running =
        (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL)
        && state == GST_STATE_PLAYING && !m_shared->failed;
    if (m_shared->failed) {
        m_shared->running = false; // an error that came in while the result was being stored
    }
}

bool GstCaptureSession::isRunning() const
{
    return m_shared->running;
}

// Tells how the start went: a later sound error is only logged and leaves this true until the
// stop.
bool GstCaptureSession::isSoundRunning() const
{
    return m_shared->soundRunning;
}

void GstCaptureSession::stopAndEmpty()
{
    m_shared->running = false;
    m_shared->soundRunning = false;
    // The pipelines are dropped before the mutex is taken, because failedWith locks it on threads
    // that dropPipeline waits for; holding it here could deadlock.
    dropPipeline(d->sound);
    dropPipeline(d->video);
    d->input.reset();
    std::lock_guard lock(m_shared->mutex);
    // The observer is kept, so it also serves the next start unless watch replaces it.
    m_shared->videoSource = nullptr;
}

} // namespace devices
