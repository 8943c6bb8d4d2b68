#include "WindowTestPictureStage.h"

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/DisplayScreen.h"
#include "TolvoStream/TestPictureWindow.h"

namespace {

class ShownWindow final : public TestPictureStage::Shown
{
public:
    explicit ShownWindow(TestPictureWindow window)
        : m_window(std::move(window))
    {}

private:
    TestPictureWindow m_window;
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
    auto window = TestPictureWindow::show({m_main, m_clock},
                                          displayScreen::find(display, m_displays),
                                          display.pointsWide(),
                                          [onClick = std::move(onClick)](QPointF point) {
                                              if (onClick) {
                                                  onClick(TestPictureWindow::clickMessage(point));
                                              }
                                          });
    if (!window) {
        return nullptr;
    }
    return std::make_unique<ShownWindow>(std::move(*window));
}
