#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "SessionNumbers.h"
#include "SessionOptions.h"
#include "SessionPlatform.h"
#include "SessionSources.h"
#include "StartValues.h"
#include "core/CancelToken.h"
#include "core/Json.h"
#include "core/Timer.h"
#include "platform/rtc/Rtc.h"

class CaptureWatch;
class CarListener;
class Link;
class PictureControl;
class StatisticsLoop;
class VirtualDisplay;
enum class ToCar;

namespace rtc {
class AudioDevice;
class DataChannel;
class PeerConnection;
class PeerConnectionFactory;
} // namespace rtc

// What a start makes and the session keeps until its stop.
struct SessionHeld
{
    std::unique_ptr<rtc::PeerConnectionFactory> factory;
    std::shared_ptr<rtc::PeerConnection> connection;
    std::shared_ptr<rtc::DataChannel> channel;
    std::shared_ptr<Link> link;
    std::shared_ptr<SessionDevice> device;
    std::unique_ptr<SessionSound> sound;
    std::shared_ptr<rtc::AudioDevice> soundDevice;
    Timer soundTimer;
};

// One start of a session, from the knock at the service to the live session, in the order run()
// goes through its stages. Main thread only. It lives in the task of the start; whatever it
// installs on other objects holds the session weakly, through `holder`, and touches nothing
// before locking it. After each wait it checks that the session still runs this start.
class StartSequence
{
public:
    // What the stages use of the session.
    struct Session
    {
        SessionPlatform &platform;
        const SessionOptions &options;
        SessionHeld &held;
        SessionNumbers &numbers;
        CaptureWatch &watch;
        PictureControl &picture;
        StatisticsLoop &statistics;
        CarListener &car;
        // Asks the owner to compare the check number; read when the number is shown.
        const std::function<QCoro::Task<bool>(std::string checkNumber)> &confirm;
        std::weak_ptr<void> holder;
        std::function<bool()> current; // the session runs, and no later start began
        std::function<void(std::string_view message)> log;
        // The text with its "{reason}" filled by an outside text, kept on one line.
        std::function<void(std::string_view text, std::string_view outside)> logOutside;
        std::function<void(ToCar key, const Json &value)> send;
        std::function<void(Link &link)> watchLink; // the live session's own link events
        // Both from any thread; each holds the session weakly.
        std::function<void(std::weak_ptr<VirtualDisplay> display)> displayRemoved;
        std::function<void(std::string reason)> deviceStopped;
        std::function<void()> mediaFlows;
        std::function<void()> listenToCar;
    };

    StartSequence(Session session, CancelToken token);

    // The stages in order; throws what ends the start (see StreamSession::start).
    QCoro::Task<> run();

private:
    QCoro::Task<> prepareSource();
    void makeFactory();
    QCoro::Task<rtc::Configuration> iceConfiguration();
    void makeConnection(const rtc::Configuration &configuration);
    void addSound();
    void makeCaptureObject();
    QCoro::Task<> exchange();
    QCoro::Task<> waitForGathering(rtc::SessionDescription offer);
    QCoro::Task<std::string> pollAnswer();
    QCoro::Task<> prove();
    QCoro::Task<> confirmCheckNumber();
    QCoro::Task<> startMedia();
    QCoro::Task<> goLive();
    // Throws SessionCancelled once the session stopped, and SessionFailure once the channel was
    // lost after opening.
    void checkRunning() const;

    Session m_session;
    StartValues m_start;
};
