/*
 * Polishes the widget, then activates its layout and those of its descendants, so sizes settle
 * without a show event.
 */
#include "LayOut.h"

#include <QLayout>
#include <QWidget>

void layOut(QWidget &widget)
{
    widget.ensurePolished();
    if (QLayout *layout = widget.layout()) {
        layout->activate();
    }
    // Parents are listed before their children, so an outer layout sets the sizes that inner ones
    // divide.
    for (QWidget *inside : widget.findChildren<QWidget *>()) {
        if (QLayout *layout = inside->layout()) {
            layout->activate();
        }
    }
}
