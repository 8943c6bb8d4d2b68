/*
 * Lays out the menu for the time when no car screen waits: a card with the steps to bring one up,
 * then the code entry, the stay-ready row and the footer. The constructor sets the texts that stay
 * the same, and sync() fills the title, the subtitle, the reason the last attempt ended and the
 * stay-ready row from the model. The title, subtitle and detail labels start empty, so sync() has
 * to run before the section is shown.
 */
#include "IdleSection.h"

#include <QLabel>
#include <QUrl>

#include "CodeEntry.h"
#include "MenuFooter.h"
#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/Row.h"
#include "PendrowelDisplay/kit/ScreenGlyph.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Steps.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/DerivedValues.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "core/Placeholders.h"

// The row takes the switch as its control, so m_stayReady must stay declared before
// m_stayReadyRow: members are initialised in the order of the header. The switch's callback holds
// the model by reference, so the model has to outlive the section.
IdleSection::IdleSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_title(textLabel({}, Typeface::font(QFont::DemiBold, 17), Theme::text, Wrap::yes))
    , m_subtitle(textLabel({}, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes))
    , m_detail(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::amber, Wrap::yes))
    , m_codeEntry(new CodeEntry(model))
    , m_stayReady(new Switch(qText(modeltexts::stayReady),
                             model.stayReady(),
                             [&model](bool on) { model.setStayReady(on); }))
    , m_stayReadyRow(new Row(qText(modeltexts::stayReady), QString(), m_stayReady))
{
    // Only the host goes into the step, without scheme or path. QUrl finds a host only where the
    // origin has a scheme; a bare name would parse as a path and leave the step without one.
    const QString host = QUrl(QString::fromStdString(model.services().origin)).host();
    auto *start = new Primary(qText(menuTexts::startDisplay), true);
    // Nothing to start until a car screen waits; the button only shows where it will be.
    start->setEnabled(false);

    auto *card = new Inset;
    card->add(glyphLine(new ScreenGlyph(ScreenGlyph::Look::empty), {m_title, m_subtitle}));
    card->add(m_detail);
    card->add(new Steps({qText(menuTexts::stepPark),
                         qText(fillIn(menuTexts::stepGoTo, {{"host", host.toStdString()}})),
                         qText(menuTexts::stepAppears)}));
    card->add(start);
    addRow(card);
    addRow(m_codeEntry);
    addRow(m_stayReadyRow);
    addRow(new MenuFooter(model));
}

void IdleSection::sync()
{
    const Model &model = m_model;
    showText(*m_title,
             model.removed() ? qText(menuTexts::removedFromPhone) : qText(menuTexts::noCarWaiting));
    // Any status that says no more than that nothing is sending reads as searching.
    const derived::EndReason reason = derived::endReason(model.status(), model.detail());
    showText(*m_subtitle,
             reason.status ? QString::fromStdString(*reason.status)
                           : qText(menuTexts::lookingForCars));
    // The label is hidden rather than emptied, so that it takes no room in the card. Text from an
    // earlier reason may stay in it, but is replaced before it shows again.
    m_detail->setVisible(reason.detail.has_value());
    if (reason.detail) {
        showText(*m_detail, QString::fromStdString(*reason.detail));
    }
    m_codeEntry->sync();
    m_stayReadyRow->setNote(model.canHear() ? qText(menuTexts::stayReadyNote)
                                            : qText(menuTexts::stayReadyDeafNote));
    // When the model cannot hear, the switch is greyed and the note changes, but the switch still
    // shows the stored setting, which is not altered.
    m_stayReady->setEnabled(model.canHear());
    m_stayReady->setOn(model.stayReady());
}
