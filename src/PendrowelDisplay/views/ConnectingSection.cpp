/*
 * Shows a card with a spinner, a title, a sentence and a cancel button. The sentence is created
 * empty and gets its words only in sync, which picks them by whether the model is sending a
 * device, so sync has to run before the section is shown.
 */
#include "ConnectingSection.h"

#include <QLabel>

#include "MenuFooter.h"
#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Spinner.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"

ConnectingSection::ConnectingSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_sentence(textLabel({}, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes))
{
    auto *card = new Inset;
    card->add(glyphLine(new Spinner,
                        {textLabel(qText(menuTexts::starting),
                                   Typeface::font(QFont::DemiBold, 17),
                                   Theme::text,
                                   Wrap::yes),
                         m_sentence}));
    auto *cancel = new Primary(qText(menuTexts::cancel), false);
    // Only tells the model to stop, with the text to show; no widget here changes by itself.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        m_model.stop(std::string(modeltexts::notSending));
    });
    card->add(cancel);
    addRow(card);
    addRow(new MenuFooter(model));
}

void ConnectingSection::sync()
{
    // Chosen anew on each sync, as the same section serves both kinds of start.
    showText(*m_sentence,
             m_model.sendingDevice() ? qText(menuTexts::settingUpDevice)
                                     : qText(menuTexts::settingUpDisplay));
}
