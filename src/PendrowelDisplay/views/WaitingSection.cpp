/*
 * Builds the rows once, from the card with the car's name down to the footer, and refills them
 * from the model in sync(). That call is passed on to the picture picker and the touch row. The
 * footer is given the model but not kept in a member, so sync() does not reach it.
 */
#include "WaitingSection.h"

#include <QHBoxLayout>
#include <QLabel>

#include "MenuFooter.h"
#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Dot.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/ScreenGlyph.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "PicturePicker.h"
#include "TouchRow.h"
#include "core/Placeholders.h"

namespace {

constexpr int waitingSpacing = 7;
constexpr int waitingDot = 8;

// The trailing stretch takes the spare width, which keeps the dot and its text together at the
// start of the line. The widget is returned without a parent, so the caller has to place it in
// one.
QWidget *waitingLine()
{
    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(waitingSpacing);
    line->addWidget(new Dot(waitingDot, Theme::accent), 0, Qt::AlignVCenter);
    line->addWidget(textLabel(qText(menuTexts::waitingOnCar),
                              Typeface::font(QFont::Normal, 13),
                              Theme::accent,
                              Wrap::no),
                    0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    return widget;
}

} // namespace

WaitingSection::WaitingSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_carName(textLabel({}, Typeface::font(QFont::DemiBold, 17), Theme::text, Wrap::yes))
    , m_start(new Primary(qText(menuTexts::startDisplay), true))
    , m_note(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes))
    , m_picture(new PicturePicker(model))
    , m_touch(new TouchRow(model, true))
{
    auto *card = new Inset;
    card->add(glyphLine(new ScreenGlyph(ScreenGlyph::Look::waiting), {m_carName, waitingLine()}));
    card->add(m_start);
    card->add(m_note);
    // The room is read at the click: a screen that stopped waiting since the redraw starts nothing.
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<std::string> room = m_model.waitingRoom()) {
            m_model.start(*room, true);
        }
    });
    addRow(card);
    addRow(m_picture);
    addRow(m_touch);
    addRow(new MenuFooter(model));
}

void WaitingSection::sync()
{
    showText(*m_carName, QString::fromStdString(m_model.carName()));
    // Read once, so the note and the touch row agree. With a source name the note names that
    // device and the touch row is hidden; without one the note speaks of adding a display and the
    // row is shown.
    const std::optional<std::string> source = m_model.sourceName();
    showText(*m_note,
             source ? qText(fillIn(menuTexts::sendsDevice, {{"device", *source}}))
                    : qText(menuTexts::addsDisplay));
    m_picture->sync();
    m_touch->setVisible(!source);
    // Synced whether or not the row is visible, so it does not keep an old state while hidden.
    m_touch->sync();
}
