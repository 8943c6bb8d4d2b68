/*
 * Opens the test picture on the virtual display's screen and keeps it there while screens come and
 * go. show() finds the screen, opens the window and hands it to a ShownWindow, whose two Qt
 * connections move it from then on. The screen is recognised by name, because its QScreen object
 * can be replaced.
 */
#include "WindowTestPictureStage.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/screen/DisplayScreen.h"
#include "TolvoStream/testpicture/TestPictureWindow.h"
#include "platform/display/DisplayServer.h"

namespace {

// The picture follows the display's screen. GNOME's compositor gives a resized virtual monitor a
// new output: the toolkit removes the screen, and would move the window onto another one, then
// adds the new screen; the window waits hidden in between.
class ShownWindow final : public TestPictureStage::Shown
{
public:
    ShownWindow(TestPictureWindow window, DisplayServer &displays, DisplayId display)
        : m_window(std::move(window))
        , m_displays(displays)
        , m_display(display)
    {
        // The screen signals come from the application object, so a QGuiApplication has to exist
        // by now.
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        // With m_context as receiver, Qt drops the handler when that object goes. As the last
        // member it goes before m_window, so no handler reaches a destroyed window.
        QObject::connect(app, &QGuiApplication::screenAdded, &m_context, [this](QScreen *screen) {
            if (isOurs(screen)) {
                placeOn(*screen);
            }
        });
        QObject::connect(app,
                         &QGuiApplication::screenRemoved,
                         &m_context,
                         [this](QScreen *removed) {
                             // The loss of some other screen leaves the picture alone.
                             if (m_window.window->screen() != removed) {
                                 return;
                             }
                             // If the loop below finds no match, the window stays hidden until the
                             // screenAdded handler places it.
                             m_window.window->hide();
                             // The new screen may have come first.
                             for (QScreen *screen : QGuiApplication::screens()) {
                                 // The removed screen may still be listed, and under the same
                                 // name, so it is ruled out explicitly.
                                 if (screen != removed && isOurs(screen)) {
                                     placeOn(*screen);
                                     return;
                                 }
                             }
                         });
    }

private:
    void placeOn(QScreen &screen)
    {
        // The frame is worked out at each move, not kept from show(), since the display may have a
        // new size.
        m_window.placeOn(&screen, displayScreen::frame(screen, m_display, m_displays));
    }

    bool isOurs(QScreen *screen) const
    {
        const std::string name = m_displays.screenName(m_display);
        // An empty name matches nothing; otherwise a screen without a name could be taken for
        // ours.
        return !name.empty() && screen->name() == QString::fromStdString(name);
    }

    TestPictureWindow m_window;
    DisplayServer &m_displays;
    DisplayId m_display;
    QObject m_context; // ends the connections first
};

} // namespace

WindowTestPictureStage::WindowTestPictureStage(Scheduler &main,
                                               const Clock &clock,
                                               DisplayServer &displays)
    : m_main(main)
    , m_clock(clock)
    , m_displays(displays)
{}

std::unique_ptr<TestPictureStage::Shown> WindowTestPictureStage::show(const VirtualDisplay &display,
                                                                      ClickLog onClick)
{
    QScreen *screen = displayScreen::find(display, m_displays);
    // A missing screen and a window that could not be opened both come back as null, so the caller
    // has to test the result.
    if (!screen) {
        return nullptr;
    }
    auto window =
        TestPictureWindow::show({m_main, m_clock},
                                screen,
                                displayScreen::frame(*screen, display.displayID(), m_displays),
                                display.pointsWide(),
                                [onClick = std::move(onClick)](QPointF point) {
                                    // The handler owns the log function, as clicks come after
                                    // show() has returned. An empty function is accepted and the
                                    // click dropped.
                                    if (onClick) {
                                        onClick(TestPictureWindow::clickMessage(point));
                                    }
                                });
    if (!window) {
        return nullptr;
    }
    return std::make_unique<ShownWindow>(std::move(*window), m_displays, display.displayID());
}
