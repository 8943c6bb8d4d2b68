#pragma once

#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/PermissionRow.h"
#include "PendrowelDisplay/views/SetupStep.h"
#include "PendrowelDisplay/views/SetupView.h"
#include "support/ModelFixture.h"

// An app model on simulated services whose Set-up window shows a SetupView, and ways to reach the
// view's parts by what they show.
struct SetupFixture
{
    ModelFixture services;
    std::unique_ptr<Model> model;

    // The model is made after the test has set the system's permissions.
    Model &makeModel()
    {
        model = std::make_unique<Model>(services.services());
        model->setWindowContent(AppWindows::Kind::setup,
                                [](Model &given) { return std::make_unique<SetupView>(given); });
        return *model;
    }

    void setPermissions(bool screen, bool pointer)
    {
        services.screenCapture.allowed = screen;
        services.pointerEvents.trusted = pointer;
    }

    // Shows the window, making it on the first call.
    SetupView &show()
    {
        model->show("setup");
        return *window()->findChild<SetupView *>();
    }

    QWidget *window() const { return model->windows().window("setup"); }

    ~SetupFixture()
    {
        if (QWidget *shown = model ? window() : nullptr) {
            shown->hide();
        }
        if (model) {
            services.settle(model);
        }
    }
};

template<class Widget>
Widget *childShowing(const QWidget &parent, const QString &text)
{
    for (Widget *child : parent.findChildren<Widget *>()) {
        if (child->text() == text) {
            return child;
        }
    }
    return nullptr;
}

inline QAbstractButton *button(const QWidget &parent, const QString &label)
{
    return childShowing<QAbstractButton>(parent, label);
}

inline SetupStep *step(const QWidget &view, int index)
{
    return view.findChildren<SetupStep *>().value(index);
}

// Screen recording first, pointer control second.
inline PermissionRow *permissionRow(const QWidget &view, int index)
{
    return view.findChildren<PermissionRow *>().value(index);
}

inline QLabel *restartNote(const QWidget &view)
{
    for (QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text().startsWith(
                QStringLiteral("The app looks for the desktop's pointer control"))) {
            return label;
        }
    }
    return nullptr;
}

// Whether a widget would be drawn: it and everything around it up to `top` are not hidden.
inline bool shownIn(const QWidget &top, const QWidget *widget)
{
    for (const QWidget *w = widget; w != nullptr && w != &top; w = w->parentWidget()) {
        if (w->isHidden()) {
            return false;
        }
    }
    return widget != nullptr;
}
