#pragma once

#include <QWidget>

class QScrollBar;

// Where the Settings window shows the chosen tab: the page at the top, at the height its wrapped
// texts need, never squeezed. A page taller than the window (long notes) scrolls, with the wheel
// or a thin bar in the right margin, so that its last rows and the padding under them stay
// reachable. Laid out by a layout, so that it also holds in a view drawn without being shown.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    // Takes `page` as its child.
    explicit SettingsPage(QWidget *page, QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QScrollBar *m_bar;
};
