#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/rtc/PeerConnectionFactory.h"

class SoundDevice;

// The streaming session's only way to a peer-connection factory with a sound device: the layer's
// encoders with `preferredVideoCodec` first, and the device as the source of every audio track.
// Without a device the audio tracks send nothing. The caller keeps the factory.
std::unique_ptr<rtc::PeerConnectionFactory>
TolvoFactoryWithAudioDevice(std::optional<std::string> preferredVideoCodec,
                            std::shared_ptr<SoundDevice> soundDevice);
