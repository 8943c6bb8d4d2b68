/*
 * Creates the factory from two options, moving the codec name and the caller's share of the device
 * into them unchanged.
 */
#include "TolvoFactoryWithAudioDevice.h"

#include "SoundDevice.h"

std::unique_ptr<rtc::PeerConnectionFactory>
TolvoFactoryWithAudioDevice(std::optional<std::string> preferredVideoCodec,
                            std::shared_ptr<SoundDevice> soundDevice)
{
    return rtc::PeerConnectionFactory::create(
        {.preferredVideoCodec = std::move(preferredVideoCodec),
         .audioDevice = std::move(soundDevice)});
}
