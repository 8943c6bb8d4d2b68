/*
 * Puts the one-time set-up of WebRTC ahead of both entry points, so that either may be called
 * first.
 */
#include "SessionWebRtc.h"

#include "TolvoStream/sources/SoundDevice.h"
#include "TolvoStream/sources/TolvoFactoryWithAudioDevice.h"

namespace {

// Main thread only, like every session.
bool layerReady = false;

void setUpOnce()
{
    if (!layerReady) {
        rtc::initialize();
        // Set only after the set-up returned: if that throws, the next call tries again.
        layerReady = true;
    }
}

} // namespace

std::vector<rtc::CodecInfo> SystemWebRtc::videoCodecs()
{
    setUpOnce();
    return rtc::supportedVideoCodecs();
}

std::unique_ptr<rtc::PeerConnectionFactory>
SystemWebRtc::factory(std::optional<std::string> preferredVideoCodec,
                      std::shared_ptr<SoundDevice> soundDevice)
{
    setUpOnce();
    return TolvoFactoryWithAudioDevice(std::move(preferredVideoCodec), std::move(soundDevice));
}
