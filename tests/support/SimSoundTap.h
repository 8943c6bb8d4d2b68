#pragma once

#include <string>
#include <vector>

#include "platform/audio/SoundTap.h"

// A simulated system tap. Each stage answers with the status a test sets (and makes nothing when
// it is not 0), the tap reports the format a test sets, and the test hands periods to the running
// reader as the tap's I/O thread would. Everything made and destroyed is logged in order. One
// thread: the test's.
class SimSoundTap final : public SoundTap
{
public:
    struct Statuses
    {
        TapStatus tap = 0;
        TapStatus format = 0;
        TapStatus device = 0;
        TapStatus listen = 0;
        TapStatus start = 0;
    };

    // 32-bit float samples at `rate` with `channels`, interleaved unless told otherwise.
    static TapFormat floatFormat(double rate, std::uint32_t channels, bool interleaved = true);

    TapMade<Tap> makeTap(const std::string &name, TapMuting muting) override;

    // Hands one period (one buffer when interleaved, else one per channel) to the reader once it
    // started; false when none runs.
    bool feed(const std::vector<std::vector<float>> &buffers);

    bool reading() const { return m_running != nullptr; }

    // Answers `tapPossible` at once, on the caller's thread.
    std::unique_ptr<TapWatch> watchTapPossible(TapPossibleHandler onAnswer) const override;
    // Every watch answers `tapPossible` again, as after a change of the system's outputs.
    void announce();

    std::size_t watching() const { return m_watches.size(); }

    bool tapPossible = true; // what the watches answer

    Statuses statuses{};
    TapFormat format = floatFormat(48000, 2); // what the tap reports
    // "tap", "device", "reader", "started", then "reader gone", "device gone", "tap gone".
    std::vector<std::string> log;
    std::vector<std::string> names; // of the tap and the device, as made
    TapMuting muting = TapMuting::unmuted;

private:
    class SimTap;
    class SimDevice;
    class SimReader;
    class SimWatch;

    const TapPeriodHandler *m_running = nullptr;
    // Of the watches not yet dropped; asking changes nothing of the system's own.
    mutable std::vector<const TapPossibleHandler *> m_watches;
};
