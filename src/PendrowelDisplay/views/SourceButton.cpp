/*
 * Draws the source button and the popup list of sources that opens under it. The button measures
 * and paints its name through the same helper, so its width and the chevron's place agree. A click
 * on a row of the list passes that option's id to the choose callback; the checkmark moves when
 * setOptions() brings a new chosen id. Hiding the list, by setOpen() or by a press outside, ends
 * in hideEvent(), which calls the closed callback.
 */
#include "SourceButton.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "SettingsTexts.h"

namespace {

constexpr int buttonHeight = 30;
constexpr qreal sourceButtonSidePadding = 11;
constexpr qreal sourceCornerRadius = 8;
constexpr qreal pressedOpacity = 0.7;
constexpr qreal chevronSide = 9;
constexpr qreal chevronSpacing = 7;

constexpr int listPadding = 6;
constexpr int listSpacing = 2;
constexpr int narrowestList = 240;
constexpr int rowHeight = 32;
constexpr qreal rowPadding = 10;
constexpr qreal checkSide = 11;
constexpr qreal checkSpacing = 9;

QFont buttonFont()
{
    return Typeface::font(QFont::Medium, 12);
}

QFont rowFont()
{
    return Typeface::font(QFont::Medium, 13);
}

// The name's room: what the label's widest leaves beside the chevron.
qreal nameRoom(const QString &name)
{
    // 190 - 7 - 9 leaves 174. A name 60 wide gets 60 and one 300 wide gets 174, to be cut short
    // when painted.
    const qreal room = SourceButton::widestLabel - chevronSpacing - chevronSide;
    return std::min(QFontMetricsF(buttonFont()).horizontalAdvance(name), room);
}

// One option of the list: a checkmark, shown on the chosen option only but always keeping its
// place, then the name on one line.
class SourceRow final : public QAbstractButton
{
public:
    SourceRow(const QString &name, bool chosen)
    {
        setText(name);
        // setChecked() has no effect on a button that is not checkable, so this comes first.
        setCheckable(true);
        setChecked(chosen);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const qreal name = QFontMetricsF(rowFont()).horizontalAdvance(text());
        // Rounded up so that a fraction does not cut the name short: a name 100.4 wide gives 20 +
        // 11 + 9 + 100.4 = 140.4, so 141.
        return {static_cast<int>(std::ceil(2 * rowPadding + checkSide + checkSpacing + name)),
                rowHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            if (const TemplateImage *check = Symbol::image(QStringLiteral("checkmark"))) {
                check->paint(painter,
                             QRectF(rowPadding, (height() - checkSide) / 2, checkSide, checkSide),
                             Theme::text);
            }
        }
        const qreal x = rowPadding + checkSide + checkSpacing;
        const QRectF nameArea(x, 0, width() - x - rowPadding, height());
        painter.setFont(rowFont());
        painter.setPen(Theme::text);
        painter.drawText(
            nameArea,
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(rowFont()).elidedText(text(), Qt::ElideRight, nameArea.width()));
    }

    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    // Empty so that a click does not toggle the checkmark; clicked() is still emitted.
    void nextCheckState() override {}
};

} // namespace

SourceButton::SourceButton(QWidget *parent)
    : KitButton(QString(), pressedOpacity, parent)
{
    setAccessibleName(qText(settingsTexts::source));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SourceButton::setSourceName(const QString &name)
{
    if (text() != name) {
        setText(name);
        updateGeometry();
        update();
    }
}

QSize SourceButton::sizeHint() const
{
    const qreal label = nameRoom(text()) + chevronSpacing + chevronSide;
    return {static_cast<int>(std::ceil(label + 2 * sourceButtonSidePadding)), buttonHeight};
}

QPainterPath SourceButton::hitShape() const
{
    return Shapes::rounded(rect(), sourceCornerRadius);
}

void SourceButton::paintFace(QPainter &painter) const
{
    Border::paint(painter, rect(), sourceCornerRadius, Theme::outline);
    const qreal room = nameRoom(text());
    const QRectF nameArea(sourceButtonSidePadding, 0, room, height());
    painter.setFont(buttonFont());
    painter.setPen(Theme::text);
    painter.drawText(nameArea,
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(buttonFont()).elidedText(text(), Qt::ElideRight, room));
    if (const TemplateImage *chevron = Symbol::image(QStringLiteral("chevron.up.chevron.down"))) {
        // With the longest name the chevron starts at 11 + 174 + 7 = 192 and ends at 201, leaving
        // 11 of padding in the 212 that sizeHint() asks for.
        chevron->paint(painter,
                       QRectF(sourceButtonSidePadding + room + chevronSpacing,
                              (height() - chevronSide) / 2,
                              chevronSide,
                              chevronSide),
                       Theme::text);
    }
}

// The anchor is the Qt parent, so it deletes the list, while Qt::Popup still makes the list a
// window of its own. Both callbacks are called without a test, so neither may be empty.
SourceList::SourceList(QWidget &anchor, Choose choose, Closed closed)
    : QWidget(&anchor, Qt::Popup | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_choose(std::move(choose))
    , m_closed(std::move(closed))
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(listPadding, listPadding, listPadding, listPadding);
    m_rows->setSpacing(listSpacing);
    m_rows->setSizeConstraint(QLayout::SetFixedSize);
}

void SourceList::setOptions(const std::vector<DeviceSource::Device> &options,
                            const std::string &chosen)
{
    // m_built makes the first call go through even when the options and the id are both empty, as
    // the members are to begin with.
    if (m_built && options == m_options && chosen == m_chosen) {
        return;
    }
    m_built = true;
    m_options = options;
    m_chosen = chosen;
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Only the first option with the chosen id is marked, should two share it.
    bool marked = false;
    for (const DeviceSource::Device &option : options) {
        // With ids a, b, b and b chosen, the second row alone is marked; with an id not in the
        // list, none is.
        const bool isChosen = !marked && option.id == chosen;
        marked = marked || isChosen;
        auto *row = new SourceRow(QString::fromStdString(option.name), isChosen);
        // 240 less 6 on each side is 228, which holds names up to 188 wide; a longer one widens
        // the list.
        row->setMinimumWidth(narrowestList - 2 * listPadding);
        // The id is copied, as the row may outlive the options passed in.
        connect(row, &QAbstractButton::clicked, this, [this, id = option.id] { m_choose(id); });
        m_rows->addWidget(row);
        // Made while the list is open (a device came), a row must be shown by hand.
        row->show();
    }
    if (isVisible()) {
        adjustSize();
    }
}

void SourceList::setOpen(bool open)
{
    if (open == isVisible()) {
        return;
    }
    if (open) {
        adjustSize();
        // A popup is placed in screen coordinates, so the anchor's lower left corner is translated
        // first.
        move(m_anchor.mapToGlobal(QPoint(0, m_anchor.height())));
        show();
    } else {
        hide();
    }
}

void SourceList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::card);
}

void SourceList::mousePressEvent(QMouseEvent *event)
{
    // The press that closes the list must not reach the button under it as well, which would
    // open the list again at once.
    const QPoint onAnchor = m_anchor.mapFromGlobal(event->globalPosition().toPoint());
    // Set before the base handler, which closes a popup on a press outside it, and set either way,
    // so that a press elsewhere clears what an earlier one left.
    setAttribute(Qt::WA_NoMouseReplay, m_anchor.rect().contains(onAnchor));
    QWidget::mousePressEvent(event);
}

void SourceList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_closed();
}
