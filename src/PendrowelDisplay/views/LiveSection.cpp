/*
 * Shows a running display: where the picture goes, how strong the connection is, optional figures,
 * a notice, the picture and touch controls, and the button that ends it. The constructor builds
 * every row once, including those that apply only at times, and sync() shows, hides and fills them
 * from the model and the power state. The main split is whether a single device is the source: its
 * card then replaces the arrangement card, and the touch row and lid tip go away. Clicks change
 * the model or open the desktop's display settings, and the widgets follow at the next sync().
 */
#include "LiveSection.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ArrangementDiagram.h"
#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/Quiet.h"
#include "PendrowelDisplay/kit/Rule.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Desktop.h"
#include "PendrowelDisplay/model/LogFile.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "PicturePicker.h"
#include "StrengthBars.h"
#include "TolvoDisplayKit/Power.h"
#include "TouchRow.h"
#include "core/Clock.h"
#include "core/Placeholders.h"

namespace {

constexpr int arrangeSpacing = 10;
constexpr int strengthSpacing = 11;
constexpr int wordsSpacing = 3;
constexpr int symbolSpacing = 9;
constexpr qreal symbolPixels = 13;
constexpr qreal detailsPixels = 10.5;
constexpr int tipSpacing = 16; // its rule and its text are two rows of the section

// A symbol beside a wrapping text, aligned at the top.
QWidget *symbolLine(const QString &symbol, QLabel *text)
{
    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(symbolSpacing);
    line->addWidget(new SymbolView(symbol, symbolPixels, Theme::muted), 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return widget;
}

} // namespace

// Both cards are built here although only one shows at a time. sync() chooses between them, so it
// has to run before the section is shown.
LiveSection::LiveSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_deviceCard(new Inset)
    , m_deviceText(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes))
    , m_displayCard(new Inset)
    , m_diagram(new ArrangementDiagram)
    , m_arrangement(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes))
    , m_bars(new StrengthBars)
    , m_strengthWords(textLabel({}, Typeface::font(QFont::Medium, 13), Theme::text, Wrap::no))
    , m_pictureWords(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes))
    , m_details(new Quiet({}))
    , m_detailText(textLabel({},
                             SystemFont::monospaced(QFont::Normal, detailsPixels),
                             Theme::muted,
                             Wrap::yes))
    , m_noticeText(textLabel({}, Typeface::font(QFont::Normal, 12), Theme::text, Wrap::yes))
    , m_picture(new PicturePicker(model))
    , m_touch(new TouchRow(model, false))
{
    // A device's picture goes to the car alone, so this diagram has one fixed box and needs no
    // member. The other diagram is a member because its boxes change with the lid and the side.
    auto *carBox = new ArrangementDiagram;
    carBox->setBoxes({ArrangementDiagram::Box::car});
    m_deviceCard->add(carBox);
    m_deviceCard->add(m_deviceText);
    addRow(m_deviceCard);

    auto *arrangeLine = new QWidget;
    auto *arrangeLayout = new QHBoxLayout(arrangeLine);
    arrangeLayout->setContentsMargins(0, 0, 0, 0);
    arrangeLayout->setSpacing(arrangeSpacing);
    arrangeLayout->addWidget(m_arrangement, 1, Qt::AlignVCenter);
    auto *arrange = new Outline(qText(menuTexts::arrange));
    connect(arrange, &QAbstractButton::clicked, this, &LiveSection::arrange);
    arrangeLayout->addWidget(arrange, 0, Qt::AlignVCenter);
    m_displayCard->add(m_diagram);
    m_displayCard->add(arrangeLine);
    addRow(m_displayCard);

    auto *strength = new QWidget;
    auto *strengthLine = new QHBoxLayout(strength);
    strengthLine->setContentsMargins(0, 0, 0, 0);
    strengthLine->setSpacing(strengthSpacing);
    strengthLine->addWidget(m_bars, 0, Qt::AlignVCenter);
    strengthLine->addWidget(column(wordsSpacing, {m_strengthWords, m_pictureWords}),
                            1,
                            Qt::AlignVCenter);
    strengthLine->addWidget(m_details, 0, Qt::AlignVCenter);
    // Only the model's flag is flipped. sync() then sets both the button's words and the
    // visibility of the figures from it, so the two cannot disagree.
    connect(m_details, &QAbstractButton::clicked, this, [this] {
        m_model.setShowDetails(!m_model.showDetails());
    });
    addRow(strength);

    // Lets the figures be selected with the mouse and copied.
    m_detailText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(m_detailText);

    // m_notice is the whole line and m_noticeText only its label. Hiding the line takes the symbol
    // away too.
    m_notice = symbolLine(QStringLiteral("info.circle"), m_noticeText);
    addRow(m_notice);
    addRow(m_picture);
    addRow(m_touch);

    auto *end = new Primary(qText(menuTexts::endDisplay), false);
    // The text handed to stop() is the plain one that nothing is being sent, since ending by hand
    // is not a failure to explain.
    connect(end, &QAbstractButton::clicked, this, [this] {
        m_model.stop(std::string(modeltexts::notSending));
    });
    addRow(end);

    // The rule and the tip share one widget so that a single setVisible() covers both; hiding the
    // text alone would leave a stray rule at the end of the menu.
    m_lidTip = column(tipSpacing,
                      {new Rule,
                       symbolLine(QStringLiteral("laptopcomputer"),
                                  textLabel(qText(menuTexts::lidTip),
                                            Typeface::font(QFont::Normal, 12),
                                            Theme::muted,
                                            Wrap::yes))});
    addRow(m_lidTip);
}

void LiveSection::sync()
{
    const Model &model = m_model;
    const Power &power = model.services().power;
    // Read once, so that the diagram, its words and the lid tip agree within one pass.
    const bool lidClosed = power.lidClosed();
    const std::optional<std::string> &device = model.sendingDevice();

    // Exactly one of the two cards is visible after this, and only that one is filled below; the
    // hidden card keeps its old content.
    m_deviceCard->setVisible(device.has_value());
    m_displayCard->setVisible(!device);
    if (device) {
        showText(*m_deviceText, qText(fillIn(menuTexts::sendingDevice, {{"device", *device}})));
    } else {
        // The same side goes to the diagram and into the sentence about dragging windows. With the
        // lid closed the sentence gives way to a fixed text that names no side.
        const std::string side = model.carSide();
        m_diagram->setBoxes(ArrangementDiagram::boxesFor(lidClosed, side));
        showText(*m_arrangement,
                 lidClosed ? qText(menuTexts::lidClosed)
                           : qText(fillIn(menuTexts::dragWindows, {{"side", side}})));
    }

    const int strength = model.strength();
    m_bars->setStrength(strength);
    // The strength is an index into the words, so 0 picks the first. at() throws for a strength
    // past the end, and a negative one becomes a huge index and throws as well: a new level in the
    // model needs a word there.
    showText(*m_strengthWords,
             qText(Model::strengthWords().at(static_cast<std::size_t>(strength))));
    showText(*m_pictureWords, QString::fromStdString(model.pictureWords()));
    showText(*m_details,
             model.showDetails() ? qText(menuTexts::hideDetails) : qText(menuTexts::details));

    m_detailText->setVisible(model.showDetails());
    // Filled even while hidden, so the figures are current as soon as the details are opened.
    // Before the first ones arrive a waiting text stands in for them.
    showText(*m_detailText,
             model.detail().empty() ? qText(modeltexts::waitingForNumbers)
                                    : QString::fromStdString(model.detail()));

    m_notice->setVisible(model.notice().has_value());
    if (model.notice()) {
        showText(*m_noticeText, QString::fromStdString(*model.notice()));
    }

    m_picture->sync();
    // Visibility, note and switch state are set apart from each other: the row is kept in step
    // with the model even while a device hides it.
    m_touch->setVisible(!device);
    m_touch->setNote(model.touchRefused());
    m_touch->sync();
    // The tip shows only while it can still be followed: on mains power, with the lid open and no
    // device as the source. Closing the lid or running on battery hides it.
    m_lidTip->setVisible(power.onAC() && !lidClosed && !device);
}

// Opens the system's display settings, where the screens can be arranged. Only when that call
// returns false is a line with the wall-clock time added to the log; the section itself does not
// change.
void LiveSection::arrange()
{
    const ModelServices &services = m_model.services();
    if (!services.desktop.openDisplaySettings()) {
        logfile::append(services.logFile, menuTexts::noDisplaySettings, services.clock.wallNow());
    }
}
