/*
 * Builds a dark palette from Theme's colours and sets it on the application together with the
 * Fusion style. The palette is filled for all states first, then the disabled texts are changed.
 */
#include "Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "Theme.h"

namespace {

QPalette darkPalette()
{
    QPalette palette;
    // Sets a role for the active, inactive and disabled groups at once, so a window does not
    // change colour when it loses focus.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, Theme::card);
    set(QPalette::WindowText, Theme::text);
    set(QPalette::Base, Theme::inset);
    set(QPalette::AlternateBase, Theme::control);
    set(QPalette::Text, Theme::text);
    set(QPalette::PlaceholderText, Theme::dim);
    set(QPalette::Button, Theme::control);
    set(QPalette::ButtonText, Theme::text);
    set(QPalette::BrightText, Theme::white);
    set(QPalette::ToolTipBase, Theme::control);
    set(QPalette::ToolTipText, Theme::text);
    set(QPalette::Highlight, Theme::blue);
    set(QPalette::HighlightedText, Theme::white);
    set(QPalette::Link, Theme::accent);
    set(QPalette::LinkVisited, Theme::accent);
    set(QPalette::Light, Theme::outline);
    set(QPalette::Midlight, Theme::selected);
    set(QPalette::Mid, Theme::line);
    set(QPalette::Dark, Theme::inset);
    set(QPalette::Shadow, Theme::inset);
    // Has to follow the calls above: each of those writes the disabled group too and would undo
    // the muted colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, Theme::muted);
    }
    return palette;
}

} // namespace

void Appearance::apply()
{
    // QApplication takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
}
