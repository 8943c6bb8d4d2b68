/*
 * Runs the two rendering programs once into one temporary folder, then checks the pictures they
 * left there. One test compares the renders with the stored goldens, the other has zbarimg decode
 * the code in the link menu and compares the text with the service's preview link. The folder and
 * the success flag are static and shared by the tests, so each test first asserts that both
 * programs ended well.
 */
#include <string>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExtraPreviewStates.h"
#include "GoldenCompare.h"
#include "PendrowelDisplay/preview/Renderer.h"
#include "RenderProgram.h"
#include "core/BuildSettings.h"

namespace {

// Every render once per run of this test program: the screenshot mode's, made by the program
// itself, and the looks only the goldens hold.
class Goldens : public testing::Test
{
protected:
    // googletest calls this once before the first test of the suite, so the slow renders are not
    // repeated for each test.
    static void SetUpTestSuite()
    {
        renders = new QTemporaryDir;
        const RenderRun screenshots = runRenderProgram(QStringLiteral(PENDROWEL_RENDER_PROGRAM),
                                                       {QStringLiteral("-renderMenus"), folder()});
        const RenderRun extra = runRenderProgram(QStringLiteral(PENDROWEL_PREVIEW_RENDERS),
                                                 {QStringLiteral("--extra-states"), folder()});
        // runRenderProgram gives -1 for a crash, so a crash of either program clears the flag just
        // as an exit code other than 0 does.
        rendered = screenshots.exitCode == 0 && extra.exitCode == 0;
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the renders from the disk.
        delete renders;
        renders = nullptr;
    }

    static QString folder() { return renders->filePath(QStringLiteral("renders")); }

    static QString render(const std::string &name)
    {
        // "menu-link" becomes menu-link.png in the shared folder.
        return QDir(folder()).filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    }

    static inline QTemporaryDir *renders = nullptr;
    static inline bool rendered = false;
};

TEST_F(Goldens, EveryRenderIsWithinToleranceOfItsGolden)
{
    ASSERT_TRUE(rendered);
    std::vector<preview::State> states = Renderer::states();
    // Appended to the screenshot states so that one loop covers what both programs wrote.
    for (preview::State &state : extraPreviewStates()) {
        states.push_back(std::move(state));
    }
    const QDir goldens(QStringLiteral(PENDROWEL_GOLDENS_FOLDER));
    const QDir diffs(QStringLiteral(PENDROWEL_GOLDEN_DIFFS_FOLDER));
    for (const preview::State &state : states) {
        const QString file = QString::fromStdString(state.name) + QStringLiteral(".png");
        const QString mismatch =
            goldenMismatch(render(state.name), goldens.filePath(file), diffs.filePath(file));
        // An empty text means a match. The check is not fatal, so one differing picture does not
        // hide the others.
        EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString();
    }
}

TEST_F(Goldens, TheLinkCodeReadsAsThePreviewLink)
{
    ASSERT_TRUE(rendered);
    QProcess zbar;
    // The tool has to be on the PATH. --raw prints the decoded text without the code type in
    // front, and -q leaves out the statistics.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), render("menu-link")});
    ASSERT_TRUE(zbar.waitForFinished(60'000));
    EXPECT_EQ(zbar.exitCode(), 0) << "zbarimg found no code in "
                                  << render("menu-link").toStdString();
    // Trimmed because zbarimg ends its output with a newline.
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString(),
              std::string(buildSettings::serviceOrigin) + "/l/preview");
}

} // namespace
