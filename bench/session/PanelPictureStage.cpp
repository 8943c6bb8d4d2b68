/*
 * Shows the test picture by running the panel program for as long as the returned object lives.
 * show() finds the screen of the extra display and hands its frame to a ShownPanel, which starts
 * the process; destroying that object takes the picture down.
 */
#include "PanelPictureStage.h"

#include <cstdio>
#include <utility>

#include <QProcess>
#include <QScreen>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/screen/DisplayScreen.h"

namespace {

class ShownPanel final : public TestPictureStage::Shown
{
public:
    ShownPanel(const QString &panelPath, QRect frame, int pointsWide)
    {
        m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Without the panel the session shows an empty display and the run waits for its first
        // picture in vain: say why.
        QObject::connect(&m_panel, &QProcess::errorOccurred, [path = panelPath](auto) {
            std::fprintf(stderr, "cannot start the picture panel %s\n", qPrintable(path));
        });
        // Does not wait for the panel to come up. A failed start is reported through the handler
        // above, which is therefore connected first.
        m_panel.start(panelPath,
                      {QStringLiteral("--on-screen"),
                       QString::number(frame.x()),
                       QString::number(frame.y()),
                       QString::number(frame.width()),
                       QString::number(frame.height()),
                       QString::number(pointsWide)});
    }

    ~ShownPanel() override
    {
        m_panel.closeWriteChannel(); // the panel takes its picture down and ends
        // Waits up to Qt's default of 30 s before killing; the second wait lets the process end
        // before its QProcess is destroyed.
        if (!m_panel.waitForFinished()) {
            m_panel.kill();
            m_panel.waitForFinished();
        }
    }

    ShownPanel(const ShownPanel &) = delete;
    ShownPanel &operator=(const ShownPanel &) = delete;

private:
    QProcess m_panel;
};

} // namespace

PanelPictureStage::PanelPictureStage(QString panelPath, DisplayServer &displays)
    : m_panelPath(std::move(panelPath))
    , m_displays(displays)
{}

std::unique_ptr<TestPictureStage::Shown> PanelPictureStage::show(const VirtualDisplay &display,
                                                                 ClickLog)
{
    QScreen *screen = displayScreen::find(display, m_displays);
    // Without a screen for the display no panel is started and the caller gets null.
    if (!screen) {
        return nullptr;
    }
    return std::make_unique<ShownPanel>(
        m_panelPath,
        displayScreen::frame(*screen, display.displayID(), m_displays),
        display.pointsWide());
}
