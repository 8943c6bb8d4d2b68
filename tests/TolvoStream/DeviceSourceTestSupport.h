/*
 * Fixture that puts a device source on simulated devices and a virtual clock, and gathers whatever
 * its callbacks deliver. The constructor sets up the devices and connects the stop and refusal
 * callbacks; a test then changes the devices or sets faults, calls start and reads the lists.
 */
#pragma once

#include <memory>

#include "TolvoStream/sources/DeviceSource.h"
#include "harness/RunTask.h"
#include "platform/devices/FourCC.h"
#include "support/Arrivals.h"
#include "support/SimCaptureDevices.h"
#include "support/VirtualTime.h"

// A grabber with a sound input on the same USB device, and a built-in sound card, simulated.
class DeviceSourceTest : public testing::Test
{
public: // the cases of the tables arrange the fixture
    static constexpr const char *grabberID = "0x01230000534d2109";
    static constexpr const char *grabberSoundID = "alsa:hw:1,0:0x01230000";
    static constexpr const char *builtInSoundID = "alsa:hw:0,0";

    DeviceSourceTest()
    {
        // The order is relied on: grabber() takes the first entry, and a case removes the
        // grabber's sound by dropping the last.
        sim.devices = {
            {{grabberID, "USB Video", "usb:534d:2109", true, true, false},
             {{1920, 1080, fourCC("YUYV"), {{5, 60, {1, 60}, {1, 5}}}},
              {1280, 720, fourCC("MJPG"), {{30, 30, {1, 30}, {1, 30}}}}}},
            {{builtInSoundID, "Built-in", "alsa", true, false, true}},
            {{grabberSoundID, "USB Audio", "usb:534d:2109", true, false, true}},
        };
        source->setOnStopped([this](const std::string &reason) { stops.add(reason); });
        source->setOnSoundRefused([this](const std::string &text) { refusals.add(text); });
    }

    SimCaptureDevices::Device &grabber() { return sim.devices[0]; }

    DeviceSource::Opened start(bool withSound = true, const std::string &id = grabberID)
    {
        // Stays empty when no sound is wanted, which is how the source is told to leave it out.
        DeviceSource::SoundHandler onSound;
        if (withSound) {
            onSound = [this](const SoundBlock &block) {
                blocks.add(block);
            };
        }
        return runTask(source->start(id, 30, 1080, true, onSound));
    }

    VirtualTime time;
    SimCaptureDevices sim;
    Arrivals<ScreenCapture::Frame> frames;
    Arrivals<SoundBlock> blocks;
    Arrivals<std::string> stops;
    Arrivals<std::string> refusals;
    // Declared last, so it is made after the devices and clock it is given and destroyed before
    // the lists its callbacks write to.
    std::unique_ptr<DeviceSource> source = std::make_unique<DeviceSource>(
        DeviceSource::Platform{sim, time},
        [this](const ScreenCapture::Frame &frame) { frames.add(frame); });
};
