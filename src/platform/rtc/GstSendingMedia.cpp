/*
 * Ties the tracks of one connection to their branches and switches the flow of media on and off.
 * Adding a track builds its branch on a requested webrtcbin pad, but nothing feeds that branch
 * until start() attaches the sources and routes the recording device to the audio branch. stop()
 * undoes both. The router and device come from the factory and are shared with its other
 * connections.
 */
#include "GstSendingMedia.h"

namespace rtc {

GstSendingMedia::GstSendingMedia(GstBin *pipeline, GstElement *webrtcbin, Shared shared)
    : m_pipeline(pipeline)
    , m_webrtcbin(webrtcbin)
    , m_shared(std::move(shared))
{}

// A branch on a new webrtcbin pad; the pad goes back when the branch cannot be built.
template<class Branch, class... Arguments>
std::shared_ptr<Branch>
GstSendingMedia::makeBranch(const std::string &streamId, bool nack, Arguments &&...arguments)
{
    // Dropping our reference does not return the pad, as webrtcbin keeps a requested pad until it
    // is released. Without the release below, a failed branch would leave an unused pad behind.
    const GObjectPtr<GstPad> pad = requestSendingPad(m_webrtcbin, streamId, nack);
    try {
        return std::make_shared<Branch>(m_pipeline,
                                        pad.get(),
                                        std::forward<Arguments>(arguments)...);
    } catch (const Error &) {
        gst_element_release_request_pad(m_webrtcbin, pad.get());
        throw;
    }
}

std::shared_ptr<RtpSender> GstSendingMedia::addVideo(const GstVideoTrack &track,
                                                     const std::string &streamId)
{
    const std::shared_ptr<GstVideoSource> &source = track.source();
    auto branch = makeBranch<GstVideoBranch>(streamId, true, m_shared.videoCodec, source->format());
    // The source is kept beside its branch because start() and stop() need the pair. The figures
    // stay with the first branch, however many videos follow.
    m_videoFeeds.emplace_back(source, branch);
    if (!m_videoBranch) {
        m_videoBranch = branch;
    }
    return std::make_shared<GstRtpSender<GstVideoBranch>>(track.id(), branch);
}

std::shared_ptr<RtpSender> GstSendingMedia::addAudio(const GstAudioTrack &track,
                                                     const std::string &streamId)
{
    m_audioBranch = makeBranch<GstAudioBranch>(streamId, false);
    return std::make_shared<GstRtpSender<GstAudioBranch>>(track.id(), m_audioBranch);
}

void GstSendingMedia::start()
{
    for (const auto &[source, branch] : m_videoFeeds) {
        source->attach(branch);
    }
    AudioDevice *device = m_shared.audioDevice.get();
    if (device && m_audioBranch) {
        m_shared.audioRouter->route(m_audioBranch);
        // Recording starts only if initializing succeeded. The flag remembers whether both steps
        // worked, so stop() leaves alone a device that this connection did not start.
        m_recording = device->initializeRecording() && device->startRecording();
    }
}

void GstSendingMedia::stop()
{
    for (const auto &feed : m_videoFeeds) {
        feed.first->attach(nullptr);
    }
    if (m_audioBranch) {
        // The router serves other connections too, so the call names the branch to be removed.
        m_shared.audioRouter->unroute(m_audioBranch.get());
    }
    // A set flag implies a device, hence no null test. Clearing it makes a second stop() skip the
    // device.
    if (m_recording) {
        m_recording = false;
        m_shared.audioDevice->stopRecording();
    }
}

VideoSenderFigures GstSendingMedia::videoFigures() const
{
    if (!m_videoBranch) {
        return {};
    }
    return {m_videoBranch->framesEncoded(),
            m_videoBranch->outputSize(),
            m_videoBranch->encoderName()};
}

} // namespace rtc
