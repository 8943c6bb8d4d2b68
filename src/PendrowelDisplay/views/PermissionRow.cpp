/*
 * Lays out a tile, two lines of text and a right-hand slot that holds either a mark or a button,
 * with a painted border behind them. One flag, m_allowed, decides both which of the two fills the
 * slot and which colour the border takes. It starts false and changes only in setAllowed, which
 * swaps the two widgets and asks for a repaint. The button's click goes straight to the callback
 * given at construction and leaves the flag alone.
 */
#include "PermissionRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/SetupButton.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "SetupTexts.h"

namespace {

constexpr int permissionRowPadding = 18;
constexpr int partsSpacing = 16;
constexpr int linesSpacing = 4;
constexpr qreal permissionRowCornerRadius = 12;
constexpr int tileSide = 40;
constexpr qreal tileRadius = 10;
constexpr qreal tileSymbolPixels = 17;
constexpr int markSpacing = 7;

// The permission's symbol on a control-coloured tile; a decoration without a name.
class SymbolTile final : public QWidget
{
public:
    SymbolTile(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_image(Symbol::image(symbol))
    {
        setFixedSize(tileSide, tileSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::rounded(rect(), tileRadius), Theme::control);
        // The image may be null, in which case the tile is drawn empty.
        if (m_image) {
            QRectF square(0, 0, tileSymbolPixels, tileSymbolPixels);
            // Centred in floating point, because QRect's own centre is rounded to whole pixels: in
            // the 40-pixel tile the centre is 20, so the 17-pixel symbol runs from 11.5 to 28.5.
            square.moveCenter(QRectF(rect()).center());
            m_image->paint(painter, square, Theme::text);
        }
    }

private:
    const TemplateImage *m_image;
};

QWidget *allowedMark()
{
    // Created without a parent; adding it to the row's layout makes the row its owner.
    auto *mark = new QWidget;
    auto *line = new QHBoxLayout(mark);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(markSpacing);
    line->addWidget(new SymbolView(QStringLiteral("checkmark"), 12, Theme::green),
                    0,
                    Qt::AlignVCenter);
    line->addWidget(textLabel(qText(setupTexts::allowed),
                              Typeface::font(QFont::DemiBold, 13),
                              Theme::green,
                              Wrap::no),
                    0,
                    Qt::AlignVCenter);
    return mark;
}

} // namespace

PermissionRow::PermissionRow(const QString &symbol,
                             const QString &title,
                             const QString &text,
                             std::function<void()> open,
                             QWidget *parent)
    : QWidget(parent)
    , m_allowedMark(allowedMark())
    , m_openSettings(new SetupButton(qText(setupTexts::openSettings),
                                     {.font = Typeface::font(QFont::DemiBold, 13),
                                      .filled = true,
                                      .sidePadding = 14,
                                      .height = 36,
                                      .cornerRadius = 9}))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(permissionRowPadding,
                            permissionRowPadding,
                            permissionRowPadding,
                            permissionRowPadding);
    row->setSpacing(partsSpacing);
    row->addWidget(new SymbolTile(symbol, this), 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(linesSpacing);
    lines->addWidget(textLabel(title, Typeface::font(QFont::DemiBold, 15), Theme::text, Wrap::no));
    lines->addWidget(textLabel(text, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes));
    // Only the texts have a stretch factor, so they take the width the tile and the right-hand
    // slot leave over.
    row->addLayout(lines, 1);

    // Both widgets are in the layout for good. A hidden widget takes no room in it, so the visible
    // one gets the slot to itself.
    row->addWidget(m_allowedMark, 0, Qt::AlignVCenter);
    row->addWidget(m_openSettings, 0, Qt::AlignVCenter);
    // The callback is moved into the connection and lives as long as the button. It is called
    // without a check, so the caller has to pass one that can be called.
    connect(m_openSettings, &QAbstractButton::clicked, this, [open = std::move(open)] { open(); });

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_allowedMark->setVisible(m_allowed);
    m_openSettings->setVisible(!m_allowed);
}

void PermissionRow::setAllowed(bool allowed)
{
    // The constructor has already set the row up for false, so a first call with false has nothing
    // to do.
    if (allowed == m_allowed) {
        return;
    }
    m_allowed = allowed;
    m_allowedMark->setVisible(allowed);
    m_openSettings->setVisible(!allowed);
    // The border is painted by the row itself, so its colour follows the flag only through a
    // repaint of the row.
    update();
}

void PermissionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Border::paint(painter,
                  rect(),
                  permissionRowCornerRadius,
                  m_allowed ? Theme::line : Theme::outline,
                  Theme::inset);
}
