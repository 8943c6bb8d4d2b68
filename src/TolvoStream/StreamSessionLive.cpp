// The end of the start: the picture source started, and the hand-over to the live session.
#include <optional>

#include "DeviceSource.h"
#include "FrameSource.h"
#include "Link.h"
#include "SendSize.h"
#include "SendToCar.h"
#include "SessionLog.h"
#include "SessionStart.h"
#include "SoundDevice.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"

// Turns a prepared start into a running session in two steps. startMedia lets the media flow and
// then opens the source the start holds, a screen capture or a device, and waits for it. goLive
// marks the session live, fits the picture to a view the car has already sent, and only then
// listens to the car and starts the statistics. The frame counters filled by the capture's handler
// pass from the start to the statistics loop here.
QCoro::Task<> StreamSession::startMedia(Start &start)
{
    // Nothing, sound included, reaches the receiver before it was proven.
    start.connection->startMedia();
    if (start.display && start.capture) {
        co_await start.capture->start(start.display->displayID(),
                                      start.pixelsWide,
                                      start.pixelsHigh,
                                      m_options.framesPerSecond);
        co_return;
    }
    const std::optional<std::string> &deviceID = m_options.source.deviceID();
    // Without a device or its identifier no source is opened, and no error is raised.
    if (!start.device || !deviceID) {
        co_return;
    }
    DeviceSource::SoundHandler onSound;
    if (start.deviceSound) {
        // The handler runs for as long as the device delivers, so it holds the sound device weakly
        // and drops blocks once that is gone.
        onSound = [device =
                       std::weak_ptr<SoundDevice>(start.soundDevice)](const SoundBlock &block) {
            if (const auto held = device.lock()) {
                held->supply(block);
            }
        };
    }
    const int limitHigh = Start::deviceLines(m_options.scale);
    const DeviceSource::Opened opened = co_await start.device->start(*deviceID,
                                                                     m_options.framesPerSecond,
                                                                     limitHigh,
                                                                     !m_options.adapt,
                                                                     std::move(onSound));
    // The size sent follows from the size the device really opened with, so it can be worked out
    // only after the wait.
    const sizes::Size sent = sizes::sendSize(opened.wide, opened.high);
    start.videoSource->adaptOutputFormat(sent.width, sent.height, m_options.framesPerSecond);
    // The device's name is text from outside and is cut to one line so that it cannot break the
    // log.
    log(std::string(startTexts::captureDevice) + oneLine(opened.name) + ": "
        + std::to_string(opened.wide) + "x" + std::to_string(opened.high) + " at "
        + std::to_string(opened.framesPerSecond) + std::string(startTexts::fpsSending)
        + std::to_string(sent.width) + "x" + std::to_string(sent.height));
    if (m_options.sound) {
        if (opened.sound) {
            log(std::string(startTexts::soundFromDevice) + oneLine(*opened.sound)
                + std::string(startTexts::macSoundNotSent));
        } else {
            log(startTexts::noDeviceSound);
        }
    }
}

QCoro::Task<> StreamSession::goLive(Start &start)
{
    // Opening the source waited, and stop() may have run in that time.
    checkRunning(start);
    m_watch.capturing();
    m_live = true;
    start.frameSource->startKeepAlive();
    const bool extraDisplay = start.display != nullptr;
    if (m_options.testPicture && extraDisplay) {
        m_watch.showTestPicture();
    }
    // No message handler is installed yet, so a view that came early is found only on the link.
    if (m_options.matchWindow && extraDisplay && start.link->view) {
        co_await m_watch.refit(start.link->view->w, start.link->view->h);
        // The refit waits; the owner may have stopped the session meanwhile.
        checkRunning(start);
    }
    // Comes after the first fit, so that a view arriving during that wait does not set off a
    // second one through the handler.
    listenToCar();
    m_statistics.start(weak_from_this(), m_link, start.oneSecond, start.fiveSeconds);
    // Asked only once the handler is in place, so that the car's reply is heard.
    if (m_options.matchWindow && extraDisplay) {
        send(ToCar::viewAsk, true);
    }
}
