/*
 * Lays the kit's widgets out at fixed widths and checks the sizes and positions they end up with.
 * Expected text widths are measured with the kit's own typeface rather than written down, and
 * labels are found by their text or position among a widget's children. Geometry is meaningful
 * only after `layOut` has run, so each test that reads it sizes its widget or window first. The
 * baseline test goes further and looks for ink in the rendered picture.
 */
#include <algorithm>

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/Row.h"
#include "PendrowelDisplay/kit/Steps.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "support/WidgetPicture.h"

namespace {

// `piece` laid out in a column `width` points wide, as a window's content would be.
class Column
{
public:
    // The layout makes `piece` a child of the window, which deletes it when the column goes. So
    // `piece` must come from `new`, and must not be used after its Column.
    Column(QWidget *piece, int width)
    {
        auto *layout = new QVBoxLayout(&m_window);
        // Without this the style's default margins would take part of the width offered.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(piece);
        // Takes up the rest of the 600 points, so that the piece is not stretched to fill the
        // height.
        layout->addStretch();
        m_window.resize(width, 600);
        layOut(m_window);
    }

private:
    QWidget m_window;
};

TEST(Primary, SpansTheWidthOfferedAt46High)
{
    for (const int width : {40, 200, 324, 600}) {
        auto *button = new Primary(QStringLiteral("Link with iPhone"), true);
        Column column(button, width);

        EXPECT_EQ(button->size(), QSize(width, 46)) << "offered " << width;
    }
}

TEST(Outline, HugsItsLabelAt30High)
{
    const QFontMetricsF metrics(Typeface::font(QFont::Medium, 12));
    for (const QString &label :
         {QStringLiteral("Settings"), QStringLiteral("Open Screen Recording settings")}) {
        auto *button = new Outline(label);
        // Far wider than the button needs, so one that fills its column instead of hugging its
        // label fails.
        Column column(button, 600);

        EXPECT_EQ(button->height(), 30);
        // 22 points go to the space around the text. The tolerance of 1 covers rounding to whole
        // points: an advance of 100.4 passes with a width of 122 or 123.
        EXPECT_NEAR(button->width(), metrics.horizontalAdvance(label) + 22, 1)
            << label.toStdString();
    }
}

// Searches all descendants and gives the first label with exactly this text, or null; callers
// assert on that before using it.
QLabel *labelShowing(const QWidget &parent, const QString &text)
{
    for (QLabel *label : parent.findChildren<QLabel *>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

TEST(Row, ALongNoteWrapsAndKeepsTheTrailingViewInside)
{
    // The sentence with its space has 55 characters; six of them make 330, cut to 300.
    const QString longNote =
        QStringLiteral("Taps and scrolls on the car's screen move the pointer. ")
            .repeated(6)
            .left(300);
    auto *trailing = new Switch(QStringLiteral("Touch"), true, {});
    auto *row = new Row(QStringLiteral("Touch from the car"), longNote, trailing);
    auto *shortRow = new Row(QStringLiteral("Touch from the car"),
                             QStringLiteral("Short."),
                             new Switch(QStringLiteral("Touch"), true, {}));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    layout->addWidget(shortRow);
    layout->addStretch();
    window.resize(324, 800);
    layOut(window);

    EXPECT_EQ(row->width(), 324);
    // The short row is the measure of a note that needs no wrapping, so the extra height must come
    // from the long note's further lines.
    EXPECT_GT(row->height(), shortRow->height() + 40);
    EXPECT_EQ(trailing->size(), QSize(40, 24));
    // QRect::right() is x + width - 1, so 323 is the last column inside a row 324 wide.
    EXPECT_LE(trailing->geometry().right(), 323);
    // Through QRectF, because QRect::center() rounds to whole numbers.
    EXPECT_NEAR(QRectF(trailing->geometry()).center().y(), row->height() / 2.0, 1);
    QLabel *note = labelShowing(*row, longNote);
    ASSERT_NE(note, nullptr);
    // Keeps the note clear of the switch: with the switch at x 284, the note's last column may be
    // 272 at most.
    EXPECT_LE(note->geometry().right(), trailing->x() - 12);
    // A label lower than its text needs at this width would cut off the last lines.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_LE(note->geometry().bottom(), row->height() - 1);
}

TEST(Row, WithoutANoteTheTitleIsCentredAgainstTheTrailingView)
{
    auto *trailing = new Primary(QStringLiteral("Start"), true);
    // A Primary otherwise takes the width it is offered, which would squeeze the title.
    trailing->setFixedWidth(80);
    Row row(QStringLiteral("Sound"), std::nullopt, trailing);
    row.resize(324, row.sizeHint().height());
    layOut(row);

    QLabel *title = labelShowing(row, QStringLiteral("Sound"));
    ASSERT_NE(title, nullptr);
    // Exactly one label: a missing note must not leave an empty label behind, which could push the
    // title off centre.
    EXPECT_EQ(row.findChildren<QLabel *>().size(), 1);
    EXPECT_EQ(row.height(), 46);
    EXPECT_NEAR(QRectF(title->geometry()).center().y(),
                QRectF(trailing->geometry()).center().y(),
                1);
}

// Car names, server messages and release notes reach these labels: markup in them is shown as
// text, never obeyed.
TEST(Row, ShowsOutsideTextAsItStands)
{
    const QString marked = QStringLiteral("<b>Ava</b>");
    Row row(marked, marked, new Switch(QStringLiteral("Touch"), false, {}));
    Steps steps({marked});
    const QFontMetricsF regular(Typeface::font(QFont::Normal, 13));

    for (const QWidget *owner :
         {static_cast<const QWidget *>(&row), static_cast<const QWidget *>(&steps)}) {
        const QList<QLabel *> shown = owner->findChildren<QLabel *>();
        // The text alone proves nothing, since a QLabel returns its markup unchanged even when it
        // renders it. The width tells: obeyed markup would measure about as wide as "Ava", while
        // the ten characters shown literally take more than twice that.
        const auto showing = std::count_if(shown.begin(), shown.end(), [&](const QLabel *label) {
            return label->text() == marked
                && label->sizeHint().width() > regular.horizontalAdvance(QStringLiteral("Ava")) * 2;
        });
        // The row shows the text as title and as note; the steps show it once, beside a number
        // that does not match.
        EXPECT_EQ(showing, owner == &row ? 2 : 1);
    }
}

TEST(Steps, NumberTenItemsFrom01To10)
{
    QStringList items;
    for (int i = 1; i <= 10; ++i) {
        items << QStringLiteral("Step %1").arg(i);
    }
    Steps steps(items);
    // The height follows from the width through wrapping, so it is asked for at the same 324.
    steps.resize(324, steps.heightForWidth(324));
    layOut(steps);

    QStringList numbers;
    QList<QLabel *> labels = steps.findChildren<QLabel *>();
    // findChildren follows the order of the object tree, not the places on screen. Sorting by y
    // and then x gives reading order.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QLabel *label : labels) {
        // Only the numbers start at the left edge; the item texts stand to their right.
        if (label->x() == 0) {
            numbers << label->text();
        }
    }
    EXPECT_EQ(numbers,
              QStringList({QStringLiteral("01"),
                           QStringLiteral("02"),
                           QStringLiteral("03"),
                           QStringLiteral("04"),
                           QStringLiteral("05"),
                           QStringLiteral("06"),
                           QStringLiteral("07"),
                           QStringLiteral("08"),
                           QStringLiteral("09"),
                           QStringLiteral("10")}));
}

TEST(Steps, EmptyTakesNoRoom)
{
    Steps steps({});

    EXPECT_EQ(steps.sizeHint().height(), 0);
    EXPECT_EQ(steps.minimumSizeHint().height(), 0);
}

// The lowest inked device row inside `area` (points): where text of digits sits.
int baselineRow(const QImage &shown, const QRectF &area)
{
    const qreal scale = shown.devicePixelRatio();
    // Turns points into device pixels and rounds outwards. At two pixels per point, x 8.5 with a
    // width of 9.5 becomes columns 17 to 35.
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
    // Stays -1 when the area holds no ink at all.
    int lowest = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // Anything that is not exactly the card colour counts as ink, faint antialiased edges
            // included, so the picture's background must be that colour.
            if (shown.pixelColor(x, y) != Theme::card) {
                lowest = y;
            }
        }
    }
    return lowest;
}

TEST(Steps, NumberAndTextShareTheirFirstBaseline)
{
    // A "1" sits on the baseline without overshoot, so the lowest ink of each part's ones is its
    // baseline; the number's "1" is the right half of "01".
    Steps steps({QStringLiteral("1111 1111 1111 1111 1111 1111 1111 1111 1111 1111 1111")});
    steps.resize(200, steps.heightForWidth(200));
    const QImage shown = picture(steps);
    const qreal firstLine = 12; // points: within the first line of both parts

    // Starts at 8.5 to leave out the "0", whose round foot may dip below the baseline.
    const int number = baselineRow(shown, QRectF(8.5, 0, 9.5, firstLine + 4));
    const int text = baselineRow(shown, QRectF(30, 0, 170, firstLine + 4));

    // Without ink in either area both rows would be -1, and the comparison below would pass.
    ASSERT_GE(number, 0);
    EXPECT_NEAR(number, text, 1) << "device rows; the ascents differ by two";
}

} // namespace
