/*
 * Checks the icons in two ways: by the pointers handed out, which show whether an image is kept or
 * shared, and by the pixels they leave when painted. `painted` gives the transparent canvas on
 * which single points or a whole area are then sampled. The widgets at the end are drawn through
 * `picture` instead, which takes their own size.
 */
#include <set>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Spinner.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/Glyph.h"
#include "support/CaseName.h"
#include "support/WidgetPicture.h"

namespace {

// `image` painted in `colour` over a transparent 24 × 24 box, two pixels per unit.
QImage painted(const TemplateImage &image, const QColor &colour)
{
    QImage shown(48, 48, QImage::Format_ARGB32);
    // With this ratio the painter works in units of the 24 × 24 box, while the image holds 48 × 48
    // pixels.
    shown.setDevicePixelRatio(2);
    // A new QImage has undefined contents; the checks for alpha 0 need this fill.
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    image.paint(painter, QRectF(0, 0, 24, 24), colour);
    return shown;
}

TEST(Glyph, IsDecodedOnceAndKept)
{
    const TemplateImage *first = Glyph::image(SettingsTab::display);

    ASSERT_NE(first, nullptr);
    // The same address on the second call shows that the first image was kept and not decoded
    // again.
    EXPECT_EQ(Glyph::image(SettingsTab::display), first);
}

TEST(Glyph, EveryTabHasOneOfItsOwn)
{
    std::set<const TemplateImage *> images;
    for (const SettingsTab tab : allSettingsTabs) {
        const TemplateImage *image = Glyph::image(tab);
        EXPECT_NE(image, nullptr) << key(tab);
        // `insert` reports false for a pointer already in the set, so two tabs that share one
        // image fail here, with the later one named.
        EXPECT_TRUE(images.insert(image).second) << key(tab) << " shares another tab's icon";
    }
}

TEST(Glyph, AboutShowsTheDotOverItsStem)
{
    const QImage shown = painted(*Glyph::image(SettingsTab::about), Theme::accent);

    // The three points lie on the vertical centre line, 16, 19.2 and 26 pixels down. The middle
    // one must be fully transparent, so a dot that runs into its stem fails.
    EXPECT_EQ(colourAt(shown, {12, 8}), QColor(Theme::accent)) << "the dot";
    EXPECT_EQ(colourAt(shown, {12, 9.6}).alpha(), 0) << "between dot and stem";
    EXPECT_EQ(colourAt(shown, {12, 13}), QColor(Theme::accent)) << "the stem";
}

TEST(Glyph, TheGearsAxisTeethReachToOneUnitFromTheEdges)
{
    const QImage shown = painted(*Glyph::image(SettingsTab::general), Theme::white);

    // Together the two loops bracket each tooth's tip: 1.75 units from an edge must be opaque and
    // 0.5 units must be clear, so the tip ends in between. On the far sides this gives 24 - 1.75 =
    // 22.25 and 24 - 0.5 = 23.5.
    for (const QPointF &inside :
         {QPointF(12, 1.75), QPointF(12, 22.25), QPointF(1.75, 12), QPointF(22.25, 12)}) {
        EXPECT_EQ(colourAt(shown, inside).alpha(), 255) << inside.x() << ", " << inside.y();
    }
    for (const QPointF &outside :
         {QPointF(12, 0.5), QPointF(12, 23.5), QPointF(0.5, 12), QPointF(23.5, 12)}) {
        EXPECT_EQ(colourAt(shown, outside).alpha(), 0) << outside.x() << ", " << outside.y();
    }
}

TEST(TemplateImages, ADrawingThatDoesNotDecodeGivesNone)
{
    TemplateImages images({{QStringLiteral("Broken"), QByteArrayLiteral("<svg><path d=")},
                           {QStringLiteral("Dot"), strokeDrawing("<path d=\"M12 12h.01\"/>")}});

    EXPECT_EQ(images.image(QStringLiteral("Broken")), nullptr);
    // Asked a second time because a failed decode must still give null once the first attempt is
    // behind it.
    EXPECT_EQ(images.image(QStringLiteral("Broken")), nullptr);
    // One broken drawing must not spoil the others in the same set.
    EXPECT_NE(images.image(QStringLiteral("Dot")), nullptr);
}

class Symbols : public testing::TestWithParam<std::string>
{};

TEST_P(Symbols, AreDrawnAsTemplates)
{
    const TemplateImage *image = Symbol::image(QString::fromStdString(GetParam()));
    ASSERT_NE(image, nullptr);

    EXPECT_TRUE(showsColour(painted(*image, Theme::green), QRectF(0, 0, 24, 24), Theme::green));
}

INSTANTIATE_TEST_SUITE_P(Symbol,
                         Symbols,
                         testing::Values("slider.horizontal.3",
                                         "iphone",
                                         "info.circle",
                                         "laptopcomputer",
                                         "chevron.up.chevron.down",
                                         "checkmark",
                                         "display",
                                         "cursorarrow",
                                         "lock"),
                         [](const testing::TestParamInfo<std::string> &symbol) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "info.circle" becomes "info_circle".
                             std::string name = symbol.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(SymbolView, IsAsLargeAsItsFont)
{
    SymbolView view(QStringLiteral("lock"), 13, Theme::muted);

    EXPECT_EQ(view.sizeHint(), QSize(13, 13));
    EXPECT_TRUE(showsColour(picture(view), QRectF(0, 0, 13, 13), Theme::muted));
}

TEST(Spinner, StandsStillInRenders)
{
    Spinner spinner;
    const QImage first = picture(spinner);

    // 32 pixels for the 16 points sampled below: two pixels per point.
    EXPECT_EQ(first.size(), QSize(32, 32));
    EXPECT_TRUE(showsColour(first, QRectF(0, 0, 16, 16), Theme::muted));
    // An animation that moved on between the two pictures would make them differ, and goldens with
    // a spinner could not be compared.
    EXPECT_EQ(picture(spinner), first);
}

} // namespace
