/*
 * Wraps a settings cell in a checkable button that draws nothing itself: the cell shows the texts
 * and a small mark widget shows the state. The mark keeps no state and reads the card's checked
 * flag each time it paints. Clicks fall through the cell to the card, which reports them without
 * changing its flag, so the look changes only when the owner calls setChecked.
 */
#include "PictureCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Theme.h"
#include "SettingsPieces.h"

namespace {

constexpr int markSide = 18;
constexpr qreal dotSide = 7;
constexpr qreal ringWidth = 2;
constexpr int pictureCardMarkSpacing = 14;

// The card's mark; it draws from the card's checked state.
class PictureMark final : public QWidget
{
public:
    explicit PictureMark(const QAbstractButton &card)
        : m_card(card)
    {
        setFixedSize(markSide, markSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, markSide, markSide);
        if (m_card.isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::blue);
            painter.drawEllipse(square);
            painter.setBrush(Theme::white);
            // The dot's corner is half its side from the centre: 9 - 3.5 = 5.5, so it runs from
            // 5.5 to 12.5 within the 18-pixel mark.
            painter.drawEllipse(
                QRectF(square.center() - QPointF(dotSide, dotSide) / 2, QSizeF(dotSide, dotSide)));
        } else {
            painter.setPen(QPen(Theme::dim, ringWidth));
            // A pen is drawn centred on its outline. Pulled in by half its width, the outline runs
            // from 1 to 17 and the 2-pixel ring fills 0 to 18 without being cut off at the
            // widget's edge.
            painter.drawEllipse(
                square.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
        }
    }

private:
    const QAbstractButton &m_card;
};

QString titleOf(PictureSetting picture)
{
    const std::string_view text = title(picture);
    // A string view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PictureCard::PictureCard(PictureSetting picture, const QString &note, bool last, QWidget *parent)
    : QAbstractButton(parent)
    , m_picture(picture)
{
    setCheckable(true);
    // The title is the cell's label; the button itself only names it for assistive technology.
    setAccessibleName(titleOf(picture));
    auto *cell = new SettingsCell(accessibleName(),
                                  note,
                                  last,
                                  nullptr,
                                  {.titleWeight = QFont::DemiBold,
                                   .leading = new PictureMark(*this),
                                   .leadingSpacing = pictureCardMarkSpacing});
    // The card takes every click over its row, the texts' included.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cell);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// QAbstractButton leaves this pure virtual, so it needs a body even though the cell does the
// drawing.
void PictureCard::paintEvent(QPaintEvent *) {}

bool PictureCard::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

// The inherited version would flip the checked flag on a click, and a click on the chosen card
// would clear it.
void PictureCard::nextCheckState() {}
