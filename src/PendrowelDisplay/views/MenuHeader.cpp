/*
 * Lays out one line whose far end holds either a badge or a settings button, and paints the mark,
 * badge and button itself. The constructor builds everything and works out how wide the badge's
 * text may be; sync then reads the model, swaps badge and button, and cuts the text to that width.
 * Until sync first runs, neither is hidden and the badge has no text, so it has to run before the
 * header is shown. Clicks go straight to the model, which must outlive the header.
 */
#include "MenuHeader.h"

#include <cmath>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Dot.h"
#include "PendrowelDisplay/kit/Mark.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "PendrowelDisplay/model/Model.h"
#include "core/Placeholders.h"

namespace {

constexpr int menuHeaderSpacing = 8;
constexpr int nameSpacing = 9;
constexpr qreal markSize = 20;
constexpr int badgeSpacing = 7;
constexpr int badgeDot = 7;
constexpr QMargins badgePadding{11, 5, 11, 5};
constexpr int settingsSide = 30;
constexpr qreal settingsRadius = 8;
constexpr qreal headerSymbolPixels = 13;

// The logo mark in white, painted: assistive technology never sees it.
class MarkView final : public QWidget
{
public:
    explicit MarkView(QWidget *parent)
        : QWidget(parent)
    {
        const QSizeF frame = Mark{markSize, Theme::white}.frame();
        // The frame can be fractional, so its size is rounded up; rounding down would clip the
        // mark's edge.
        setFixedSize(static_cast<int>(std::ceil(frame.width())),
                     static_cast<int>(std::ceil(frame.height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Mark{markSize, Theme::white}.paint(painter, QPointF(0, 0));
    }
};

// "Live on …" in the accent colour on its wash, in a capsule.
class LiveBadge final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Qt paints a parent before its children, so the dot and the text land on top of this
        // wash.
        painter.fillPath(Shapes::capsule(rect()), Theme::accentWash);
    }
};

// Opens Settings: the sliders symbol on a rounded square; its name is only for assistive
// technology.
class SettingsButton final : public QAbstractButton
{
public:
    explicit SettingsButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // The button paints a symbol and sets no text, so without this name a screen reader would
        // have nothing to announce.
        setAccessibleName(qText(menuTexts::settingsButton));
        setFixedSize(settingsSide, settingsSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            // Set before both the square and the symbol are drawn, so the whole button fades while
            // pressed.
            painter.setOpacity(0.6);
        }
        painter.fillPath(Shapes::rounded(rect(), settingsRadius), Theme::control);
        // With no image for this name the pointer is null and just the plain square is drawn; the
        // button still works.
        if (const TemplateImage *symbol = Symbol::image(QStringLiteral("slider.horizontal.3"))) {
            QRectF square(0, 0, headerSymbolPixels, headerSymbolPixels);
            square.moveCenter(QRectF(rect()).center());
            symbol->paint(painter, square, Theme::text);
        }
    }
};

} // namespace

// The limit for the badge's text is computed once, as everything beside it has a fixed size:
// lineWidth less the mark, the name and 9 + 8 + 22 + 7 + 7 = 53 points of gaps, padding and dot. A
// change to the line's contents or spacing must be carried into that sum.
MenuHeader::MenuHeader(Model &model, int lineWidth, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_badge(new LiveBadge(this))
    , m_badgeText(textLabel({}, Typeface::font(QFont::DemiBold, 12), Theme::accent, Wrap::no))
    , m_settings(new SettingsButton(this))
{
    auto *badgeLine = new QHBoxLayout(m_badge);
    badgeLine->setContentsMargins(badgePadding);
    badgeLine->setSpacing(badgeSpacing);
    badgeLine->addWidget(new Dot(badgeDot, Theme::accent), 0, Qt::AlignVCenter);
    badgeLine->addWidget(m_badgeText, 0, Qt::AlignVCenter);

    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_model.show("settings"); });

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(menuHeaderSpacing);
    auto *mark = new MarkView(this);
    QLabel *name = textLabel(qText(menuTexts::appName),
                             Typeface::font(QFont::DemiBold, 15),
                             Theme::text,
                             Wrap::no);
    line->addWidget(mark, 0, Qt::AlignVCenter);
    // The layout already puts 8 points between the mark and the name, so 1 more makes the 9 of
    // nameSpacing.
    line->addSpacing(nameSpacing - menuHeaderSpacing);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    line->addWidget(m_settings, 0, Qt::AlignVCenter);

    // The badge keeps to one line beside the name: a car name too long for it is cut short.
    m_badgeTextWidth = lineWidth - mark->width() - nameSpacing - name->sizeHint().width()
        - menuHeaderSpacing - badgePadding.left() - badgePadding.right() - badgeDot - badgeSpacing;
}

void MenuHeader::sync()
{
    const bool live = m_model.running() && !m_model.checkNumber();
    // Badge and button are set to opposite states, so exactly one of them takes the end of the
    // line.
    m_badge->setVisible(live);
    m_settings->setVisible(!live);
    if (live) {
        const QString text =
            qText(fillIn(menuTexts::liveOn,
                         {{"car", m_model.carLabel().value_or(std::string(menuTexts::yourCar))}}));
        // The text is built whole and cut afresh at each sync, so cuts never add up. It is cut
        // from the right, where the car's name stands: "Live on" stays readable and the name loses
        // its end.
        showText(*m_badgeText,
                 m_badgeText->fontMetrics().elidedText(text, Qt::ElideRight, m_badgeTextWidth));
    }
}
