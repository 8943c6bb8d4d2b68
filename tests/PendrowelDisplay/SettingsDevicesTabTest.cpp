/*
 * Checks the Devices tab: which computers and cars it lists, how the car card draws its rules, and
 * what the Unlink confirmation does. Cars are written through LinkedScreens into the fixture's
 * secrets and defaults, and the model is told their number with setLinkedCount; the tab is then
 * read back as texts, widgets and a picture. The unlink tests put the user's answer in the
 * fixture's desktop first, click the button, and then compare the model, the view's state and the
 * stores.
 */
#include <QTest>

#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/SettingsPieces.h"
#include "SettingsFixture.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

const std::string footnoteMacs =
    "Your other computers are listed, and removed, in Pendrowel on your iPhone.";
const std::string footnoteCars = "Cars are paired, named and removed in Pendrowel on your iPhone.";

// One linked state and the texts it must give. A screen with no entry in names is allowed, and
// gets a title made by the tab.
struct CarsCase
{
    std::string name;
    MacLink::Secrets screens;
    MacLink::Names names;
    std::vector<std::string> texts; // the whole tab, in reading order
};

class DevicesTabCars : public SettingsTest, public ::testing::WithParamInterface<CarsCase>
{};

TEST_P(DevicesTabCars, ListEveryLinkedCarWithRulesBetween)
{
    const CarsCase &c = GetParam();
    makeView(SettingsTab::devices);
    // Storing the cars and telling the model are separate steps: this temporary object writes to
    // the stores, and the next line gives the model the count, 3 for three screens.
    LinkedScreens(fixture.secrets, *fixture.defaults).replace(c.screens, Bytes(32, 9), c.names);
    model->setLinkedCount(static_cast<int>(c.screens.size()));
    view->show();
    EXPECT_EQ(tabTexts(), c.texts);

    // The car card's rows: a rule under each but the last.
    // The lower of the tab's two cards.
    SettingsGroup *cars = nullptr;
    // Positions are mapped to the view so that the groups' heights share one origin, and the
    // visible group with the greatest y is kept. Groups that would stay hidden with the view shown
    // are passed over.
    for (SettingsGroup *group : view->findChildren<SettingsGroup *>()) {
        if (group->isVisibleTo(view.get())
            && (cars == nullptr
                || group->mapTo(view.get(), QPoint()).y()
                    > cars->mapTo(view.get(), QPoint()).y())) {
            cars = group;
        }
    }
    ASSERT_NE(cars, nullptr);
    const auto rows = cars->findChildren<SettingsCell *>(Qt::FindDirectChildrenOnly);
    // With no cars the card still has one row, for "No cars yet", so 0 screens give 1 row and 3
    // screens give 3.
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), std::max<std::size_t>(c.screens.size(), 1));
    // The last row ends on the card's border, which has the rule's colour: it must bring no
    // rule of its own.
    const QImage image = shot();
    // Three rows are sampled at index 0 and 1; a single row skips the loop.
    for (qsizetype index = 0; index + 1 < rows.size(); ++index) {
        // The middle of the row's lowest line of pixels: a row 50 high is sampled at y 49, and the
        // half added below aims inside that line.
        const QPoint bottom =
            rows[index]->mapTo(view.get(),
                               QPoint(rows[index]->width() / 2, rows[index]->height() - 1));
        EXPECT_EQ(colourAt(image, bottom + QPointF(0, 0.5)), Theme::line) << index;
    }
    EXPECT_TRUE(rows.back()->last());
    view->hide();
}

// The cases also fix the titles. A single unnamed car is "Your car"; among three, the unnamed
// second one is "Car screen 2", after its place in the list. The name with tags must appear as
// typed, and "Unlink…" is expected only where a car is linked.
INSTANTIATE_TEST_SUITE_P(
    Linked,
    DevicesTabCars,
    ::testing::Values(CarsCase{"NoCars",
                               {},
                               {},
                               {"COMPUTERS",
                                "Test Mac",
                                "This computer. Not linked with your iPhone.",
                                footnoteMacs,
                                "CARS",
                                "No cars yet",
                                "Link this computer with your iPhone to add the cars paired there.",
                                footnoteCars}},
                      CarsCase{"OneCar",
                               {{"a", Bytes(32, 1)}},
                               {},
                               {"COMPUTERS",
                                "Test Mac",
                                "Unlink…",
                                "This computer",
                                footnoteMacs,
                                "CARS",
                                "Your car",
                                "Starts without a code",
                                footnoteCars}},
                      CarsCase{"ThreeCars",
                               {{"a", Bytes(32, 1)}, {"b", Bytes(32, 2)}, {"c", Bytes(32, 3)}},
                               {{"a", "Family car"}, {"c", "<b>Van</b>"}},
                               {"COMPUTERS",
                                "Test Mac",
                                "Unlink…",
                                "This computer",
                                footnoteMacs,
                                "CARS",
                                "Family car",
                                "Starts without a code",
                                "Car screen 2",
                                "Starts without a code",
                                "<b>Van</b>",
                                "Starts without a code",
                                footnoteCars}}),
    CaseName());

class DevicesTabTest : public SettingsTest
{
protected:
    void linkOneCar()
    {
        LinkedScreens(fixture.secrets, *fixture.defaults)
            .replace({{"a", Bytes(32, 1)}}, Bytes(32, 9), {{"a", "Family car"}});
        model->setLinkedCount(1);
    }

    // The answer must already be in fixture.desktop.answers, because the callers read the outcome
    // as soon as this returns.
    void clickUnlink()
    {
        view->show();
        QTest::mouseClick(button<Outline>(QStringLiteral("Unlink…")), Qt::LeftButton);
        view->hide();
    }
};

TEST_F(DevicesTabTest, AComputerWithoutANameIsThisMac)
{
    ModelServices services = fixture.services();
    // The name is emptied in the services before a new model is built from them, and the view is
    // made after that, so both start without a name.
    services.computerName.clear();
    model = std::make_unique<Model>(services);
    makeView(SettingsTab::devices);
    const auto all = texts();
    // std::count compares whole strings, so the longer sentence that begins with the same words
    // doesn't count.
    EXPECT_EQ(std::count(all.begin(), all.end(), "This computer"), 1) << "the title";
    EXPECT_TRUE(shows("This computer. Not linked with your iPhone."));
}

TEST_F(DevicesTabTest, UnlinkAsksFirstAndCancelKeepsTheLink)
{
    makeView(SettingsTab::devices);
    linkOneCar();
    // Answers are positions in the alert's buttons: 0 is Unlink, 1 is Cancel, and -1 means that no
    // button was pressed.
    fixture.desktop.answers = {1};
    clickUnlink();
    ASSERT_EQ(fixture.desktop.alerts.size(), 1u);
    const Desktop::Alert &alert = fixture.desktop.alerts.front();
    EXPECT_EQ(alert.message, "Unlink this computer?");
    EXPECT_EQ(alert.informativeText, "This computer forgets your cars.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Unlink", "Cancel"}));
    // These are positions in the buttons too: Unlink is the destructive one and Cancel the one
    // that backs out.
    EXPECT_EQ(alert.destructive, 0u);
    EXPECT_EQ(alert.cancel, 1u);
    EXPECT_EQ(model->linkedCount(), 1);
    EXPECT_TRUE(shows("Family car"));
    EXPECT_FALSE(view->state().confirmUnlink);
}

TEST_F(DevicesTabTest, AnyDismissalEndsTheConfirmation)
{
    // Cancel, Escape or closing (no button), and Unlink.
    for (const int answer : {1, -1, 0}) {
        // The car is linked again on each pass, so every answer meets a linked computer.
        makeView(SettingsTab::devices);
        linkOneCar();
        fixture.desktop.answers = {answer};
        clickUnlink();
        EXPECT_FALSE(view->state().confirmUnlink) << answer;
        // Only answer 0 brings the count to 0. Both 1 and -1 leave the one car linked, so closing
        // the alert must not count as consent.
        EXPECT_EQ(model->linkedCount(), answer == 0 ? 0 : 1) << answer;
    }
}

TEST_F(DevicesTabTest, UnlinkForgetsTheCars)
{
    makeView(SettingsTab::devices);
    linkOneCar();
    fixture.desktop.answers = {0};
    clickUnlink();
    EXPECT_EQ(model->linkedCount(), 0);
    // A new LinkedScreens reads the stores themselves, which shows that the saved cars are gone as
    // well as the model's count.
    EXPECT_TRUE(LinkedScreens(fixture.secrets, *fixture.defaults).ids().empty());
    EXPECT_TRUE(shows("No cars yet"));
    EXPECT_FALSE(shows("Family car"));
    EXPECT_FALSE(shows("Unlink…"));
    EXPECT_TRUE(shows("This computer. Not linked with your iPhone."));
}

} // namespace
