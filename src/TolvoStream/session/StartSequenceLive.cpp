// The end of the start: the picture source started, and the hand-over to the live session.
#include <optional>

#include "CaptureWatch.h"
#include "Link.h"
#include "SendSize.h"
#include "SendToCar.h"
#include "StartSequence.h"
#include "StartTexts.h"
#include "StatisticsLoop.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/sources/DeviceSource.h"
#include "TolvoStream/sources/FrameSource.h"
#include "TolvoStream/sources/SoundDevice.h"
#include "core/LogText.h"
#include "core/Placeholders.h"

// Turns a start whose receiver is proven into a running session. startMedia() opens the connection
// for media and then starts one source: the capture of the extra display if there is one, else the
// capture device, whose reported size decides the size sent. goLive() then passes the running
// picture to the session's watch, keep-alive and statistics. Both work on the values that earlier
// stages left in m_start, and goLive() checks for a stop before it touches the session.
QCoro::Task<> StartSequence::startMedia()
{
    // Nothing, sound included, reaches the receiver before it was proven.
    m_start.connection->startMedia();
    if (m_start.display && m_start.capture) {
        co_await m_start.capture->start(m_start.display->displayID(),
                                        m_start.pixelsWide,
                                        m_start.pixelsHigh,
                                        m_session.options.framesPerSecond);
        co_return;
    }
    const std::optional<std::string> &deviceID = m_session.options.source.deviceID();
    if (!m_start.device || !deviceID) {
        co_return;
    }
    DeviceSource::SoundHandler onSound;
    if (m_start.deviceSound) {
        // Holds the sound device weakly, so the handler does not keep it alive; a block that
        // arrives after it is gone is dropped.
        onSound = [device =
                       std::weak_ptr<SoundDevice>(m_start.soundDevice)](const SoundBlock &block) {
            if (const auto held = device.lock()) {
                held->supply(block);
            }
        };
    }
    const int limitHigh = StartValues::deviceLines(m_session.options.scale);
    const DeviceSource::Opened opened =
        co_await m_start.device->start(*deviceID,
                                       m_session.options.framesPerSecond,
                                       limitHigh,
                                       !m_session.options.adapt,
                                       std::move(onSound));
    // Worked out from the size the device really opened with, not from the limit asked for. The
    // log below likewise gives the device's own frame rate, while the output format takes the rate
    // from the options.
    const sizes::Size sent = sizes::sendSize(opened.wide, opened.high);
    m_start.videoSource->adaptOutputFormat(sent.width,
                                           sent.height,
                                           m_session.options.framesPerSecond);
    m_session.log(
        fillIn(startTexts::captureDevice,
               {{"name", oneLine(opened.name)},
                {"size", std::to_string(opened.wide) + "x" + std::to_string(opened.high)},
                {"fps", std::to_string(opened.framesPerSecond)},
                {"sent", std::to_string(sent.width) + "x" + std::to_string(sent.height)}}));
    if (m_session.options.sound) {
        if (opened.sound) {
            m_session.log(
                fillIn(startTexts::soundFromDevice, {{"device", oneLine(*opened.sound)}}));
        } else {
            m_session.log(startTexts::noDeviceSound);
        }
    }
}

QCoro::Task<> StartSequence::goLive()
{
    checkRunning();
    m_session.watch.capturing();
    m_session.mediaFlows();
    m_start.frameSource->startKeepAlive();
    // False for a capture device, which leaves out the test picture, the refit and the question
    // for the receiver's view.
    const bool extraDisplay = m_start.display != nullptr;
    if (m_session.options.testPicture && extraDisplay) {
        m_session.watch.showTestPicture();
    }
    if (m_session.options.matchWindow && extraDisplay && m_start.link->view) {
        co_await m_session.watch.refit(m_start.link->view->w, m_start.link->view->h);
        // The refit waits; the owner may have stopped the session meanwhile.
        checkRunning();
    }
    m_session.listenToCar();
    // No wait lies between the last checkRunning() and this line, so the session's own link is
    // read while the session still runs.
    m_session.statistics.start(m_session.holder,
                               m_session.held.link,
                               m_start.oneSecond,
                               m_start.fiveSeconds);
    // Sent whether or not a view was already known and fitted above.
    if (m_session.options.matchWindow && extraDisplay) {
        m_session.send(ToCar::viewAsk, true);
    }
}
