/*
 * Checks the frame around the Settings tabs: which tab's content shows, how the sidebar marks the
 * chosen row, how headings and cells are drawn, and when the capture device list is looked up.
 * Most tests build a view with `makeView` and read it back as texts or as a picture, so they judge
 * what the owner would see. The refresh tests share one simulated clock: `plug` changes the
 * devices, `advance` moves time, and a signal spy counts what reached the model. The last test
 * goes through the app's own window registry instead of making a view itself.
 */
#include <chrono>
#include <vector>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/SettingsPieces.h"
#include "PendrowelDisplay/views/SettingsView.h"
#include "PendrowelDisplay/views/SetupView.h"
#include "PendrowelDisplay/views/TabRow.h"
#include "PendrowelDisplay/views/WindowContents.h"
#include "SettingsFixture.h"
#include "support/CaseName.h"
#include "support/TurkishLocale.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

struct TabCase
{
    std::string name;
    SettingsTab tab;
    std::string shown; // a text only that tab's content shows
};

// One text for each tab's content, none of which another tab shows.
const std::vector<std::string> tabMarks{"GENERAL",
                                        "PICTURE",
                                        "LAST NUMBERS",
                                        "COMPUTERS",
                                        "Pendrowel Display"};

// Joins the Settings fixture to the case table, so each case gets its own model and view.
class SettingsTabs : public SettingsTest, public ::testing::WithParamInterface<TabCase>
{};

// Looks for all five marks on the chosen tab, not only its own. With `SettingsTab::devices` only
// "COMPUTERS" may be found, so content left over from another tab fails as surely as content that
// is missing.
TEST_P(SettingsTabs, ShowTheContentOfTheChosenTab)
{
    makeView(GetParam().tab);
    for (const std::string &mark : tabMarks) {
        EXPECT_EQ(shows(mark), mark == GetParam().shown) << mark;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabs,
    SettingsTabs,
    ::testing::Values(TabCase{"General", SettingsTab::general, "GENERAL"},
                      TabCase{"Display", SettingsTab::display, "PICTURE"},
                      TabCase{"Connection", SettingsTab::connection, "LAST NUMBERS"},
                      TabCase{"Devices", SettingsTab::devices, "COMPUTERS"},
                      TabCase{"About", SettingsTab::about, "Pendrowel Display"}),
    CaseName());

// The sidebar's row of `tab` in the view's points.
QRect rowArea(SettingsView &view, const QString &tab)
{
    // A row's own position is relative to its parent, so `mapTo` carries its corner into the
    // view's coordinates, which are those of the picture.
    for (TabRow *row : view.findChildren<TabRow *>()) {
        if (row->text() == tab) {
            return QRect(row->mapTo(&view, QPoint(0, 0)), row->size());
        }
    }
    // An empty rectangle stands for a tab that has no row.
    return {};
}

TEST_F(SettingsTest, ClickingATabMovesTheHighlight)
{
    SettingsView &settings = makeView();
    const auto highlighted = [&](const QString &tab) {
        // A new picture for each question, because the highlight moves between calls.
        const QImage image = shot();
        const QRect row = rowArea(settings, tab);
        // The fill at the row's right end, clear of the text; the name in white.
        const QColor fill = colourAt(image, QPointF(row.right() - 4, row.center().y()));
        // The name is drawn in white or in the muted colour, and exactly one of them must be
        // found. Both at once, or neither, fails here whichever state the row is in.
        const bool white = showsColour(image, row, Theme::white);
        const bool muted = showsColour(image, row, Theme::muted);
        EXPECT_EQ(white, !muted) << tab.toStdString();
        if (fill == Theme::control && white) {
            return true;
        }
        // Anything short of a full highlight has to be fully plain. A row with the control fill
        // but a muted name fails here rather than passing as not highlighted.
        EXPECT_EQ(fill, Theme::inset) << tab.toStdString();
        EXPECT_FALSE(white) << tab.toStdString();
        return false;
    };
    EXPECT_TRUE(highlighted(QStringLiteral("Display")));
    EXPECT_FALSE(highlighted(QStringLiteral("Devices")));

    // Rows are taken in the order `findChildren` gives them; index 3 is the Devices row, which the
    // state check below confirms.
    QTest::mouseClick(view->findChildren<TabRow *>().at(3), Qt::LeftButton);

    EXPECT_EQ(settings.state().tab, SettingsTab::devices);
    EXPECT_TRUE(shows("COMPUTERS"));
    EXPECT_FALSE(shows("PICTURE"));
    EXPECT_TRUE(highlighted(QStringLiteral("Devices")));
    EXPECT_FALSE(highlighted(QStringLiteral("Display")));
    // Only the chosen row carries the selected state.
    for (TabRow *row : view->findChildren<TabRow *>()) {
        EXPECT_EQ(row->isChecked(), row->text() == QStringLiteral("Devices"))
            << row->text().toStdString();
    }
}

TEST_F(SettingsTest, HeadingsAreCapitalsWhateverTheLanguage)
{
    // Turkish capitals 'i' as dotted 'İ'; the C library's too, where the locale exists here.
    const TurkishLocale turkish;
    // Kept so that the default can be put back; it is shared by the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    SettingsHeading heading(QStringLiteral("Picture"), QStringLiteral("trailing"));
    const auto texts = visibleTexts(heading);
    // The heading was built and read under Turkish rules, where "Picture" would become "PİCTURE".
    // The old default returns before the comparison, so later tests don't run in Turkish.
    QLocale::setDefault(before);
    // Only the title is put in capitals; the trailing text keeps its case.
    EXPECT_EQ(texts, (std::vector<std::string>{"PICTURE", "trailing"}));
}

TEST_F(SettingsTest, OnlyACellThatIsNotLastHasARuleUnderIt)
{
    for (const bool last : {false, true}) {
        QWidget host;
        host.resize(300, 80);
        SettingsCell *cell =
            SettingsView::cell(QStringLiteral("Title"), QStringLiteral("Note"), last, nullptr);
        // The host owns the cell from here on and destroys it at the end of each round.
        cell->setParent(&host);
        cell->resize(300, cell->heightForWidth(300));
        const QImage shot = picture(host);
        // Half a point above the lower edge, inside the last line of the cell, where the rule is
        // drawn.
        const qreal bottom = cell->height() - 0.5;
        EXPECT_EQ(colourAt(shot, QPointF(150, bottom)) == Theme::line, !last) << last;
    }
}

class SettingsRefresh : public SettingsTest
{
protected:
    // The model's list as "id=name" texts in its own order, so that a changed order or name shows
    // up in a comparison as well as a changed id.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> listed;
        for (const auto &device : model->captureDevices()) {
            listed.push_back(device.id + "=" + device.name);
        }
        return listed;
    }
};

TEST_F(SettingsRefresh, AssignsTheDeviceListOnlyWhenItChangedWhileShown)
{
    SettingsView &settings = makeView();
    // Made after the view, so that signals from building it don't count, and before `show`, whose
    // immediate look does.
    QSignalSpy changes(model.get(), &Model::changed);
    settings.show();
    EXPECT_EQ(changes.count(), 0) << "nothing plugged in, nothing assigned";

    struct Step
    {
        std::vector<std::pair<std::string, std::string>> plugged;
        int assignments; // in total, after the next pass
    };

    // The second step repeats the first and adds nothing to the total. Swapping the order of A and
    // B counts as a change (2 to 3), as does a new name under the same id (3 to 4) and the last
    // device going away (4 to 5).
    const std::vector<Step> steps{
        {{{"a", "Capture A"}}, 1},
        {{{"a", "Capture A"}}, 1},
        {{{"b", "Capture B"}, {"a", "Capture A"}}, 2},
        {{{"a", "Capture A"}, {"b", "Capture B"}}, 3},
        {{{"a", "Renamed A"}, {"b", "Capture B"}}, 4},
        {{}, 5},
    };
    for (const Step &step : steps) {
        const auto before = changes.count();
        plug(step.plugged);
        // Stops one millisecond short of the pass, then takes the last one. Each step thus uses
        // exactly one interval, which keeps the following steps in line with the timer.
        fixture.time.advance(SettingsView::refreshEvery - 1ms);
        EXPECT_EQ(changes.count(), before) << "before the pass";
        fixture.time.advance(1ms);
        EXPECT_EQ(changes.count(), step.assignments);
        std::vector<std::string> expected;
        for (const auto &[id, name] : step.plugged) {
            expected.push_back(id + "=" + name);
        }
        EXPECT_EQ(ids(), expected);
    }

    // The list is empty after the last step, so a single pass while hidden would find Capture A
    // and raise the count to 6.
    settings.hide();
    plug({{"a", "Capture A"}});
    fixture.time.advance(10 * SettingsView::refreshEvery);
    EXPECT_EQ(changes.count(), 5) << "no pass while hidden";
    EXPECT_TRUE(model->captureDevices().empty());
}

TEST_F(SettingsRefresh, LooksAtOnceWhenShown)
{
    plug({{"a", "Capture A"}});
    SettingsView &settings = makeView();
    EXPECT_TRUE(model->captureDevices().empty()) << "made, not shown: no look";
    // No time is advanced here, so the device can only have come from a look made by showing the
    // view.
    settings.show();
    EXPECT_EQ(ids(), std::vector<std::string>{"a=Capture A"});
    settings.hide();
}

// Each window must hold its own view and not the other's, so swapped registrations fail on both
// sides.
TEST(WindowContents, SettingsKeysGetTheSettingsViewAndSetupTheSetupView)
{
    ModelFixture fixture;
    auto model = std::make_unique<Model>(fixture.services());
    registerWindowContents(*model);
    model->show("settings");
    model->show("setup");
    QWidget *settings = model->windows().window("settings");
    QWidget *setup = model->windows().window("setup");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(setup, nullptr);
    EXPECT_NE(settings->findChild<SettingsView *>(), nullptr);
    EXPECT_EQ(settings->findChild<SetupView *>(), nullptr);
    EXPECT_NE(setup->findChild<SetupView *>(), nullptr);
    EXPECT_EQ(setup->findChild<SettingsView *>(), nullptr);
    // Both windows are closed before the model is settled, while the fixture's services still
    // exist.
    model->close("settings");
    model->close("setup");
    fixture.settle(model);
}

} // namespace
