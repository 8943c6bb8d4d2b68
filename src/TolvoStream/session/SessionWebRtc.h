#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtc/PeerConnectionFactory.h"
#include "platform/rtc/Rtc.h"

class SoundDevice;

// The WebRTC stack a session builds its connection with: the video codecs it can encode, and
// factories made with a preferred codec and, when sound is sent, the session's sound device.
class SessionWebRtc
{
public:
    virtual ~SessionWebRtc() = default;

    // In the stack's order of preference. Throws rtc::Error when the stack cannot run here.
    virtual std::vector<rtc::CodecInfo> videoCodecs() = 0;
    // Without a sound device the audio tracks send nothing. Throws rtc::Error when the stack
    // cannot run here.
    virtual std::unique_ptr<rtc::PeerConnectionFactory>
    factory(std::optional<std::string> preferredVideoCodec,
            std::shared_ptr<SoundDevice> soundDevice) = 0;
};

// The program's own WebRTC layer. It is set up once for the process, by the first call, and
// stays set up.
class SystemWebRtc final : public SessionWebRtc
{
public:
    std::vector<rtc::CodecInfo> videoCodecs() override;
    std::unique_ptr<rtc::PeerConnectionFactory>
    factory(std::optional<std::string> preferredVideoCodec,
            std::shared_ptr<SoundDevice> soundDevice) override;
};
