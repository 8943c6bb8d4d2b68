#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "CarMessage.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Json.h"

class Clock;
class Link;
enum class ToCar;

// What the car says once the media runs: its figures and capabilities, whether it plays the sound,
// its touches and scrolls for the pointer, and the answers to pings, which give the offset of its
// clock. A goodbye, or a window size to refit to, waits on the session before the rest of its
// message is taken. Main thread only.
class CarListener
{
public:
    // What the listener asks of the session.
    struct Session
    {
        std::function<void(Json figures)> receiverFigures;
        std::function<void(std::string_view message)> log;
        std::function<void(ToCar key, const Json &value)> send;
        // Runs `work` at once as a task of its own that holds the session.
        std::function<void(std::function<QCoro::Task<>()> work)> runNow;
        std::function<QCoro::Task<>()> carSaidBye;
        std::function<QCoro::Task<>(std::int32_t wide, std::int32_t high)> refit;
    };

    // The clock must outlive the listener; the pointer platform's services too.
    CarListener(const Clock &clock,
                PointerInjector::Platform pointer,
                bool matchWindow,
                Session session);

    // Takes the messages of this link from now on, answering the pings in its table, while
    // `holder`, which owns the listener, exists.
    void listen(std::weak_ptr<void> holder, Link &link);

    // Takes the car's touches onto the display; false when this program may not move the
    // pointer.
    bool touchOn(DisplayId display);
    // Lets a held button go and takes no touches any more.
    void touchOff();

    bool touching() const { return m_pointer != nullptr; }

    // Lets a held button go before the display changes.
    void releaseButton();
    // After the display changed its size.
    void restartPointer();

private:
    void receive(const CarMessage &message, const std::weak_ptr<Link> &link);
    QCoro::Task<> receiveWaiting(CarMessage message, std::weak_ptr<Link> link);
    void readReports(const CarMessage &message);
    void readSound(const CarMessage &message);
    void followInput(const CarMessage &message, const std::weak_ptr<Link> &link);
    void answerPong(const CarMessage::Pong &pong, Link &link);

    const Clock &m_clock;
    const PointerInjector::Platform m_pointerPlatform;
    const bool m_matchWindow;
    Session m_session;
    std::unique_ptr<PointerInjector> m_pointer;
    // Only a round trip shorter than every earlier one gives a new offset.
    double m_bestRoundTripMs = std::numeric_limits<double>::max();
    bool m_capsLogged = false; // on the link listened to
    std::optional<CarMessage::Sound> m_soundLogged;
};
