#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/rtc/AudioDevice.h"
#include "platform/rtc/MediaTracks.h"
#include "platform/rtc/PeerConnection.h"

namespace rtc {

struct FactoryOptions
{
    std::optional<std::string> preferredVideoCodec{}; // a name of supportedVideoCodecs()
    // Where the audio tracks' sound comes from; without one they send nothing.
    std::shared_ptr<AudioDevice> audioDevice{};
};

class PeerConnectionFactory
{
public:
    virtual ~PeerConnectionFactory() = default;

    // Calls initialize() if nobody did.
    static std::unique_ptr<PeerConnectionFactory> create(const FactoryOptions &options);

    // Null when the connection cannot be made. The observer must outlive the connection or its
    // close().
    virtual std::shared_ptr<PeerConnection>
    createPeerConnection(const Configuration &configuration, PeerConnectionObserver *observer) = 0;
    virtual std::shared_ptr<VideoSource> createVideoSource() = 0;
    virtual std::shared_ptr<VideoTrack> createVideoTrack(std::shared_ptr<VideoSource> source,
                                                         std::string id) = 0;
    virtual std::shared_ptr<AudioSource> createAudioSource() = 0;
    virtual std::shared_ptr<AudioTrack> createAudioTrack(std::shared_ptr<AudioSource> source,
                                                         std::string id) = 0;
};

} // namespace rtc
