/*
 * Shows the linking of this computer in one of two forms: a code to scan with the attempt's
 * status, or a number to compare with the phone's. All widgets are made once in the constructor,
 * and sync() picks the form by whether the model has a link number, then fills in the texts. The
 * buttons only call the model and change no widget themselves, so their effect shows at the next
 * sync(). The code field and the reason its last start ended stay visible in both forms, since
 * neither belongs to the scanning attempt.
 */
#include "LinkSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "CodeBox.h"
#include "CodeField.h"
#include "MenuTexts.h"
#include "NumberCard.h"
#include "PendrowelDisplay/kit/Dot.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/LinkButton.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Quiet.h"
#include "PendrowelDisplay/kit/Rule.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Steps.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/DerivedValues.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"

namespace {

constexpr int linkHeadingSpacing = 6;
constexpr int codeSpacing = 16;
constexpr int statusSpacing = 9;
constexpr int statusDot = 8;
constexpr int entrySpacing = 8;
constexpr int linkSectionSpacing = 8;

} // namespace

// The labels without a text here, and the number card's number, are filled by sync(), which must
// run before the section is shown.
LinkSection::LinkSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_title(textLabel({}, Typeface::font(QFont::DemiBold, 22), Theme::text, Wrap::yes))
    , m_numberCard(
          new NumberCard(qText(modeltexts::phoneShowsNumber), qText(menuTexts::numbersDiffer)))
    , m_codeCard(new Inset)
    , m_codeBox(new CodeBox)
    , m_statusLine(new QWidget)
    , m_status(textLabel({}, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes))
    , m_tryAgain(new Outline(qText(menuTexts::tryAgain)))
    , m_codeField(new CodeField(model))
    , m_endStatus(textLabel({}, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes))
    , m_endDetail(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::amber, Wrap::yes))
{
    addRow(column(linkHeadingSpacing,
                  {m_title,
                   textLabel(qText(menuTexts::linkWhy),
                             Typeface::font(QFont::Normal, 13),
                             Theme::muted,
                             Wrap::yes)}));

    // Both answers end the comparison through the same call: true when the numbers match, false
    // when they differ.
    connect(m_numberCard->matchButton(), &QAbstractButton::clicked, this, [this] {
        m_model.finishLinking(true);
    });
    connect(m_numberCard->differButton(), &QAbstractButton::clicked, this, [this] {
        m_model.finishLinking(false);
    });
    addRow(m_numberCard);

    auto *codeLine = new QWidget;
    auto *codeLayout = new QHBoxLayout(codeLine);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->setSpacing(codeSpacing);
    codeLayout->addWidget(m_codeBox, 0, Qt::AlignVCenter);
    codeLayout->addWidget(new Steps({qText(menuTexts::linkStepOpen),
                                     qText(menuTexts::linkStepChoose),
                                     qText(menuTexts::linkStepScan)}),
                          1,
                          Qt::AlignVCenter);
    m_codeCard->add(codeLine);
    addRow(m_codeCard);

    // The dot, the status and the retry button share one widget, so that sync() can hide them
    // together while numbers are compared.
    auto *statusLayout = new QHBoxLayout(m_statusLine);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(statusSpacing);
    statusLayout->addWidget(new Dot(statusDot, Theme::amber), 0, Qt::AlignVCenter);
    // The text takes the line's full height, centred in it, so that it starts level with the
    // button.
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLayout->addWidget(m_status, 1);
    statusLayout->addWidget(m_tryAgain, 0, Qt::AlignVCenter);
    // The old attempt is cancelled before the new one starts, so that the two do not overlap. The
    // order matters.
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] {
        m_model.cancelLinking();
        m_model.startLinking();
    });
    addRow(m_statusLine);

    addRow(new Rule);
    addRow(column(entrySpacing,
                  {textLabel(qText(menuTexts::orTypeCode),
                             Typeface::font(QFont::Medium, 13),
                             Theme::text,
                             Wrap::no),
                   m_codeField,
                   m_endStatus,
                   m_endDetail}));

    auto *bottom = new QWidget;
    auto *bottomLine = new QHBoxLayout(bottom);
    bottomLine->setContentsMargins(0, 0, 0, 0);
    bottomLine->setSpacing(linkSectionSpacing);
    auto *getApp = new LinkButton(qText(menuTexts::getApp));
    connect(getApp, &QAbstractButton::clicked, this, [this] {
        m_model.services().desktop.openURL(m_model.services().origin);
    });
    // The stretch between the two buttons takes up the spare width and keeps them at opposite
    // ends; the layout's spacing is only the least gap.
    bottomLine->addWidget(getApp, 0, Qt::AlignVCenter);
    bottomLine->addStretch(1);
    auto *quit = new Quiet(qText(menuTexts::quit));
    connect(quit, &QAbstractButton::clicked, this, [this] { m_model.quit(); });
    bottomLine->addWidget(quit, 0, Qt::AlignVCenter);
    addRow(bottom);
}

void LinkSection::sync()
{
    const Model &model = m_model;
    showText(*m_title,
             model.removed() ? qText(menuTexts::removedTitle) : qText(menuTexts::linkTitle));

    // The link number alone decides the form. While there is one, the code card and the status
    // line are hidden, and the retry button with them, so a comparison can be left only by its own
    // two buttons or by what stands below.
    const bool comparing = model.linkNumber().has_value();
    m_numberCard->setVisible(comparing);
    m_codeCard->setVisible(!comparing);
    m_statusLine->setVisible(!comparing);
    // The optional is read only when it holds a number; otherwise the card is hidden and keeps its
    // old one.
    if (comparing) {
        m_numberCard->setNumber(QString::fromStdString(*model.linkNumber()));
    }

    // Passed on even when there is no code, so that the box does not go on showing one that is no
    // longer valid.
    m_codeBox->setCode(model.linkCode());
    const std::string &status = model.linkStatus();
    // A code outranks the status text: with both present the line says that it waits for the
    // phone. Without a code the model's status shows, and an empty status reads as a code being
    // fetched.
    if (model.linkCode()) {
        showText(*m_status, qText(menuTexts::waitingForPhone));
    } else if (!status.empty()) {
        showText(*m_status, QString::fromStdString(status));
    } else {
        showText(*m_status, qText(modeltexts::gettingCode));
    }
    // Offered for a failed or finished attempt, never while a code is shown or being fetched.
    m_tryAgain->setVisible(!model.linkCode() && !status.empty()
                           && status != modeltexts::gettingCode);

    m_codeField->sync();
    // Taken from the model's general status and detail, not from linkStatus(), so a failed scan
    // and a failed typed code are reported in separate places. Either part may be missing, and its
    // label then takes no room.
    const derived::EndReason reason = derived::endReason(model.status(), model.detail());
    m_endStatus->setVisible(reason.status.has_value());
    if (reason.status) {
        showText(*m_endStatus, QString::fromStdString(*reason.status));
    }
    m_endDetail->setVisible(reason.detail.has_value());
    if (reason.detail) {
        showText(*m_endDetail, QString::fromStdString(*reason.detail));
    }
}

// The same button in every state, though its card is visible only while there is a number to
// compare.
QAbstractButton *LinkSection::defaultButton() const
{
    return m_numberCard->matchButton();
}
