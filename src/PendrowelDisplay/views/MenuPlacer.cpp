#include "MenuPlacer.h"

#include <chrono>
#include <cmath>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/Scheduler.h"

namespace {

using namespace std::chrono_literals;

// Paired by index with the three timers of a Later, so both arrays must keep the same length.
constexpr std::array<std::chrono::milliseconds, 3> settleDelays{50ms, 400ms, 1500ms};

bool isIcon(const QRect &geometry)
{
    return geometry.isValid() && geometry.width() < MenuPlacer::largestIcon.width()
        && geometry.height() < MenuPlacer::largestIcon.height();
}

qreal contentHeight(const QWidget &content)
{
    // Wrapped text grows taller as it gets narrower, so the height is asked for the width the
    // content has now.
    return content.hasHeightForWidth() ? content.heightForWidth(content.width())
                                       : content.sizeHint().height();
}

} // namespace

std::optional<QPointF> MenuPlacer::place(const std::optional<QRectF> &statusItem,
                                         const QRectF &frame,
                                         const QRectF &available)
{
    if (!statusItem) {
        return std::nullopt;
    }
    const qreal width = frame.width();
    qreal x = statusItem->center().x() - width / 2;
    if (x <= available.left() + margin) {
        x = available.left() + margin;
    }
    // Applied after the left limit, so it wins. With an area from 0 to 1920 and a window 320 wide,
    // an icon centred at 1900 wants x = 1740 and gets 1920 - 320 - 8 = 1592.
    x = std::min(x, available.right() - width - margin);
    const bool belowMiddle = statusItem->center().y() > available.center().y();
    const qreal y =
        belowMiddle ? statusItem->top() - gap - frame.height() : statusItem->bottom() + gap;
    // placeNow moves to whole points, at most half a point off on each axis. That is within the
    // tolerance, so the Move event that follows asks for no further move.
    if (std::abs(x - frame.x()) > tolerance || std::abs(y - frame.y()) > tolerance) {
        return QPointF(x, y);
    }
    return std::nullopt;
}

std::optional<QRectF> MenuPlacer::fit(qreal contentHeight, const QRectF &frame)
{
    if (contentHeight <= shortestContent) {
        return std::nullopt;
    }
    // A content height of 420.2 gives 421; a window 420 high is within 1 of that and is left
    // alone.
    const qreal target = std::ceil(contentHeight);
    if (std::abs(frame.height() - target) <= tolerance) {
        return std::nullopt;
    }
    return QRectF(frame.x(), frame.y(), frame.width(), target);
}

QRectF MenuPlacer::anchor(const QRect &iconGeometry, const QPoint &pointer, const QRectF &available)
{
    if (isIcon(iconGeometry)) {
        return iconGeometry;
    }
    const bool nearerTop =
        std::abs(pointer.y() - available.top()) <= std::abs(pointer.y() - available.bottom());
    // In an area from 0 to 1040, a pointer at y = 1030 gives the bottom edge, 1040. That lies
    // below the middle, so place puts the window over it, its bottom at 1034. A pointer exactly
    // halfway counts as nearer the top.
    return QRectF(pointer.x(), nearerTop ? available.top() : available.bottom(), 0, 0);
}

MenuPlacer::MenuPlacer(QWidget &window,
                       QWidget &content,
                       Scheduler &main,
                       std::function<QRect()> iconGeometry)
    : QObject(&window)
    , m_window(&window)
    , m_content(&content)
    , m_main(main)
    , m_iconGeometry(std::move(iconGeometry))
{
    window.installEventFilter(this);
    content.installEventFilter(this);
    // The application object must exist before a placer is made.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        placeLater(m_afterScreens);
    });
    connect(application, &QGuiApplication::screenRemoved, this, [this] {
        placeLater(m_afterScreens);
    });
    connect(application, &QGuiApplication::primaryScreenChanged, this, [this] {
        placeLater(m_afterScreens);
    });
    for (QScreen *screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
}

MenuPlacer::~MenuPlacer() = default;

void MenuPlacer::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { placeLater(m_afterScreens); });
    // A panel that appears or changes size can alter the usable area while the screen's own
    // geometry stays the same.
    connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        placeLater(m_afterScreens);
    });
}

bool MenuPlacer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_window) {
        if (type == QEvent::Show) {
            // A popup gets no activation of its own on X11: its showing stands for it.
            if (!m_pointerAtShowing) {
                m_pointerAtShowing = QCursor::pos();
            }
            // Height comes first: over a bottom panel, the top edge that place computes depends on
            // it.
            fitNow();
            placeNow();
            fitSoon();
            placeLater(m_afterShowing);
        } else if (type == QEvent::Hide && !event->spontaneous()) {
            // A spontaneous hide comes from the window system and does not end the showing, so the
            // remembered pointer is kept for it.
            m_pointerAtShowing.reset();
        } else if (type == QEvent::Move || type == QEvent::Resize) {
            // fit keeps the top edge, so over a bottom panel a new height shifts the bottom edge;
            // placing again on Resize restores the gap.
            placeNow();
        } else if (type == QEvent::LayoutRequest) {
            // The content's preferred size changed.
            fitGuarded();
            fitSoon();
        }
    } else if (watched == m_content) {
        if (type == QEvent::Resize) {
            fitGuarded();
            fitSoon();
        } else if (type == QEvent::LayoutRequest) {
            // The filter sees the event before the content has handled it, so measuring waits for
            // the next turn.
            fitSoon();
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuPlacer::placeNow()
{
    // Without a tray there is nothing to hang from: the window stays where it was put.
    if (!m_window || !m_iconGeometry) {
        return;
    }
    const QRect icon = m_iconGeometry();
    const QPoint pointer = m_pointerAtShowing.value_or(QCursor::pos());
    QScreen *screen = QGuiApplication::screenAt(isIcon(icon) ? icon.center() : pointer);
    if (!screen) {
        // screenAt gives null for a point outside every screen.
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    const QRectF available = screen->availableGeometry();
    const QRectF frame = m_window->geometry();
    if (const auto origin = place(anchor(icon, pointer, available), frame, available)) {
        m_window->move(origin->toPoint());
    }
}

void MenuPlacer::fitNow()
{
    if (!m_window || !m_content) {
        return;
    }
    const QRect frame = m_window->geometry();
    if (const auto fitted = fit(contentHeight(*m_content), frame)) {
        m_window->setGeometry(frame.x(), frame.y(), frame.width(), qRound(fitted->height()));
    }
}

void MenuPlacer::fitGuarded()
{
    // The window's resize resizes the content, which would start this fit again.
    if (m_fitting) {
        return;
    }
    m_fitting = true;
    fitNow();
    m_fitting = false;
}

void MenuPlacer::fitSoon()
{
    // One fit on the next turn serves every request made before it.
    if (m_fitPending) {
        return;
    }
    m_fitPending = true;
    m_main.post([self = QPointer<MenuPlacer>(this)] {
        if (self) {
            // Cleared before the fit, since the resize it causes can call fitSoon again; cleared
            // afterwards, that request would be lost.
            self->m_fitPending = false;
            self->fitNow();
        }
    });
}

void MenuPlacer::placeLater(Later &later)
{
    for (std::size_t index = 0; index < later.size(); ++index) {
        // The task holds a guarded pointer, so it does nothing if the placer has gone with its
        // window.
        later[index] = m_main.after(settleDelays[index], [self = QPointer<MenuPlacer>(this)] {
            if (self) {
                self->placeNow();
            }
        });
    }
}
