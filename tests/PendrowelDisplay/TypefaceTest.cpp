/*
 * Checks how font weights map to faces, which folder the faces are registered from, and how
 * requested sizes turn into pixels. The parameterised suites each pair a struct of inputs and
 * expected results with a fixture, and their cases are instantiated with names from CaseName().
 * The folder cases build a temporary tree from real font files and compare the paths
 * registerFrom() returns. The later tests measure text, since the width of a string shows which
 * face and size Qt really used.
 */
#include <functional>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The macro must expand to a string literal, because QStringLiteral builds its data at compile
// time.
const QString fontsFolder = QStringLiteral(PENDROWEL_FONTS_FOLDER);

struct WeightCase
{
    std::string name;
    QFont::Weight weight;
    QString face;
};

// Nine weights share four faces: everything up to Normal expects Regular, Medium and DemiBold have
// their own, and everything from Bold up expects Bold. ExtraLight, for example, expects
// SchibstedGrotesk-Regular.
std::vector<WeightCase> weightCases()
{
    const QString bold = QStringLiteral("SchibstedGrotesk-Bold");
    const QString semiBold = QStringLiteral("SchibstedGrotesk-SemiBold");
    const QString medium = QStringLiteral("SchibstedGrotesk-Medium");
    const QString regular = QStringLiteral("SchibstedGrotesk-Regular");
    return {
        {"Thin", QFont::Thin, regular},
        {"ExtraLight", QFont::ExtraLight, regular},
        {"Light", QFont::Light, regular},
        {"Normal", QFont::Normal, regular},
        {"Medium", QFont::Medium, medium},
        {"DemiBold", QFont::DemiBold, semiBold},
        {"Bold", QFont::Bold, bold},
        {"ExtraBold", QFont::ExtraBold, bold},
        {"Black", QFont::Black, bold},
    };
}

class Weights : public testing::TestWithParam<WeightCase>
{};

TEST_P(Weights, PickTheirFace)
{
    EXPECT_EQ(Typeface::name(GetParam().weight), GetParam().face);
}

INSTANTIATE_TEST_SUITE_P(Typeface, Weights, testing::ValuesIn(weightCases()), CaseName());

// Folders as a bundle and a development build would have them, filled per case.
struct FolderCase
{
    std::string name;
    QStringList inBundle; // font files copied into the bundle's resources folder
    QStringList inDevelopment; // and into the development folder
    QStringList registered; // "bundle/…" or "development/…"
};

std::vector<FolderCase> folderCases()
{
    // Taken from Typeface itself, so the full cases follow its list of files when that changes.
    const QStringList all = Typeface::fileNames();
    const QString bold = QStringLiteral("SchibstedGrotesk-Bold.ttf");
    // Builds the expected relative paths: "bundle" with the bold file gives
    // "bundle/SchibstedGrotesk-Bold.ttf".
    const auto in = [](const QString &folder, const QStringList &files) {
        QStringList paths;
        for (const QString &file : files) {
            paths << folder + QLatin1Char('/') + file;
        }
        return paths;
    };
    return {
        {"BundleHoldsThem", all, all, in(QStringLiteral("bundle"), all)},
        {"EmptyBundleFallsBackToDevelopment", {}, all, in(QStringLiteral("development"), all)},
        {"OneFileInBundleIsAllThatIsRegistered", {bold}, all, in(QStringLiteral("bundle"), {bold})},
        {"NoFilesAnywhere", {}, {}, {}},
    };
}

class Folders : public testing::TestWithParam<FolderCase>
{
protected:
    // Only builds the path and creates nothing, which lets the test name a folder that does not
    // exist.
    QString folder(const QString &name) const { return m_root.filePath(name); }

    // The folder is made even for an empty list, so such a case tests a folder that exists without
    // fonts, which differs from a missing one. ASSERT_TRUE needs a function returning void.
    void fill(const QString &name, const QStringList &files) const
    {
        ASSERT_TRUE(QDir(m_root.path()).mkpath(name));
        for (const QString &file : files) {
            ASSERT_TRUE(
                QFile::copy(QDir(fontsFolder).filePath(file), QDir(folder(name)).filePath(file)));
        }
    }

    QTemporaryDir m_root;
};

TEST_P(Folders, RegisterTheFirstFolderHoldingAnyFile)
{
    fill(QStringLiteral("bundle"), GetParam().inBundle);
    fill(QStringLiteral("development"), GetParam().inDevelopment);

    // The order is the order of preference. The missing folder comes first to show that it is
    // passed over and does not end the search.
    const QStringList registered = Typeface::registerFrom({folder(QStringLiteral("missing")),
                                                           folder(QStringLiteral("bundle")),
                                                           folder(QStringLiteral("development"))});

    // The temporary root differs per run, so it is put before the relative paths here. Comparing
    // lists also checks the order of registration.
    QStringList expected;
    for (const QString &path : GetParam().registered) {
        expected << m_root.filePath(path);
    }
    EXPECT_EQ(registered, expected);
}

INSTANTIATE_TEST_SUITE_P(Typeface, Folders, testing::ValuesIn(folderCases()), CaseName());

TEST(Typeface, AFileThatDoesNotLoadStillEndsTheSearch)
{
    QTemporaryDir root;
    // The name is that of a real face, so the folder counts as holding a font file although its
    // content cannot load.
    QFile broken(root.filePath(QStringLiteral("SchibstedGrotesk-Regular.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    // Closing flushes the bytes to disk before registerFrom() looks at the file.
    broken.close();

    // The second folder holds usable fonts, so an empty result shows that the search stopped at
    // the first.
    EXPECT_TRUE(Typeface::registerFrom({root.path(), fontsFolder}).isEmpty());
}

TEST(Typeface, TheFourFacesDiffer)
{
    // Two weights that fell back to one face would give equal widths for the same text and size.
    std::vector<qreal> advances;
    for (const QFont::Weight weight :
         {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        advances.push_back(QFontMetricsF(Typeface::font(weight, 20))
                               .horizontalAdvance(QStringLiteral("Pendrowel")));
    }
    // Starting b at a + 1 compares each of the six pairs once and no face with itself.
    for (std::size_t a = 0; a < advances.size(); ++a) {
        for (std::size_t b = a + 1; b < advances.size(); ++b) {
            EXPECT_GT(std::abs(advances[a] - advances[b]), 0.1) << "faces " << a << " and " << b;
        }
    }
}

struct SizeCase
{
    std::string name;
    std::function<QFont(qreal)> font;
};

class Sizes : public testing::TestWithParam<SizeCase>
{};

// Sizes are logical pixels, not points; Qt matches fonts at whole pixel sizes only, so the live
// details' 10.5 draws at 11.
TEST_P(Sizes, AreLogicalPixelsRoundedToWholeOnes)
{
    const QString text = QStringLiteral("mac  1306x746  captured 30 fps");
    const QFont fractional = GetParam().font(10.5);
    // 22 is twice the 11 that 10.5 rounds to, so doubling the smaller width should give the larger
    // one. Drawn unrounded, it would reach about 21/22 of it.
    const QFont whole = GetParam().font(22);

    EXPECT_EQ(QFontInfo(whole).pixelSize(), 22);
    EXPECT_EQ(QFontInfo(fractional).pixelSize(), 11);
    EXPECT_NEAR(QFontMetricsF(fractional).horizontalAdvance(text) * 2,
                QFontMetricsF(whole).horizontalAdvance(text),
                0.5);
}

INSTANTIATE_TEST_SUITE_P(Fonts,
                         Sizes,
                         testing::Values(SizeCase{"Typeface",
                                                  [](qreal px) {
                                                      return Typeface::font(QFont::Normal, px);
                                                  }},
                                         SizeCase{"Monospaced",
                                                  [](qreal px) {
                                                      return SystemFont::monospaced(QFont::Normal,
                                                                                    px);
                                                  }}),
                         CaseName());

} // namespace
