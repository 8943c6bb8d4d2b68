#pragma once

#include <QWidget>

#include "core/Timer.h"

class Model;
class PermissionRow;
class QLabel;
class SetupButton;
class SetupSidebar;

// The Set-up window's content: the steps a new owner goes through once. It asks the system for
// both permissions when it is made and again every 1.5 seconds while it is shown, so that a
// permission given in the system's settings shows without reopening the window. Ending set-up
// ("Continue", Return while that is enabled, or "Skip touch for now") stores it and closes the
// window; the window's own close button stores nothing.
class SetupView final : public QWidget
{
    Q_OBJECT

public:
    explicit SetupView(Model &model, QWidget *parent = nullptr);

    // Brings every widget in line with the model; running it twice changes nothing.
    void sync();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void check();
    void openScreenCaptureSettings();
    void askForPointerControl();
    void finish();

    Model &m_model;
    bool m_screenAllowed;
    bool m_pointerAllowed;
    Timer m_checks; // runs while the view is shown

    SetupSidebar *m_sidebar;
    PermissionRow *m_screenRow;
    PermissionRow *m_pointerRow;
    QLabel *m_restartNote;
    SetupButton *m_skip;
    SetupButton *m_continue;
};
