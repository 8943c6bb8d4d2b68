/*
 * Shows a two-coloured window over a screen and queues the mouse and wheel events that Qt delivers
 * to it. Everything runs on one thread: waitFor spins a nested event loop, and the paint and input
 * handlers, called from inside it, change the state and make that loop quit so that the condition
 * is tested again. Events that arrive outside a wait stay queued for the next nextEvent.
 */
#include "ScreenProbe.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

using namespace std::chrono_literals;

ScreenProbe::ScreenProbe(QScreen *screen, QColor left, QColor right)
    : m_left(left)
    , m_right(right)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setScreen(screen);
    setGeometry(screen->geometry());
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
        showFullScreen();
    } else {
        show();
    }
    // The result is not used here; after a timeout isShown() remains false.
    waitFor([this] { return m_painted; }, 10s);
    // A round trip: the window system has the picture, not only our side of the connection.
    QGuiApplication::sync();
}

bool ScreenProbe::paintAll(QColor colour)
{
    m_left = colour;
    m_right = colour;
    // Cleared before the update is requested, so the wait ends on a new paint and not on an
    // earlier one.
    m_painted = false;
    update();
    const bool painted = waitFor([this] { return m_painted; }, 10s);
    QGuiApplication::sync();
    return painted;
}

std::optional<ScreenProbe::Event> ScreenProbe::nextEvent(std::chrono::milliseconds timeout)
{
    if (!waitFor([this] { return !m_events.empty(); }, timeout)) {
        return std::nullopt;
    }
    const Event event = m_events.front();
    m_events.erase(m_events.begin());
    return event;
}

void ScreenProbe::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The right half takes the odd pixel: a width of 1921 gives 960 and 961.
    const int half = width() / 2;
    painter.fillRect(0, 0, half, height(), m_left);
    painter.fillRect(half, 0, width() - half, height(), m_right);
    m_painted = true;
    if (m_waiting) {
        m_waiting->quit();
    }
}

void ScreenProbe::mousePressEvent(QMouseEvent *event)
{
    // buttons() already includes the button just pressed, so a left press records true and a left
    // release false.
    record(
        {Event::Kind::press, event->position().toPoint(), bool(event->buttons() & Qt::LeftButton)});
}

void ScreenProbe::mouseReleaseEvent(QMouseEvent *event)
{
    record({Event::Kind::release,
            event->position().toPoint(),
            bool(event->buttons() & Qt::LeftButton)});
}

void ScreenProbe::mouseMoveEvent(QMouseEvent *event)
{
    record({Event::Kind::motion,
            event->position().toPoint(),
            bool(event->buttons() & Qt::LeftButton)});
}

// One wheel step is 120 eighths of a degree.
void ScreenProbe::wheelEvent(QWheelEvent *event)
{
    // Dividing a QPoint rounds to the nearest whole step: 240 becomes 2, and 40 becomes 0.
    record({Event::Kind::wheel,
            event->position().toPoint(),
            bool(event->buttons() & Qt::LeftButton),
            event->angleDelta() / 120});
}

void ScreenProbe::record(Event event)
{
    m_events.push_back(event);
    if (m_waiting) {
        m_waiting->quit();
    }
}

bool ScreenProbe::waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeout);
    m_waiting = &loop;
    // A paint or an unrelated event also quits the loop, so it is entered again until the
    // condition holds or the timer has fired. A condition that holds at the start returns without
    // running the loop.
    while (!done() && limit.isActive()) {
        loop.exec();
    }
    m_waiting = nullptr;
    // Asked once more, since the condition may have come true just as the time ran out.
    return done();
}
