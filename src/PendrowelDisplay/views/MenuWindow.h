#pragma once

#include <functional>

#include <QWidget>

class MenuView;
class Model;

// The window that holds the menu. As a popup it is frameless, hangs under the tray icon and closes
// on a click outside it; as an ordinary window (when there is no tray to hang from) it has a title
// and the window manager places it. Either way it is the menu's width and its content's height.
class MenuWindow final : public QWidget
{
    Q_OBJECT

public:
    enum class Style {
        popup,
        window,
    };

    // `iconGeometry` gives the tray icon's rectangle for a popup to hang from (empty when the tray
    // reports none); a window takes none.
    MenuWindow(Model &model, Style style, std::function<QRect()> iconGeometry = {});
    ~MenuWindow() override;

    MenuWindow(const MenuWindow &) = delete;
    MenuWindow &operator=(const MenuWindow &) = delete;

    MenuView &view() const { return *m_view; }

Q_SIGNALS:
    // The owner closed the window (never sent for a popup that hides).
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Style m_style;
    MenuView *m_view;
};
