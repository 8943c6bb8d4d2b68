/*
 * Passes captured frames and recorded sound to whichever branch is set at the moment. The branch
 * pointer is swapped and copied under a mutex, while the push itself runs outside it, so a slow
 * push does not hold up a swap.
 */
#include "GstMediaTracks.h"

namespace rtc {

void GstVideoSource::adaptOutputFormat(int width, int height, int framesPerSecond)
{
    std::lock_guard lock(m_mutex);
    m_format = {width, height, framesPerSecond};
    if (m_branch) {
        m_branch->setBound(m_format);
    }
}

VideoFormat GstVideoSource::format() const
{
    std::lock_guard lock(m_mutex);
    return m_format;
}

void GstVideoSource::attach(std::shared_ptr<GstVideoBranch> branch)
{
    std::lock_guard lock(m_mutex);
    m_branch = std::move(branch);
}

void GstVideoSource::onFrame(const VideoFrame &frame)
{
    std::shared_ptr<GstVideoBranch> branch;
    {
        std::lock_guard lock(m_mutex);
        // The copy keeps the branch alive through the push even if it is detached meanwhile.
        branch = m_branch;
    }
    if (branch) {
        branch->push(frame);
    }
}

std::int32_t AudioRouter::deliverRecordedData(const AudioTimeStamp &,
                                              std::uint32_t,
                                              const AudioBufferList &buffers)
{
    std::shared_ptr<GstAudioBranch> branch;
    {
        std::lock_guard lock(m_mutex);
        branch = m_branch;
    }
    return branch && branch->push(buffers) ? 0 : -1;
}

void AudioRouter::route(std::shared_ptr<GstAudioBranch> branch)
{
    std::lock_guard lock(m_mutex);
    m_branch = std::move(branch);
}

void AudioRouter::unroute(const GstAudioBranch *branch)
{
    std::lock_guard lock(m_mutex);
    // A connection that stops late must not cut off the branch another one has routed since.
    if (m_branch.get() == branch) {
        m_branch.reset();
    }
}

} // namespace rtc
