#pragma once

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/MenuView.h"
#include "support/ModelFixture.h"
#include "support/VisibleTexts.h"
#include "support/WidgetPicture.h"

// A menu on a model over simulated services in virtual time, laid out at the height its
// content asks for, as the popup shows it.
struct MenuFixture
{
    ModelFixture services;
    Model model{services.services()};
    MenuView view{model};

    // Ends what a test left waiting, so that no session's task outlives the model.
    ~MenuFixture()
    {
        view.hide();
        model.cancelLinking();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->hide();
        }
        for (const auto &session : services.sessions.made) {
            session->finishStart(FakeSession::Outcome::cancelled);
            session->finishStop();
        }
        services.time.advance(std::chrono::minutes(10));
    }

    int height() { return view.sizeHint().height(); }

    void fit() { view.resize(MenuView::width, height()); }

    std::vector<std::string> texts()
    {
        // Drawing delivers the resize events a hidden widget keeps pending, which lay out the
        // rows nested inside the sections.
        render();
        return visibleTexts(view);
    }

    QImage render()
    {
        fit();
        return picture(view);
    }

    // The shown button whose text or accessible name is `label`; null when none shows.
    QAbstractButton *button(const QString &label)
    {
        for (QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
            if ((button->text() == label || button->accessibleName() == label)
                && button->isVisibleTo(&view)) {
                return button;
            }
        }
        return nullptr;
    }

    // Links `count` screens as far as the menu can tell.
    void link(int count) { model.setLinkedCount(count); }
};

// Whether `part` appears in `whole` in the same order, other texts between allowed.
inline bool inOrder(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    auto next = whole.begin();
    for (const std::string &text : part) {
        next = std::find(next, whole.end(), text);
        if (next == whole.end()) {
            return false;
        }
        ++next;
    }
    return true;
}
