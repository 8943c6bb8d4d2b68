#include <iostream>

#include <gtest/gtest.h>

#include "RtcSender.h"
#include "TolvoStream/sources/SoundDevice.h"
#include "TolvoStream/sources/SystemSound.h"
#include "core/Clock.h"
#include "harness/ReceiverHarness.h"
#include "platform/audio/PulseSoundTap.h"
#include "support/PulseTestServer.h"

// Runs under run-isolated and with-pulseaudio: the computer's sound, tapped, goes through the
// sound device and WebRTC to the receiver page, which hears the tone that was played.
namespace {

using namespace std::chrono_literals;

TEST(TappedSound, ReachesTheReceiverAtThePitchPlayed)
{
    PulseTestServer server;
    const auto tone = server.play(440, 0.5f);

    const SystemClock clock;
    const auto device = std::make_shared<SoundDevice>(clock);
    PulseSoundTap system;
    SystemSound sound(system);
    // The session's hand-over: blocks reach the device while it exists.
    sound.start(TapMuting::mutedWhenTapped,
                [weak = std::weak_ptr(device)](const SoundBlock &block) {
                    if (const auto alive = weak.lock()) {
                        alive->supply(block);
                    }
                });

    ReceiverHarness harness;
    RtcSender sender(harness, {.audioDevice = device});
    sender.startPicture(30);
    harness.openReceiver("TAPPED1");
    sender.connect("TAPPED1");
    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));

    // 1 kHz either side would be the tone at twice or half its rate (a wrong rate on the way).
    const Json heard = harness.waitForReceiver(
        "r.pitch && r.pitch.running && r.pitch.decibels > -50 && r.stats.audioPackets > 100",
        30s);
    const double hertz = heard["pitch"]["hertz"].get<double>();
    std::cout << "pitch heard by the receiver: " << hertz << " Hz at "
              << heard["pitch"]["decibels"].get<double>() << " dB\n";
    EXPECT_NEAR(hertz, 440, 6);
    sound.stop();
}

} // namespace
