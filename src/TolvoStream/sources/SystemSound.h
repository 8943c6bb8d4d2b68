#pragma once

#include <functional>
#include <memory>
#include <string>

#include "SoundBlocks.h"
#include "TapConversion.h"
#include "core/Failure.h"
#include "core/SerialQueue.h"
#include "platform/audio/SoundTap.h"

// The mixed sound output of this computer as sound blocks: read from the system's tap, converted
// to 48 kHz 16-bit stereo and cut into blocks on the queue "tolvo.sound", with a block count and a
// level for the session's sound log. Optionally nothing is heard from the computer meanwhile.
// start, stop and the destructor run on one thread (the main thread).
class SystemSound
{
public:
    class Failure : public ::Failure
    {
    public:
        using ::Failure::Failure;
    };

    using BlockHandler = TapConversion::BlockHandler;

    // Opens nothing yet. The tap must outlive this object.
    explicit SystemSound(SoundTap &system);
    // Stops.
    ~SystemSound();

    SystemSound(const SystemSound &) = delete;
    SystemSound &operator=(const SystemSound &) = delete;

    // On return the tap runs and blocks flow to `onBlock` on the work queue. Throws Failure,
    // having torn down whatever it made; a running tap is stopped first.
    void start(TapMuting muting, BlockHandler onBlock);
    // Tears down the reading, the device and the tap, in that order. Blocks already on their way
    // still arrive. Safe at any time, and more than once.
    void stop();

    // "48000 Hz, 2 channel(s)" — the tap's rate and channels ("0 Hz, 0 channel(s)" before a start).
    std::string describedFormat() const;
    // Runs on the work queue and waits for it there; never call it from a block handler.
    SoundReading reading();

private:
    [[noreturn]] void fail(std::string_view text, TapStatus status);

    SoundTap &m_system;
    std::unique_ptr<Tap> m_tap;
    std::unique_ptr<TapDevice> m_device;
    std::unique_ptr<TapReader> m_proc;
    TapFormat m_format;
    SerialQueue m_work{"tolvo.sound"};
    // After the queue, so that it goes first: work items still queued then find it gone.
    std::shared_ptr<TapConversion> m_conversion = std::make_shared<TapConversion>();
};
