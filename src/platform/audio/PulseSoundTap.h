#pragma once

#include "SoundTap.h"

// The system's sound through a PulseAudio server (PipeWire's pulse server speaks the same
// protocol). The tap records the monitor of the default sink; muted, it first moves every stream
// to a null sink of ours and records that one's monitor. Each tap has a connection of its own,
// found the way the client library finds it (PULSE_SERVER, the user's runtime folder).
class PulseSoundTap final : public SoundTap
{
public:
    // The name of the null sink that a muted tap plays everything into while it exists.
    static constexpr const char *mutingSinkName = "pendrowel_display_sound";

    TapMade<Tap> makeTap(const std::string &name, TapMuting muting) override;
    // Answers from a thread of its own (PulseTapWatch).
    std::unique_ptr<TapWatch> watchTapPossible(TapPossibleHandler onAnswer) const override;
};
