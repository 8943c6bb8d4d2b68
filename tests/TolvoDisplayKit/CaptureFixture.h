#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "TolvoDisplayKit/ScreenCapture.h"
#include "support/SimCaptureService.h"
#include "support/VirtualTime.h"

// A capture of display 7 (1280 × 732 points) on the simulated capture, in virtual time, that
// records the frames and stop reports it hears.
class CaptureFixture : public testing::Test
{
protected:
    static constexpr DisplayId display = 7;

    CaptureFixture()
    {
        sim.content.displays = {{3, 1440, 900}, {display, 1280, 732}};
        capture->setOnStopped([this](const std::string &reason) {
            std::lock_guard lock(mutex);
            stops.push_back(reason);
        });
    }

    ScreenCapture::Platform platform() { return {sim, time, time}; }

    std::vector<ScreenCapture::Frame> takeFrames()
    {
        std::lock_guard lock(mutex);
        return std::exchange(frames, {});
    }

    std::vector<std::string> takeStops()
    {
        std::lock_guard lock(mutex);
        return std::exchange(stops, {});
    }

    SimCaptureService sim;
    VirtualTime time;
    std::mutex mutex;
    std::vector<ScreenCapture::Frame> frames;
    std::string frameThread; // the name of the thread the last frame arrived on
    std::vector<std::string> stops;
    std::unique_ptr<ScreenCapture> capture =
        std::make_unique<ScreenCapture>(platform(), [this](const ScreenCapture::Frame &frame) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            frames.push_back(frame);
            frameThread = name;
        });
};
