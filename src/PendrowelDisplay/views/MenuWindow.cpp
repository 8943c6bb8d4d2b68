#include "MenuWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "MenuPlacer.h"
#include "MenuTexts.h"
#include "MenuView.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/model/Model.h"

namespace {

Qt::WindowFlags flagsFor(MenuWindow::Style style)
{
    return style == MenuWindow::Style::popup ? Qt::Popup | Qt::FramelessWindowHint : Qt::Window;
}

} // namespace

MenuWindow::MenuWindow(Model &model, Style style, std::function<QRect()> iconGeometry)
    : QWidget(nullptr, flagsFor(style))
    , m_style(style)
    , m_view(new MenuView(model, this))
{
    setWindowTitle(qText(menuTexts::appName));
    if (style == Style::popup) {
        // The click outside that closes the popup goes no further: on the tray icon it would
        // open the popup again at once.
        setAttribute(Qt::WA_NoMouseReplay);
    } else {
        setFixedWidth(MenuView::width);
    }
    resize(MenuView::width, m_view->sizeHint().height());
    new MenuPlacer(*this, *m_view, model.services().main, std::move(iconGeometry));
}

MenuWindow::~MenuWindow() = default;

void MenuWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window system gives a popup no focus and the toolkit hands keys to its focus widget
    // only: each showing starts with the menu's, so that Return reaches its default button.
    if (m_style == Style::popup && !event->spontaneous()) {
        m_view->setFocus(Qt::PopupFocusReason);
    }
}

void MenuWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

void MenuWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (m_style == Style::window && event->isAccepted()) {
        Q_EMIT closed();
    }
}
