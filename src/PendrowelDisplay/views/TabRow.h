#pragma once

#include <QAbstractButton>

#include "PendrowelDisplay/kit/FocusRing.h"
#include "SettingsTab.h"

// A tab of the Settings window's sidebar: the tab's icon and name on one line, 36 high. The chosen
// tab (the checked row) is white semibold on a rounded control-coloured fill; the others muted
// regular on clear; focused from the keyboard, it wears the kit's focus ring. The whole row takes
// clicks. Checking follows the owner: a click only emits clicked().
class TabRow final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TabRow(SettingsTab tab, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override;

private:
    FocusRing m_focusRing;
    SettingsTab m_tab;
};
