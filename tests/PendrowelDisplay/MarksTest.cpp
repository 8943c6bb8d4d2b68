/*
 * Renders the ring-and-bar mark, the lockup widget and the menu bar image, and samples single
 * points to prove their shapes and colours. Sample points are given in points, while the pictures
 * made here hold two pixels for each. A mark is painted onto a clear image, a lockup is captured
 * as a widget, and the menu bar image is taken from its icon. Points on the ring, in its gap and
 * beside it show that it is open on the right. Sizes, accessible names and descriptions are
 * checked without sampling.
 */
#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Lockup.h"
#include "PendrowelDisplay/kit/Mark.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/MenuBarImage.h"
#include "support/WidgetPicture.h"

namespace {

// A transparent picture, two pixels per point, `size` points large.
QImage clearPicture(QSizeF size)
{
    // Rounded to whole pixels: a frame of 42.2 by 20 points gives 84 by 40. The format has an
    // alpha channel, so unpainted places can be told apart.
    QImage image((size * 2).toSize(), QImage::Format_ARGB32);
    // With the ratio set, a painter on this image works in points.
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so the alpha checks need this fill.
    image.fill(Qt::transparent);
    return image;
}

int alphaAt(const QImage &image, QPointF point)
{
    return colourAt(image, point).alpha();
}

TEST(Mark, Is2Point11TimesAsWideAsHigh)
{
    const Mark mark{20, Theme::text};

    // 20 * 2.11 = 42.2, compared with a tolerance because the product need not be exact in binary.
    EXPECT_NEAR(mark.frame().width(), 42.2, 1e-9);
    EXPECT_EQ(mark.frame().height(), 20);
}

TEST(Mark, RingIsOpenOnItsRightBesideTheBar)
{
    const Mark mark{20, Theme::accent};
    QImage image = clearPicture(mark.frame());
    QPainter painter(&image);
    mark.paint(painter, {0, 0});
    // Ends painting before the pixels are read.
    painter.end();
    // The ring: centred at (9.5, 10) with radius 7.6; the bar from x 22.2 to 42.2.
    EXPECT_EQ(alphaAt(image, {17.1, 10}), 0) << "gap";
    // On the ring's line at the left, 9.5 - 7.6 = 1.9, as the next point is at the top, 10 - 7.6 =
    // 2.4. The gap was sampled at the opposite side, 9.5 + 7.6 = 17.1.
    EXPECT_EQ(alphaAt(image, {1.9, 10}), 255);
    EXPECT_EQ(alphaAt(image, {9.5, 2.4}), 255);
    EXPECT_EQ(alphaAt(image, {9.5, 10}), 0) << "inside the ring";
    EXPECT_EQ(alphaAt(image, {20.5, 10}), 0) << "between ring and bar";
    // The middle of the bar, half way between 22.2 and 42.2.
    EXPECT_EQ(colourAt(image, {32.2, 10}).name(), Theme::accent.name());
}

TEST(Lockup, IsOnePointPerUnitAt84AndScalesWithItsHeight)
{
    EXPECT_EQ(Lockup(84).frame(), QSizeF(174, 84));
    Lockup small(44);
    EXPECT_NEAR(small.frame().width(), 174.0 * 44 / 84, 1e-9);
    // The width is 174 * 44 / 84 = 91.14, and the hint rounds up so that the whole frame fits.
    EXPECT_EQ(small.sizeHint(), QSize(92, 44));
}

TEST(Lockup, IsOneElementNamedPendrowel)
{
    Lockup lockup(44);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&lockup);
    ASSERT_NE(element, nullptr);

    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Pendrowel"));
    // With no child elements, a screen reader meets one thing with one name.
    EXPECT_EQ(element->childCount(), 0);
}

TEST(Lockup, DrawsTheRingOpenOnItsRightAndTheNameOnTheBadge)
{
    Lockup lockup(84);
    const QImage shown = picture(lockup);

    // At height 84 a unit is a point. The ring is centred at 42, 42 with radius 32, so 74 is its
    // right side, where the card shows through, and 10 its left side and top.
    EXPECT_EQ(colourAt(shown, {74, 42}).name(), Theme::card.name()) << "ring's gap";
    EXPECT_EQ(colourAt(shown, {10, 42}).name(), Theme::white.name());
    EXPECT_EQ(colourAt(shown, {42, 10}).name(), Theme::white.name());
    EXPECT_EQ(colourAt(shown, {86, 42}).name(), Theme::card.name()) << "between ring and badge";
    // Half way across the badge and 2.8 points below its top edge at 17.2.
    EXPECT_EQ(colourAt(shown, {132, 20}).name(), Theme::white.name()) << "badge above the name";
    EXPECT_TRUE(showsColour(shown, QRectF(90, 17.2, 84, 49.6), Theme::ink));
    // This area stops two points short of the badge, so ink found in it would be lettering outside
    // the badge.
    EXPECT_FALSE(showsColour(shown, QRectF(0, 0, 88, 84), Theme::ink));
}

TEST(MenuBarImage, Is22By18PointsAtEveryScale)
{
    const QIcon icon = menuBarImage(false).image;

    EXPECT_EQ(icon.pixmap(QSize(22, 18), 1.0).size(), QSize(22, 18));
    const QPixmap sharp = icon.pixmap(QSize(22, 18), 2.0);
    EXPECT_EQ(sharp.size(), QSize(44, 36));
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
}

QImage trayPicture(bool live)
{
    // Live and idle pictures get the same format and ratio, so they can be compared pixel by pixel
    // and sampled in points.
    QImage image = menuBarImage(live)
                       .image.pixmap(QSize(22, 18), 2.0)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    return image;
}

TEST(MenuBarImage, RingIsOpenOnTheRightAndWhite)
{
    const QImage idle = trayPicture(false);

    EXPECT_EQ(alphaAt(idle, {15.9, 9}), 0) << "in the gap, inside the hollow bar";
    // The ring is centred at 9, 9 with radius 6.9: its left side is at 2.1 and its gap at 15.9.
    EXPECT_EQ(colourAt(idle, {2.1, 9}), QColor(Theme::white)) << "the ring's left side";
    EXPECT_EQ(colourAt(idle, {9, 2.1}), QColor(Theme::white)) << "the ring's top";
}

TEST(MenuBarImage, LiveAndIdleDifferOnlyInsideTheBar)
{
    const QImage live = trayPicture(true);
    const QImage idle = trayPicture(false);
    // The live bar's rectangle, one point larger on every side; y up and y down agree here.
    const QRectF bar = QRectF(7.2, 6.2, 13.6, 5.6).adjusted(-1, -1, 1, 1);

    bool differ = false;
    for (int y = 0; y < live.height(); ++y) {
        for (int x = 0; x < live.width(); ++x) {
            if (live.pixel(x, y) != idle.pixel(x, y)) {
                differ = true;
                // Takes the pixel's centre and halves it into points: pixel 28, 18 becomes 14.25,
                // 9.25.
                EXPECT_TRUE(bar.contains(QPointF(x + 0.5, y + 0.5) / 2))
                    << "pixel " << x << ", " << y;
            }
        }
    }
    // Two equal pictures would pass the loop without a single check.
    EXPECT_TRUE(differ);
    // The bar's centre, 7.2 + 6.8 and 6.2 + 2.8: filled when live, hollow when idle.
    EXPECT_EQ(alphaAt(live, {14, 9}), 255);
    EXPECT_EQ(alphaAt(idle, {14, 9}), 0);
}

TEST(MenuBarImage, DescribesTheState)
{
    EXPECT_EQ(menuBarImage(true).description, QStringLiteral("Pendrowel Display, live"));
    EXPECT_EQ(menuBarImage(false).description, QStringLiteral("Pendrowel Display"));
}

} // namespace
