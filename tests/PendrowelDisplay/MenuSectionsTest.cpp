// What the menu shows for each state of the app model: the section the state chooses, the texts of
// each section's variants, and the colours of the few things that are drawn rather than written.
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/ArrangementDiagram.h"
#include "PendrowelDisplay/views/CodeBox.h"
#include "PendrowelDisplay/views/StrengthBars.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Texts = std::vector<std::string>;
using Prepare = std::function<void(MenuFixture &)>;

// The parsed version is dereferenced unchecked, so callers must pass a text that parses. The other
// fields are filled just enough to make a release.
Updater::Release release(const char *version)
{
    return {.version = *Updater::Version::parse(version),
            .url = {},
            .sha256 = {},
            .size = 1,
            .notes = {},
            .minOS = {}};
}

// Ends the idle, waiting, connecting and comparing texts. The link section closes with Quit alone,
// and the live one has neither line. It is defined above the lists that use it because constants
// in one file are built from top to bottom.
const Texts footer{"Linked with iPhone \u00B7 Parked use only", "Quit"};

// Appends the lists in the order given, with nothing removed, so texts that occur twice stay
// twice.
Texts joined(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// What an untouched model shows. The code under the car's-screen line appears although no room was
// set, and it keeps its form when a waiting room is set without a link.
const Texts linkTexts{
    "Pendrowel Display",
    "Link this computer with your iPhone",
    "Your iPhone knows your cars, so linking once means you never type a code again.",
    "01",
    "Open Pendrowel on your iPhone.",
    "02",
    "Under Display, choose Link a computer.",
    "03",
    "Scan this code.",
    "Getting a code",
    "Or type the code on the car's screen",
    "ABC 234",
    "Start",
    "Get Pendrowel for iPhone",
    "Quit",
};

// Leaves out the title, so that a case can put the update banner between the title and these
// texts.
const Texts idleTexts = joined({
    {"No car is waiting",
     "Looking for your cars",
     "01",
     "Park, then open the browser on the car's screen.",
     "02",
     "Go to pendrowel.example/display.",
     "03",
     "Your car appears here in a few seconds. No code needed.",
     "Start Display",
     "A car that isn't yours?",
     "Enter code\u2026",
     "Type the code shown on its screen",
     "Stay ready with the lid closed",
     "Link again from your iPhone to use this"},
    footer,
});

// Holds neither the room of the waiting screen nor an instruction to type it: once a car waits,
// the start button is all the owner needs. Without a label the car is called "Your car".
const Texts waitingTexts = joined({
    {"Pendrowel Display",
     "Your car",
     "Waiting on the car's screen",
     "Start Display",
     "Adds the car's screen as an extra display. Your computer's own screen is never shown.",
     "Picture",
     "Automatic",
     "Smooth",
     "Sharp",
     "Touch from the car's screen",
     "Works inside the extra display only"},
    footer,
});

const Texts connectingTexts = joined({
    {"Pendrowel Display",
     "Starting Display",
     "Setting up the extra display and the connection. This takes a few seconds.",
     "Cancel"},
    footer,
});

// Shown while a check number is set, ahead of every other section the cases combine it with.
const Texts compareTexts = joined({
    {"Pendrowel Display",
     "The car's screen should show this number",
     "123 456",
     "They match",
     "Not the same",
     "Nothing is sent until you confirm. If the car shows a different number, or no number, choose "
     "Not the same."},
    footer,
});

// "Automatic" is here twice: above "Picture" it is the setting in force, below it the first of the
// three choices. With no display placed, the hint falls back to the right.
const Texts liveTexts{
    "Pendrowel Display",
    "Live on your car",
    "Drag windows to the right to put them on the car's screen.",
    "Arrange\u2026",
    "Measuring the connection",
    "Details",
    "Automatic",
    "Picture",
    "Automatic",
    "Smooth",
    "Sharp",
    "Touch from the car's screen",
    "End Display",
};

// A model state and the complete list of texts it must give. The Height tests run the same cases,
// so a section added here gets its height checked as well.
struct SectionCase
{
    std::string name;
    Prepare prepare;
    Texts texts; // everything shown, in reading order
    bool settingsButton; // otherwise the live badge
};

// Between them the cases fix an order of precedence. A check number wins over running, and a busy
// model wins over a waiting screen. A waiting screen counts only once something is linked; without
// a link the link section stays. The update banner appears over the idle section but not while
// connecting, live or comparing.
std::vector<SectionCase> sectionCases()
{
    return {
        {"NothingLinked", [](MenuFixture &) {}, linkTexts, true},
        {"NothingLinkedWhileAScreenWaits",
         [](MenuFixture &f) { f.model.setWaitingRoom("ABC234"); },
         linkTexts,
         true},
        {"LinkedAndAScreenWaits",
         [](MenuFixture &f) {
             // The same room as in the case before; the link alone turns the link section into the
             // waiting one.
             f.link(1);
             f.model.setWaitingRoom("ABC234");
         },
         waitingTexts,
         true},
        {"LinkedAndNoScreenWaits",
         [](MenuFixture &f) { f.link(1); },
         joined({{"Pendrowel Display"}, idleTexts}),
         true},
        {"BusyWhileAScreenWaits",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setWaitingRoom("ABC234");
             f.model.setBusy(true);
         },
         connectingTexts,
         true},
        {"BusyHidesTheUpdate",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setBusy(true);
             // The update is set last, so it also must not bring the banner up in a section that
             // is already chosen.
             f.model.setUpdate(release("1.0.1"));
         },
         connectingTexts,
         true},
        {"Running",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setRunning(true);
             f.model.setUpdate(release("1.0.1"));
         },
         liveTexts,
         false},
        {"ACheckNumberWhileRunning",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setRunning(true);
             f.model.setUpdate(release("1.0.1"));
             // Running and the update stay set, so the number has to displace the live section by
             // itself, and the settings button returns in place of the badge.
             f.model.setCheckNumber("123 456");
         },
         compareTexts,
         true},
        {"AnUpdateWhileIdle",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setUpdate(release("1.0.1"));
         },
         joined({{"Pendrowel Display",
                  "Version 1.0.1 is available",
                  "Update",
                  "Installs in a moment and reopens."},
                 idleTexts}),
         true},
    };
}

class Sections : public testing::TestWithParam<SectionCase>
{};

// Compares the whole list, so one extra, missing or misplaced text fails the case.
TEST_P(Sections, FollowTheFirstMatchingState)
{
    MenuFixture menu;
    GetParam().prepare(menu);
    EXPECT_EQ(menu.texts(), GetParam().texts);
    // button() gives null for a hidden button, so this tells whether it shows, not whether it
    // exists.
    EXPECT_EQ(menu.button(QStringLiteral("Settings")) != nullptr, GetParam().settingsButton);
}

INSTANTIATE_TEST_SUITE_P(Menu, Sections, testing::ValuesIn(sectionCases()), CaseName());

// Checks a part of what a state shows, for variants that differ from a section's full list by a
// few texts.
struct TextCase
{
    std::string name;
    Prepare prepare;
    Texts shown; // in this order, among others
    // Matched as whole texts, not as parts of them: "Update" is absent while "Updating to version
    // 1.0.1" shows.
    Texts absent;
};

// A car's extra display of this program's own make, beside a main display 1440 × 900 at the
// origin.
void placeCar(MenuFixture &f, RectF bounds)
{
    // The main display comes first and is flagged as such. The second carries the vendor of the
    // program's own displays, which marks it as the car's.
    f.services.displays.addDisplay({0, 0, 1440, 900}, true);
    f.services.displays.addDisplay(bounds, false, VirtualDisplay::vendor);
}

// The smallest state that gives the live section; displays, power and lid are set by the cases
// that need them.
void live(MenuFixture &f)
{
    f.link(1);
    f.model.setRunning(true);
}

// Linked with no room waiting gives the idle section. The status then decides whether it and the
// detail are shown at all.
void idle(MenuFixture &f, const std::string &status, const std::string &detail)
{
    f.link(1);
    f.model.setStatus(status);
    f.model.setDetail(detail);
}

// Shown on power with the lid open while the car is an extra display. It is absent without power,
// with the lid closed, and while a capture device is sent.
const std::string lidTip = "On power, with a keyboard and touchpad connected, you can close the "
                           "lid and keep working on the car's screen.";
const std::string lidClosedText =
    "The lid is closed, so the car's screen is your computer's only display.";
// Takes the place of the usual note about touch in the waiting section. In the live section, which
// has no such note, it is an added line.
const std::string permission = "This desktop does not let Pendrowel Display control the pointer";

// The prefix of each name gives the section under test. Most cases change one thing from a plain
// state, and the absent list names what that change must replace.
std::vector<TextCase> textCases()
{
    return {
        {"BannerOffers",
         [](MenuFixture &f) {
             // Nothing is linked here, so the banner also stands over the link section. The note
             // replaces the line about installing.
             f.model.setUpdate(release("1.0.1"));
             f.model.setUpdateNote("Could not reach the service");
         },
         {"Version 1.0.1 is available", "Update", "Could not reach the service"},
         {"Installs in a moment and reopens."}},
        {"BannerUpdating",
         [](MenuFixture &f) {
             f.model.setUpdate(release("1.0.1"));
             f.model.setUpdating(true);
             // While updating, a note set by the updater is not shown; the fixed sentence about
             // reopening is there with or without one.
             f.model.setUpdateNote("Downloading version 1.0.1");
         },
         {"Updating to version 1.0.1", "The app will reopen by itself."},
         {"Update", "Downloading version 1.0.1"}},
        {"BannerUpdatingWithoutNote",
         [](MenuFixture &f) {
             f.model.setUpdate(release("1.0.1"));
             f.model.setUpdating(true);
         },
         {"Updating to version 1.0.1", "The app will reopen by itself."},
         {"Update", "Installs in a moment and reopens."}},
        {"IdleCouldNotStartWithDetail",
         [](MenuFixture &f) { idle(f, "Could not start", "The car screen went away"); },
         {"No car is waiting", "Could not start", "The car screen went away", "01"},
         {"Looking for your cars"}},
        {"IdleCouldNotStartWithoutDetail",
         [](MenuFixture &f) { idle(f, "Could not start", ""); },
         {"No car is waiting", "Could not start", "01"},
         {"Looking for your cars"}},
        {"IdleEnded",
         [](MenuFixture &f) { idle(f, "Ended by the car", "left over"); },
         {"Ended by the car", "01"},
         {"left over", "Looking for your cars"}},
        {"IdleYourIPhone",
         [](MenuFixture &f) {
             // The detail appears with "Could not start" but not with this status or "Ended by the
             // car". "Not sending" hides both texts and leaves the usual line about looking for
             // cars.
             idle(f, "Your iPhone asked to start, but your car's screen was not waiting", "x");
         },
         {"Your iPhone asked to start, but your car's screen was not waiting"},
         {"x", "Looking for your cars"}},
        {"IdleNotSending",
         [](MenuFixture &f) { idle(f, "Not sending", "the last numbers"); },
         {"No car is waiting", "Looking for your cars"},
         {"Not sending", "the last numbers"}},
        {"IdleRemoved",
         [](MenuFixture &f) {
             f.link(1);
             // Being removed changes the heading even though the count still says linked, so the
             // section itself stays idle.
             f.model.setRemoved(true);
         },
         {"Removed from your iPhone"},
         {"No car is waiting"}},
        {"IdleCodeEntryOpen",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setShowCodeEntry(true);
             // The field keeps the text as it was typed, small letters and dash included. Opening
             // it turns the "Enter code" button into "Cancel".
             f.model.setRoom("abc-23");
         },
         {"A car that isn't yours?",
          "Cancel",
          "Type the code shown on its screen",
          "abc-23",
          "Start"},
         {"Enter code\u2026"}},
        {"IdleCanHear",
         [](MenuFixture &f) {
             f.link(1);
             // The note below the switch follows this flag: without it, the owner is asked to link
             // again.
             f.model.setCanHear(true);
         },
         {"Stay ready with the lid closed", "On power, start from your iPhone"},
         {"Link again from your iPhone to use this"}},
        {"LinkGettingACode",
         [](MenuFixture &f) { f.model.setLinkStatus("Getting a code"); },
         {"Scan this code.", "Getting a code", "Or type the code on the car's screen"},
         {"Try again"}},
        {"LinkCodeShown",
         [](MenuFixture &f) {
             f.model.setLinkStatus("Scan this with Pendrowel on your iPhone");
             // With a code to scan, the section words its own waiting line and drops the status,
             // so the instruction does not stand there twice.
             f.model.setLinkCode(LinkingFlow::qr("https://pendrowel.example/l/A#k=b"));
         },
         {"Scan this code.", "Waiting for your iPhone"},
         {"Try again", "Scan this with Pendrowel on your iPhone"}},
        {"LinkFailed",
         [](MenuFixture &f) { f.model.setLinkStatus("Could not reach pendrowel.example"); },
         {"Could not reach pendrowel.example", "Try again"},
         {"Getting a code"}},
        {"LinkNumbersDiffered",
         [](MenuFixture &f) { f.model.setLinkStatus("Not linked: the numbers did not match"); },
         {"Not linked: the numbers did not match", "Try again"},
         {}},
        {"LinkNumberShown",
         [](MenuFixture &f) {
             // The code is set as well, yet a number to compare replaces the whole scanning part.
             // The field for a car's code stays below it.
             f.model.setLinkCode(LinkingFlow::qr("https://pendrowel.example/l/A#k=b"));
             f.model.setLinkStatus("Your iPhone should show this number");
             f.model.setLinkNumber("123 456");
         },
         {"Link this computer with your iPhone",
          "Your iPhone should show this number",
          "123 456",
          "They match",
          "Not the same",
          "If the numbers differ, someone else used this code. Choose Not the same and nothing is "
          "kept.",
          "Or type the code on the car's screen"},
         {"Scan this code.", "Waiting for your iPhone", "Try again"}},
        // A computer that is not linked starts only from the code field: why a start ended shows
        // under it, by the idle section's rule.
        {"LinkCouldNotStartWithDetail",
         [](MenuFixture &f) {
             f.model.setStatus("Could not start");
             f.model.setDetail("the receiver did not answer");
         },
         {"Or type the code on the car's screen", "Could not start", "the receiver did not answer"},
         {}},
        {"LinkEnded",
         [](MenuFixture &f) {
             f.model.setStatus("Ended by the car");
             // Set to prove it is left out: this status shows without its detail here, as it does
             // in the idle section.
             f.model.setDetail("left over");
         },
         {"Or type the code on the car's screen", "Ended by the car"},
         {"left over"}},
        {"LinkNotSending",
         [](MenuFixture &f) {
             f.model.setStatus("Not sending");
             f.model.setDetail("the last numbers");
         },
         {"Or type the code on the car's screen"},
         {"Not sending", "the last numbers"}},
        {"LinkRemoved",
         [](MenuFixture &f) { f.model.setRemoved(true); },
         {"This computer was removed on your iPhone", "Getting a code"},
         {"Link this computer with your iPhone"}},
        {"WaitingForACaptureDevice",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setWaitingRoom("ABC234");
             f.model.setCaptureDevices({{.id = "cam-1", .name = "Cam Link"}});
             // The chosen id picks the device from the list, and that device's name goes into the
             // sentence. A capture device takes no touch from the car, so the switch for it goes.
             f.model.setSourceID("cam-1");
         },
         {"Start Display",
          "Sends Cam Link to the car's screen. Your computer's own screen is never shown.",
          "Picture",
          "Quit"},
         {"Touch from the car's screen"}},
        {"WaitingForANamedCar",
         [](MenuFixture &f) {
             // Two links, so the section must come from having at least one rather than exactly
             // one.
             f.link(2);
             f.model.setWaitingRoom("ABC234");
             f.model.setCarLabel("Kitchen Car");
         },
         {"Kitchen Car", "Waiting on the car's screen"},
         {"Your car"}},
        {"WaitingWithTouchRefused",
         [](MenuFixture &f) {
             f.link(1);
             f.model.setWaitingRoom("ABC234");
             f.model.setTouchRefused(true);
         },
         {"Touch from the car's screen", permission},
         {"Works inside the extra display only"}},
        {"ConnectingACaptureDevice",
         [](MenuFixture &f) {
             // Nothing is linked, so a busy model is enough for the connecting section. With a
             // device to send there is no extra display to set up, and the sentence leaves it out.
             f.model.setBusy(true);
             f.model.setSendingDevice("Cam Link");
         },
         {"Starting Display", "Setting up the connection. This takes a few seconds.", "Cancel"},
         {"Setting up the extra display and the connection. This takes a few seconds."}},
        {"LiveLidClosedOnPower",
         [](MenuFixture &f) {
             // Closed and on power: the tip about closing the lid would come too late, so the
             // sentence about the only display stands instead of it.
             f.services.laptop.closed = true;
             f.services.laptop.onMains = true;
             live(f);
         },
         {lidClosedText, "Arrange\u2026"},
         {lidTip}},
        {"LiveCarRight",
         [](MenuFixture &f) {
             // The car's left edge at 1440 is the main display's right edge. The hint is worked
             // out from these bounds; on the remaining sides it is -1280 + 1280 = 0 for the left,
             // 900 for the bottom and -732 + 732 = 0 for the top.
             placeCar(f, {1440, 0, 1280, 732});
             live(f);
         },
         {"Drag windows to the right to put them on the car's screen."},
         {lidTip}},
        {"LiveCarLeft",
         [](MenuFixture &f) {
             placeCar(f, {-1280, 0, 1280, 732});
             live(f);
         },
         {"Drag windows to the left to put them on the car's screen."},
         {}},
        {"LiveCarBelow",
         [](MenuFixture &f) {
             placeCar(f, {0, 900, 1280, 732});
             live(f);
         },
         {"Drag windows to the bottom to put them on the car's screen."},
         {}},
        {"LiveCarAbove",
         [](MenuFixture &f) {
             placeCar(f, {0, -732, 1280, 732});
             live(f);
         },
         {"Drag windows to the top to put them on the car's screen."},
         {}},
        {"LiveOnPowerWithTheLidOpen",
         [](MenuFixture &f) {
             f.services.laptop.onMains = true;
             live(f);
         },
         {"End Display", lidTip},
         {}},
        {"LiveCaptureDeviceOnPower",
         [](MenuFixture &f) {
             f.services.laptop.onMains = true;
             live(f);
             // Sending a device means no extra display: arranging, touch and the lid tip go, even
             // though the computer is on power.
             f.model.setSendingDevice("Cam Link");
         },
         {"Sending Cam Link to the car's screen. Your computer's own screen is not sent.",
          "Measuring the connection",
          "End Display"},
         {"Arrange\u2026", "Touch from the car's screen", lidTip}},
        {"LiveDetailsWithoutNumbers",
         [](MenuFixture &f) {
             live(f);
             // The button changes from "Details" to "Hide details", and with no detail set a
             // waiting line fills the opened part.
             f.model.setShowDetails(true);
         },
         {"Measuring the connection", "Hide details", "Waiting for the first numbers", "Picture"},
         {"Details"}},
        {"LiveDetails",
         [](MenuFixture &f) {
             live(f);
             f.model.setShowDetails(true);
             f.model.setDetail("rtt 20 ms");
         },
         {"Hide details", "rtt 20 ms", "Picture"},
         {"Waiting for the first numbers"}},
        {"LiveNotice",
         [](MenuFixture &f) {
             live(f);
             f.model.setNotice("The car asked for a smaller picture");
         },
         {"Measuring the connection", "The car asked for a smaller picture", "Picture"},
         {}},
        {"LiveTouchRefused",
         [](MenuFixture &f) {
             live(f);
             f.model.setTouchRefused(true);
         },
         {"Touch from the car's screen", permission, "End Display"},
         {}},
        {"LiveTouchAllowed",
         [](MenuFixture &f) { live(f); },
         {"Touch from the car's screen", "End Display"},
         {"Works inside the extra display only", permission}},
        {"LiveNamedCar",
         [](MenuFixture &f) {
             live(f);
             f.model.setCarLabel("Kia");
         },
         {"Pendrowel Display", "Live on Kia"},
         {"Live on your car"}},
        {"LiveSharpPicture",
         [](MenuFixture &f) {
             live(f);
             // The order carries the check: "Sharp" has to come before "Picture", where the
             // setting in force stands. The choice of the same name comes after it and would be
             // there with any setting.
             f.model.setPicture(PictureSetting::sharp);
         },
         {"Measuring the connection", "Sharp", "Picture"},
         {}},
    };
}

class Variants : public testing::TestWithParam<TextCase>
{};

TEST_P(Variants, ShowTheirTexts)
{
    MenuFixture menu;
    GetParam().prepare(menu);
    const Texts texts = menu.texts();
    // Other texts may stand between the expected ones, but the order has to hold. The full list is
    // printed on failure, as a bare false would not tell which text was missing.
    EXPECT_TRUE(inOrder(GetParam().shown, texts)) << testing::PrintToString(texts);
    for (const std::string &text : GetParam().absent) {
        EXPECT_EQ(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, Variants, testing::ValuesIn(textCases()), CaseName());

// A measured buffer delay and the three ways the menu tells it: in words, in the accessible name
// and in the colours of four bars.
struct StrengthCase
{
    std::string name;
    std::optional<double> jitterMs;
    std::string words;
    std::string label;
    std::vector<QColor> bars;
};

// Less jitter fills more bars: 400 gives one, 300 two, 200 three and 100 four. The limits lie
// somewhere between these values and are not tested. One or two bars are amber and three or four
// the accent colour, so a weak connection differs in colour as well as in count.
std::vector<StrengthCase> strengthCases()
{
    const QColor off = Theme::selected;
    return {
        {"NotMeasured",
         std::nullopt,
         "Measuring the connection",
         "Connection not measured yet",
         {off, off, off, off}},
        {"Weak",
         400,
         "Weak connection",
         "Connection strength 1 of 4",
         {Theme::amber, off, off, off}},
        {"Fair",
         300,
         "Fair connection",
         "Connection strength 2 of 4",
         {Theme::amber, Theme::amber, off, off}},
        {"Good",
         200,
         "Good connection",
         "Connection strength 3 of 4",
         {Theme::accent, Theme::accent, Theme::accent, off}},
        {"Strong",
         100,
         "Strong connection",
         "Connection strength 4 of 4",
         {Theme::accent, Theme::accent, Theme::accent, Theme::accent}},
    };
}

class Strength : public testing::TestWithParam<StrengthCase>
{};

TEST_P(Strength, ShowsWordsLabelAndBars)
{
    MenuFixture menu;
    live(menu);
    SessionNumbers numbers;
    // Without a value the receiver's numbers are left as they start, which the menu must treat as
    // not measured rather than as a jitter of 0.
    if (GetParam().jitterMs) {
        numbers.receiver = Json{{"jitterBufferMs", *GetParam().jitterMs}};
    }
    menu.model.setNumbers(numbers);
    const Texts texts = menu.texts();
    EXPECT_TRUE(inOrder({"Live on your car", GetParam().words, "Picture"}, texts))
        << testing::PrintToString(texts);

    auto *bars = menu.view.findChild<StrengthBars *>();
    // Fatal, since the checks below read through the pointer.
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->accessibleName().toStdString(), GetParam().label);
    const QImage image = menu.render();
    const QPointF origin = bars->mapTo(&menu.view, QPointF(0, 0));
    // A step of 7 points puts the samples at x 2, 9, 16 and 23, the middle of each bar, away from
    // its smoothed edges.
    for (int bar = 0; bar < 4; ++bar) {
        // Near the bottom of the bar, where all four stand: 4 wide, 3 apart.
        const QColor seen = colourAt(image, origin + QPointF(bar * 7 + 2, 16.5));
        EXPECT_EQ(seen, GetParam().bars[static_cast<std::size_t>(bar)]) << "bar " << bar + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, Strength, testing::ValuesIn(strengthCases()), CaseName());

// The boxes of the arrangement diagram from left to right, read from the picture along a line
// low enough to cross both: "car" for the car box's blue, "mac" for the Mac box's fill.
std::vector<std::string> boxesShown(MenuFixture &menu)
{
    ArrangementDiagram *diagram = nullptr;
    for (auto *candidate : menu.view.findChildren<ArrangementDiagram *>()) {
        // More than one section may hold a diagram, so the one that shows is picked rather than
        // the first found.
        if (candidate->isVisibleTo(&menu.view)) {
            diagram = candidate;
        }
    }
    if (diagram == nullptr) {
        // No diagram gives an empty list, which fails against any expected boxes instead of
        // crashing.
        return {};
    }
    const QImage image = menu.render();
    const QPointF origin = diagram->mapTo(&menu.view, QPointF(0, 0));
    std::vector<std::string> boxes;
    for (int x = 0; x < diagram->width(); ++x) {
        const QColor seen = colourAt(image, origin + QPointF(x + 0.5, 65.5));
        const std::string box = seen == Theme::blue ? "car" : seen == Theme::control ? "mac" : "";
        // Writes a box down once for a run of its colour. Pixels of any other colour are skipped,
        // so a label or line inside a box does not make it count twice: mac, other, mac, car gives
        // "mac", "car".
        if (!box.empty() && (boxes.empty() || boxes.back() != box)) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

struct ArrangementCase
{
    std::string name;
    bool lidClosed;
    RectF car;
    std::vector<std::string> boxes;
};

// The four sides use the same bounds as the hints in the Live cases, so the words and the drawing
// are held to the same rule.
class Arrangement : public testing::TestWithParam<ArrangementCase>
{};

TEST_P(Arrangement, PutsTheBoxesWhereTheScreensAre)
{
    MenuFixture menu;
    menu.services.laptop.closed = GetParam().lidClosed;
    placeCar(menu, GetParam().car);
    live(menu);
    EXPECT_EQ(boxesShown(menu), GetParam().boxes);
}

// The boxes are listed from left to right even where the car is above or below: below comes out as
// after the Mac and above as before it. With the lid closed the main display is still in the list
// of displays, yet its box must go.
INSTANTIATE_TEST_SUITE_P(
    Menu,
    Arrangement,
    testing::Values(ArrangementCase{"Right", false, {1440, 0, 1280, 732}, {"mac", "car"}},
                    ArrangementCase{"Below", false, {0, 900, 1280, 732}, {"mac", "car"}},
                    ArrangementCase{"Left", false, {-1280, 0, 1280, 732}, {"car", "mac"}},
                    ArrangementCase{"Above", false, {0, -732, 1280, 732}, {"car", "mac"}},
                    ArrangementCase{"LidClosed", true, {-1280, 0, 1280, 732}, {"car"}}),
    CaseName());

TEST(MenuLooks, ACaptureDeviceShowsTheCarBoxAlone)
{
    MenuFixture menu;
    live(menu);
    // No display is added at all; naming the device is enough for the car's box to be drawn.
    menu.model.setSendingDevice("Cam Link");
    EXPECT_EQ(boxesShown(menu), std::vector<std::string>{"car"});
}

TEST(MenuLooks, TheCodeIsOnlyBlackAndWhite)
{
    MenuFixture menu;
    menu.model.setLinkCode(
        LinkingFlow::qr("https://pendrowel.example/l/AAAAAAAAAAAAAAAAAAAAAA#k=key"));
    auto *box = menu.view.findChild<CodeBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Code to scan with your iPhone"));
    const QImage image = menu.render();
    const qreal scale = image.devicePixelRatio();
    // The code's own square, inside the white margin.
    const QRectF code(box->mapTo(&menu.view, QPointF(6, 6)), QSizeF(112, 112));
    std::set<QRgb> colours;
    // Runs over the picture's own pixels, not points: at a scale of 2 the 112 points are 224
    // pixels a side. Sampling by points would step over the blended pixels at the edges of the
    // squares, which are what could spoil the scan.
    for (int y = static_cast<int>(code.top() * scale); y < static_cast<int>(code.bottom() * scale);
         ++y) {
        for (int x = static_cast<int>(code.left() * scale);
             x < static_cast<int>(code.right() * scale);
             ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    // Equality needs both colours, so a blank white square fails just as a grey edge does.
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
}

// Until the code is there, the spinner turns on the white box in a colour that shows on white.
TEST(MenuLooks, TheSpinnerStandsOutOnTheCodesWhiteBox)
{
    MenuFixture menu;
    // Stated outright, though a new model also has no code, because the spinner depends on it.
    menu.model.setLinkCode(std::nullopt);
    auto *box = menu.view.findChild<CodeBox *>();
    ASSERT_NE(box, nullptr);
    const QImage image = menu.render();
    const QRectF area(box->mapTo(&menu.view, QPointF(0, 0)), QSizeF(box->size()));
    EXPECT_TRUE(showsColour(image, area, Theme::ink));
}

TEST(MenuLooks, TheIdleStartButtonIsAlwaysDisabled)
{
    MenuFixture menu;
    menu.link(1);
    // Linked without a waiting room is the idle section, where the button stays in view but has
    // nothing to start.
    menu.model.setWaitingRoom(std::nullopt);
    QAbstractButton *start = menu.button(QStringLiteral("Start Display"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
}

TEST(MenuLooks, StayReadyNeedsThePhoneToBeHeard)
{
    MenuFixture menu;
    menu.link(1);
    // On before the phone can be heard: the stored setting and the right to change it are kept
    // apart.
    menu.model.setStayReady(true);
    auto *stayReady = menu.button(QStringLiteral("Stay ready with the lid closed"));
    ASSERT_NE(stayReady, nullptr);
    EXPECT_FALSE(stayReady->isEnabled());
    EXPECT_TRUE(stayReady->isChecked()) << "the switch shows the setting, in its disabled look";

    menu.model.setCanHear(true);
    // Read through the same pointer, so the switch has to be updated in place when the model
    // changes, not built anew.
    EXPECT_TRUE(stayReady->isEnabled());
}

} // namespace

namespace {

// The lowest edge of anything shown inside the menu.
int contentBottom(MenuFixture &menu)
{
    int bottom = 0;
    for (QWidget *child : menu.view.findChildren<QWidget *>()) {
        if (child->isVisibleTo(&menu.view)) {
            bottom = std::max(bottom, child->mapTo(&menu.view, QPoint(0, child->height())).y());
        }
    }
    return bottom;
}

class Height : public testing::TestWithParam<SectionCase>
{};

TEST_P(Height, FollowsTheContentAtTheMenusWidth)
{
    MenuFixture menu;
    GetParam().prepare(menu);
    // Needed for its effect, not its picture: it sizes the view and lays out the nested rows,
    // without which the positions read below would be stale.
    menu.render();
    EXPECT_EQ(menu.view.sizeHint().width(), MenuView::width);
    // The view has the height it asked for, so a size hint that forgets a row or counts a hidden
    // one shows up as a margin other than 18.
    EXPECT_EQ(contentBottom(menu) + 18, menu.view.height()) << "not 18 points under the content";
}

INSTANTIATE_TEST_SUITE_P(Menu, Height, testing::ValuesIn(sectionCases()), CaseName());

TEST(MenuHeight, GrowsWithTheCodeFieldAndLongTexts)
{
    MenuFixture menu;
    menu.link(1);
    // height() asks for the size hint afresh, so nothing has to be drawn between the changes.
    const int closed = menu.height();
    menu.model.setShowCodeEntry(true);
    // 40 for the field and 10 for the spacing, which makes 50 more than the closed section.
    EXPECT_EQ(menu.height(), closed + 10 + 40) << "the field and its spacing";

    const int open = menu.height();
    menu.model.setStatus("Could not start");
    std::string detail;
    // Forty words of eleven characters make 440, far more than one line of the menu holds.
    for (int word = 0; word < 40; ++word) {
        detail += "connection ";
    }
    menu.model.setDetail(detail);
    // The limit is 59 points above the open height: 14, and three lines of 15. A detail cut off
    // after one line would stay below it.
    EXPECT_GT(menu.height(), open + 14 + 3 * 15) << "a long detail did not wrap";
}

} // namespace

namespace {

TEST(MenuLooks, ALongCarNameKeepsTheBadgeOnOneLineInsideTheMenu)
{
    MenuFixture menu;
    live(menu);
    menu.model.setCarLabel("The family's long-distance touring car with the big screen");
    const Texts texts = menu.texts();
    // Keeps the index below in range. Text 0 is the title and text 1 the live badge, as in
    // liveTexts.
    ASSERT_GE(texts.size(), 2U);
    EXPECT_TRUE(QString::fromStdString(texts[1]).startsWith(QStringLiteral("Live on The")));
    // The badge must be shortened in the text itself, so the ellipsis is part of what the label
    // holds.
    EXPECT_TRUE(QString::fromStdString(texts[1]).endsWith(QChar(0x2026))) << texts[1];
    for (QLabel *label : menu.view.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&menu.view)) {
            const QRect shown(label->mapTo(&menu.view, QPoint(0, 0)), label->size());
            // 18 is the menu's side margin, so no label may reach into it on the right, whatever
            // the car is called.
            EXPECT_LE(shown.right(), MenuView::width - 18) << label->text().toStdString();
            // A label narrower than its smallest size would be clipped by the layout without an
            // ellipsis, which the check of the text cannot notice.
            EXPECT_GE(label->width(), label->minimumSizeHint().width())
                << "squeezed: " << label->text().toStdString();
        }
    }
}

} // namespace
