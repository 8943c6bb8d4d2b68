#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QRasterWindow>

class QEventLoop;
class QScreen;

// A toolkit window that covers one screen, painted in two halves, and records the pointer
// events that reach it: the same probe on an X server and on a Wayland compositor, where a
// client cannot place a window itself and asks for it full screen on that output.
class ScreenProbe : public QRasterWindow
{
public:
    struct Event
    {
        enum class Kind {
            press,
            release,
            motion,
            wheel,
        };

        Kind kind = Kind::motion;
        QPoint at{}; // in the window, which is the screen
        bool leftHeld = false; // after the event
        QPoint wheelSteps{}; // of a wheel event, positive up (or left)

        friend bool operator==(const Event &, const Event &) = default;

        friend std::ostream &operator<<(std::ostream &out, const Event &event)
        {
            const char *kinds[] = {"press", "release", "motion", "wheel"};
            return out << kinds[static_cast<int>(event.kind)] << " at " << event.at.x() << ","
                       << event.at.y() << (event.leftHeld ? " holding" : "") << " steps "
                       << event.wheelSteps.x() << "," << event.wheelSteps.y();
        }
    };

    // Shown and painted when this returns, unless the window system never showed it.
    ScreenProbe(QScreen *screen, QColor left, QColor right);

    bool isShown() const { return m_painted; }

    // Paints the whole window in one colour; true once painted.
    bool paintAll(QColor colour);

    // Runs the event loop until the next pointer event; empty when none comes within the time.
    std::optional<Event> nextEvent(std::chrono::milliseconds timeout = std::chrono::seconds(10));

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void record(Event event);
    // Runs the event loop until `done` holds or the time is up.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout);

    QColor m_left;
    QColor m_right;
    bool m_painted = false;
    std::vector<Event> m_events;
    QEventLoop *m_waiting = nullptr;
};
