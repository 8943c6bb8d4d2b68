/*
 * Brings up GStreamer, then makes connections, sources and tracks that fit each other. The codec,
 * the audio device and a new router are settled once in create() and bundled. Each connection gets
 * a copy of that bundle, so all of them send with one codec and share one device and one router. A
 * failed setup throws, while a connection or track that cannot be made comes back as null.
 */
#include "platform/rtc/GstMediaTracks.h"
#include "platform/rtc/GstPeerConnection.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/PeerConnectionFactory.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

class GstPeerConnectionFactory final : public PeerConnectionFactory
{
public:
    explicit GstPeerConnectionFactory(GstPeerConnection::Shared shared)
        : m_shared(std::move(shared))
    {
        // The parameter has been moved from by now, so the member is read. The device is optional;
        // without one nothing is initialized here or terminated in the destructor.
        if (m_shared.audioDevice) {
            m_shared.audioDevice->initializeWithDelegate(m_shared.audioRouter);
        }
    }

    ~GstPeerConnectionFactory() override
    {
        if (m_shared.audioDevice) {
            m_shared.audioDevice->terminateDevice();
        }
    }

    std::shared_ptr<PeerConnection> createPeerConnection(const Configuration &configuration,
                                                         PeerConnectionObserver *observer) override
    {
        // An Error thrown while the pipeline is built ends here as a log line and null, so the
        // caller has to test the result. Exceptions of other types pass through.
        try {
            return GstPeerConnection::create(configuration, observer, m_shared);
        } catch (const Error &error) {
            qCWarning(lcRtc, "cannot make a connection: %s", error.what());
            return nullptr;
        }
    }

    std::shared_ptr<VideoSource> createVideoSource() override
    {
        return std::make_shared<GstVideoSource>();
    }

    std::shared_ptr<VideoTrack> createVideoTrack(std::shared_ptr<VideoSource> source,
                                                 std::string id) override
    {
        // The cast yields null for a null source as well as for one of another implementation, and
        // the caller then gets no track.
        auto ours = std::dynamic_pointer_cast<GstVideoSource>(source);
        return ours ? std::make_shared<GstVideoTrack>(std::move(ours), std::move(id)) : nullptr;
    }

    std::shared_ptr<AudioSource> createAudioSource() override
    {
        return std::make_shared<GstAudioSource>();
    }

    std::shared_ptr<AudioTrack> createAudioTrack(std::shared_ptr<AudioSource> source,
                                                 std::string id) override
    {
        auto ours = std::dynamic_pointer_cast<GstAudioSource>(source);
        return ours ? std::make_shared<GstAudioTrack>(std::move(ours), std::move(id)) : nullptr;
    }

private:
    GstPeerConnection::Shared m_shared;
};

} // namespace

std::unique_ptr<PeerConnectionFactory> PeerConnectionFactory::create(const FactoryOptions &options)
{
    initialize();
    const std::vector<VideoCodec> &codecs = availableVideoCodecs();
    // The first codec is the fallback, and front() needs a list that is not empty, which
    // initialize() has ensured by throwing otherwise. With codecs A and B, preferring B picks B,
    // while preferring an unknown C leaves A.
    auto chosen = codecs.front();
    if (options.preferredVideoCodec) {
        for (const VideoCodec &codec : codecs) {
            if (codec.name == *options.preferredVideoCodec) {
                chosen = codec;
            }
        }
    }
    return std::make_unique<GstPeerConnectionFactory>(
        GstPeerConnection::Shared{chosen, options.audioDevice, std::make_shared<AudioRouter>()});
}

} // namespace rtc
