// What the menu's controls ask of the app model, as its recording services see it: clicks, typing
// a code key by key, and Return.
#include <functional>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "PendrowelDisplay/views/MenuWindow.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Calls = std::vector<std::string>;

// Everything the menu's controls can reach, as one list: sessions started and what each was
// asked, linking attempts, the desktop, Settings, and the model's own switches.
struct Recorder
{
    // A reference, so the list reflects the fixture at the moment calls() runs.
    MenuFixture &menu;

    // The list is grouped by source, not by time: each session's start, its answers, its other
    // calls, then the desktop and the settings window. Expected lists must follow that order.
    // "answer no" stands before "stop" for this reason, whichever came first.
    Calls calls() const
    {
        ModelFixture &s = menu.services;
        Calls all;
        for (std::size_t index = 0; index < s.sessions.made.size(); ++index) {
            // Options and sessions are paired by index, the first options belonging to the first
            // session made.
            const SessionOptions &options = s.sessions.options[index];
            // For a waiting room this gives "start XYZ789 with proof", for a typed code just
            // "start ABC234".
            all.push_back("start " + options.room + (options.requireProof ? " with proof" : ""));
            for (const bool yes : s.sessions.made[index]->confirmAnswers) {
                all.push_back(yes ? "answer yes" : "answer no");
            }
            for (const std::string &call : s.sessions.made[index]->calls) {
                // The entry built from the options already stands for the start, and it says more.
                if (call != "start") {
                    all.push_back(call);
                }
            }
        }
        for (const std::string &url : s.desktop.opened) {
            all.push_back("open " + url);
        }
        // A counter becomes one entry per count, so an action that fires twice shows twice and
        // fails the comparison.
        for (int opened = 0; opened < s.desktop.displaySettingsOpened; ++opened) {
            all.push_back("display settings");
        }
        for (int ended = 0; ended < s.desktop.terminated; ++ended) {
            all.push_back("terminate");
        }
        // Told by the window's existence, not by a count, so this entry appears once at most.
        if (menu.model.windows().window("settings") != nullptr) {
            all.push_back("settings window");
        }
        return all;
    }
};

// A session asked to compare a check number, as the compare section shows it.
void comparing(MenuFixture &f)
{
    // The order matters: start makes the session, so made.back() is valid only after it, and the
    // check number is asked for once session and model both count as running.
    f.link(1);
    f.model.start("ABC234", false);
    f.services.sessions.made.back()->finishStart(FakeSession::Outcome::returns);
    f.services.sessions.made.back()->running = true;
    f.model.setRunning(true);
    f.services.sessions.made.back()->askToConfirm("123 456");
}

// A session under way, as the live section shows it.
void sending(MenuFixture &f)
{
    f.link(1);
    f.model.start("ABC234", false);
    // Lets the start return, the step that starting() leaves out.
    f.services.sessions.made.back()->finishStart(FakeSession::Outcome::returns);
    f.model.setRunning(true);
}

// A start that has not finished, as the connecting section shows it.
void starting(MenuFixture &f)
{
    f.link(1);
    // The hook has to be in place before start, which makes the session. Clearing the outcome
    // leaves the start pending, so the menu stays on its connecting section.
    f.services.sessions.prepare = [](FakeSession &session) {
        session.startOutcome.reset();
    };
    f.model.start("ABC234", false);
}

// One row of the click table: a state to prepare, one control to click, and what must follow.
struct ActionCase
{
    std::string name;
    std::function<void(MenuFixture &)> prepare;
    QString control; // its text or accessible name
    Calls calls; // what the services saw after the click, the preparation's included
    // Does nothing by default, so the test can call it for every row; an empty std::function would
    // throw.
    std::function<void(MenuFixture &)> check = [](MenuFixture &) {
    };
};

// A row whose click changes just the model lists the preparation's calls alone, or none, and
// proves the click in its check.
std::vector<ActionCase> actionCases()
{
    return {
        {"CompareTheyMatch",
         comparing,
         QStringLiteral("They match"),
         {"start ABC234", "answer yes"}},
        {"CompareNotTheSame",
         comparing,
         QStringLiteral("Not the same"),
         {"start ABC234", "answer no", "stop"}},
        {"ConnectingCancel", starting, QStringLiteral("Cancel"), {"start ABC234", "stop"}},
        {"EndDisplay", sending, QStringLiteral("End Display"), {"start ABC234", "stop"}},
        {"WaitingStartDisplay",
         [](MenuFixture &f) {
             f.link(1);
             // Starting a waiting room asks for proof, unlike the typed codes elsewhere in this
             // table.
             f.model.setWaitingRoom("XYZ789");
         },
         QStringLiteral("Start Display"),
         {"start XYZ789 with proof"}},
        {"UpdateOpensTheDownloadPageOfACopyItCannotReplace",
         [](MenuFixture &f) {
             // The release offered below, 1.0.1, is above this current version, so there is an
             // update to show. It comes with an empty url, and the click is expected to open the
             // download page.
             f.services.updates.current = Updater::Version::parse("1.0.0");
             f.model.setUpdate(Updater::Release{.version = *Updater::Version::parse("1.0.1"),
                                                .url = {},
                                                .sha256 = {},
                                                .size = 1,
                                                .notes = {},
                                                .minOS = {}});
         },
         QStringLiteral("Update"),
         {"open https://pendrowel.example/mac"}},
        {"Settings", [](MenuFixture &) {}, QStringLiteral("Settings"), {"settings window"}},
        {"QuitFromTheFooter",
         [](MenuFixture &f) { f.link(1); },
         QStringLiteral("Quit"),
         {"terminate"}},
        {"QuitWhileLinking", [](MenuFixture &) {}, QStringLiteral("Quit"), {"terminate"}},
        {"GetTheApp",
         [](MenuFixture &) {},
         QStringLiteral("Get Pendrowel for iPhone"),
         {"open https://pendrowel.example"}},
        {"Arrange", sending, QStringLiteral("Arrange\u2026"), {"start ABC234", "display settings"}},
        {"ArrangeWithoutDisplaySettings",
         [](MenuFixture &f) {
             // Set before the click, as the button is still offered. The expected list has no
             // "display settings" entry; a logged message is what the click leaves behind.
             f.services.desktop.hasDisplaySettings = false;
             sending(f);
         },
         QStringLiteral("Arrange\u2026"),
         {"start ABC234"},
         [](MenuFixture &f) {
             const Calls logged = f.services.loggedMessages();
             // Searches the whole log, since other messages may stand around this one.
             EXPECT_NE(std::find(logged.begin(),
                                 logged.end(),
                                 "the desktop has no display settings to open"),
                       logged.end());
         }},
        {"Details",
         sending,
         QStringLiteral("Details"),
         {"start ABC234"},
         [](MenuFixture &f) {
             EXPECT_TRUE(f.model.showDetails());
         }},
        {"HideDetails",
         [](MenuFixture &f) {
             sending(f);
             // Opens the details first, since the button reads "Hide details" while they show.
             f.model.setShowDetails(true);
         },
         QStringLiteral("Hide details"),
         {"start ABC234"},
         [](MenuFixture &f) {
             EXPECT_FALSE(f.model.showDetails());
         }},
        {"ASegment",
         sending,
         QStringLiteral("Sharp"),
         {"start ABC234", "setPicture 2 0 0"},
         [](MenuFixture &f) {
             // The click must arrive twice: in the session, as the setPicture call listed above,
             // and in the model's own setting.
             EXPECT_EQ(f.model.picture(), PictureSetting::sharp);
         }},
        {"EnterCode",
         [](MenuFixture &f) { f.link(1); },
         QStringLiteral("Enter code\u2026"),
         {},
         [](MenuFixture &f) {
             EXPECT_TRUE(f.model.showCodeEntry());
         }},
        {"CancelCodeEntry",
         [](MenuFixture &f) {
             f.link(1);
             // Opens the entry first, so the Cancel found is the one that closes it. With no
             // session made, the list stays empty.
             f.model.setShowCodeEntry(true);
         },
         QStringLiteral("Cancel"),
         {},
         [](MenuFixture &f) {
             EXPECT_FALSE(f.model.showCodeEntry());
         }},
        {"TouchSwitch",
         sending,
         QStringLiteral("Touch from the car's screen"),
         {"start ABC234", "setTouch 1"},
         [](MenuFixture &f) {
             // The test turns touch off before each row, so this click switches it on, and the
             // session hears of it as "setTouch 1".
             EXPECT_TRUE(f.model.acceptTouch());
         }},
        {"StayReadySwitch",
         [](MenuFixture &f) {
             f.link(1);
             // Set along with the link before the menu is laid out. No session is involved, so the
             // model's flag is the whole result.
             f.model.setCanHear(true);
         },
         QStringLiteral("Stay ready with the lid closed"),
         {},
         [](MenuFixture &f) {
             EXPECT_TRUE(f.model.stayReady());
         }},
    };
}

class Actions : public testing::TestWithParam<ActionCase>
{};

TEST_P(Actions, ReachTheModel)
{
    MenuFixture menu;
    // A known starting point for the switch: had touch been on already, the click would turn it
    // off.
    menu.model.setAcceptTouch(false);
    GetParam().prepare(menu);
    // Laid out after the state is prepared, so that the sections then showing have their final
    // places and the centre of the control's rectangle is a real spot to click.
    menu.fit();
    layOut(menu.view);
    QAbstractButton *control = menu.button(GetParam().control);
    // On failure the menu's texts are printed, which shows the section that was up instead.
    ASSERT_NE(control, nullptr) << testing::PrintToString(menu.texts());
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // Runs work that was posted instead of done at once, before the results are read.
    menu.services.time.runPosted();
    // The whole list is compared, so an extra call fails the row just as a missing one does.
    EXPECT_EQ(Recorder{menu}.calls(), GetParam().calls);
    GetParam().check(menu);
}

INSTANTIATE_TEST_SUITE_P(Menu, Actions, testing::ValuesIn(actionCases()), CaseName());

} // namespace

namespace {

// Safety net only: the offscreen platform activates a shown window at once.
constexpr int safety = 10000;

// Typing needs a window that is shown and active, because Qt gives a widget keyboard focus only
// there. The click tests above send their events straight to the control and do without.
class Keys : public testing::Test
{
protected:
    void SetUp() override
    {
        menu.fit();
        menu.view.show();
        // A fatal failure in SetUp makes the framework skip the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu.view, safety));
    }

    QLineEdit *field()
    {
        for (auto *field : menu.view.findChildren<QLineEdit *>()) {
            // Fields in hidden sections exist too, so the first one visible within the menu is
            // taken. Call this after the model has brought the field up; otherwise it returns
            // null.
            if (field->isVisibleTo(&menu.view)) {
                return field;
            }
        }
        return nullptr;
    }

    MenuFixture menu;
};

TEST_F(Keys, TypingACodeKeepsTheFieldAndEnablesStart)
{
    menu.link(1);
    // Brings up the code entry, and must come before field() looks for it.
    menu.model.setShowCodeEntry(true);
    QLineEdit *code = field();
    ASSERT_NE(code, nullptr);
    code->setFocus();
    QAbstractButton *start = menu.button(QStringLiteral("Start"));
    ASSERT_NE(start, nullptr);

    // Seven keys but six characters that count, as the dash does not. After "abc-23" there are
    // five, so Start stays disabled until the last key.
    const QString typed = QStringLiteral("abc-234");
    for (qsizetype count = 1; count <= typed.size(); ++count) {
        QTest::keyClick(code, typed[count - 1].toLatin1());
        EXPECT_EQ(code->text(), typed.left(count));
        // QLineEdit::setText moves the caret to the end, so the caret's place shows whether a
        // redraw disturbed the field.
        EXPECT_EQ(code->cursorPosition(), count) << "the caret moved after " << count << " keys";
        EXPECT_TRUE(code->hasFocus());
        // The model holds the text just as typed, with its dash and small letters.
        EXPECT_EQ(menu.model.room(), typed.left(count).toStdString());
        EXPECT_EQ(start->isEnabled(), count == typed.size()) << "after " << count << " keys";
    }

    // A redraw while the caret is inside the text leaves it there.
    code->setCursorPosition(3);
    // Typed between "abc" and "-234", the x moves the caret from 3 to 4. Setting the text anew
    // would throw it to the end, at 8.
    QTest::keyClick(code, 'x');
    EXPECT_EQ(code->text(), QStringLiteral("abcx-234"));
    EXPECT_EQ(code->cursorPosition(), 4);

    // A change from elsewhere reaches the field.
    menu.model.setRoom("xyz");
    EXPECT_EQ(code->text(), QStringLiteral("xyz"));
}

TEST_F(Keys, ReturnInTheFieldStartsWhatItHolds)
{
    menu.link(1);
    menu.model.setShowCodeEntry(true);
    // With no room waiting, a session started here can come only from the typed code.
    menu.model.setWaitingRoom(std::nullopt);
    QLineEdit *code = field();
    ASSERT_NE(code, nullptr);
    code->setFocus();

    // Backspace takes the x away and 4 follows, which leaves "ab 234": five characters, as the
    // space does not count.
    QTest::keyClicks(code, QStringLiteral("ab 23x"));
    QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClick(code, '4');
    EXPECT_FALSE(menu.button(QStringLiteral("Start"))->isEnabled());
    // Return must respect the disabled Start, not go round it.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(menu.services.sessions.made.empty()) << "five characters started a session";

    QTest::keyClicks(code, QStringLiteral("9"));
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(menu.services.sessions.options.size(), 1U);
    // From "ab 2349" in the field, the start drops the space and raises the letters.
    EXPECT_EQ(menu.services.sessions.options[0].room, "AB2349");
}

// Start follows the model's rule of six characters, however many bytes each takes: the field
// takes letters and digits of any script.
TEST_F(Keys, StartCountsCharactersNotBytes)
{
    menu.link(1);
    menu.model.setShowCodeEntry(true);
    QLineEdit *code = field();
    ASSERT_NE(code, nullptr);
    code->setFocus();
    QAbstractButton *start = menu.button(QStringLiteral("Start"));
    ASSERT_NE(start, nullptr);

    // Each row tells characters from bytes. Three letters in six bytes would enable Start if bytes
    // were counted.
    const struct
    {
        QString typed;
        bool startable;
    } cases[] = {
        {QStringLiteral(u"\u00e4bc-12\u00f6"), true}, // six characters in eight bytes
        {QStringLiteral(u"\uff21\uff22\uff11\uff12\uff13\uff14"), true}, // full width: 18 bytes
        {QStringLiteral(u"\u00e4\u00f6\u00fc"), false}, // three characters in six bytes
    };

    for (const auto &c : cases) {
        // Clears the field through the model; without it, each case would be added to the text of
        // the one before.
        menu.model.setRoom("");
        // As a keyboard layout that has each character sends it: QTest types ASCII only.
        for (const QChar character : c.typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            // Delivered at once, before the call returns, so the event may live on the stack.
            QCoreApplication::sendEvent(code, &press);
        }
        EXPECT_EQ(code->text(), c.typed);
        EXPECT_EQ(start->isEnabled(), c.startable) << c.typed.toStdString();
    }
}

// Splits the preparation in two because showing the popup itself starts linking when nothing is
// linked, and the phone can answer only after that.
struct ReturnCase
{
    std::string name;
    std::function<void(MenuFixture &)> prepare; // before the popup shows
    std::function<void(MenuFixture &)> shown; // once it shows, when given
    Calls calls;
    // The count after Return. The rows that prepare a link keep the default; linking without a
    // number expects 0.
    int linkedCount = 1;
};

// The phone answers the linking that the popup's showing started with a check number.
void phoneAnswers(MenuFixture &f)
{
    ASSERT_EQ(f.services.links.attempts.size(), 1U);
    // The key "car" ties the name to its screen. Once the wait has finished, the model shows the
    // check number and the menu can ask whether it matches.
    f.services.links.attempts.back()->finishWait(
        MacLinker::Received{.screens = {{"car", Bytes(32, 3)}},
                            .checkNumber = "482 913",
                            .channel = Bytes(32, 9),
                            .names = {{"car", "Family car"}}});
    ASSERT_EQ(f.model.linkNumber(), "482 913");
}

class Return : public testing::TestWithParam<ReturnCase>
{};

// Return as the window system delivers it: to the popup that hangs under the tray icon, with
// nothing clicked since it opened.
TEST_P(Return, InThePopupFiresTheShownDefaultButton)
{
    MenuFixture menu;
    GetParam().prepare(menu);
    // Built after the model is prepared, so it opens on the right section. Declared after the
    // fixture, it is destroyed before the model it uses.
    MenuWindow popup(menu.model, MenuWindow::Style::popup);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup, safety));
    // Rows that leave this empty hold a null function, which must not be called.
    if (GetParam().shown) {
        GetParam().shown(menu);
    }
    // Noted before the key is pressed, so that what follows can be put down to Return.
    const std::size_t attemptsBefore = menu.services.links.attempts.size();
    const bool numberShown = menu.model.linkNumber().has_value();
    const std::string linkStatusBefore = menu.model.linkStatus();
    // Sent to the window, not to a widget: Qt then picks the receiver itself, which is the part
    // under test.
    QTest::keyClick(popup.windowHandle(), Qt::Key_Return);
    menu.services.time.runPosted();
    EXPECT_EQ(Recorder{menu}.calls(), GetParam().calls);
    EXPECT_EQ(menu.model.linkedCount(), GetParam().linkedCount);
    // Return must not begin another linking attempt.
    EXPECT_EQ(menu.services.links.attempts.size(), attemptsBefore);
    // With no number showing, nothing may answer for it. A hidden "They match" or "Not the same"
    // that took the key would show in the link status.
    if (!numberShown) {
        EXPECT_EQ(menu.model.linkStatus(), linkStatusBefore) << "the hidden number card answered";
    }
    popup.hide();
}

// In the first three rows Return presses the button on show: the check number, the waiting room,
// the link number. In the others there is no enabled default button, so the key must leave
// everything as it was.
INSTANTIATE_TEST_SUITE_P(
    Menu,
    Return,
    testing::Values(
        ReturnCase{"Compare", comparing, {}, {"start ABC234", "answer yes"}},
        ReturnCase{"Waiting",
                   [](MenuFixture &f) {
                       f.link(1);
                       // The search that runs while the menu shows finds it again.
                       f.services.sessions.waiting = {.room = "XYZ789", .secret = {}};
                       // Given to the model as well, so the waiting section is there as soon as
                       // the popup opens.
                       f.model.setWaitingRoom("XYZ789");
                   },
                   {},
                   {"start XYZ789 with proof"}},
        ReturnCase{"LinkNumberTheyMatch", [](MenuFixture &) {}, phoneAnswers, {}, 1},
        ReturnCase{"IdleHasOnlyADisabledStart", [](MenuFixture &f) { f.link(1); }, {}, {}},
        ReturnCase{"LiveHasNone", sending, {}, {"start ABC234"}},
        ReturnCase{"LinkingWithoutANumber", [](MenuFixture &) {}, {}, {}, 0}),
    CaseName());

// Linking from the menu: shown with nothing linked, the phone answers with a check number.
class Linking : public testing::Test
{
protected:
    void SetUp() override
    {
        menu.fit();
        menu.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu.view, safety));
        // Showing the menu with nothing linked has begun exactly one attempt. The tests count
        // further attempts and cancels from here.
        ASSERT_EQ(menu.services.links.attempts.size(), 1U);
    }

    // Inside this fixture's tests, this member hides the free function of the same name.
    void phoneAnswers()
    {
        menu.services.links.attempts.back()->finishWait(
            MacLinker::Received{.screens = {{"car", Bytes(32, 3)}},
                                .checkNumber = "482 913",
                                .channel = Bytes(32, 9),
                                .names = {{"car", "Family car"}}});
        ASSERT_EQ(menu.model.linkNumber(), "482 913");
    }

    MenuFixture menu;
};

TEST_F(Linking, TheyMatchLinks)
{
    phoneAnswers();
    QAbstractButton *match = menu.button(QStringLiteral("They match"));
    ASSERT_NE(match, nullptr);
    QTest::mouseClick(match, Qt::LeftButton, {}, match->rect().center());
    EXPECT_EQ(menu.model.linkedCount(), 1);
    // The second text in the menu; at() throws if there are fewer, instead of reading past the
    // end.
    EXPECT_EQ(menu.texts().at(1), "No car is waiting") << "the idle section did not follow";
}

TEST_F(Linking, ReturnLinksToo)
{
    phoneAnswers();
    // Sent to the menu itself with no button focused, so the menu has to find its default button.
    QTest::keyClick(&menu.view, Qt::Key_Return);
    EXPECT_EQ(menu.model.linkedCount(), 1);
}

TEST_F(Linking, NotTheSameKeepsNothingAndOffersAnotherTry)
{
    phoneAnswers();
    QAbstractButton *differ = menu.button(QStringLiteral("Not the same"));
    ASSERT_NE(differ, nullptr);
    QTest::mouseClick(differ, Qt::LeftButton, {}, differ->rect().center());
    EXPECT_EQ(menu.model.linkedCount(), 0);
    EXPECT_EQ(menu.model.linkStatus(), "Not linked: the numbers did not match");
    const std::vector<std::string> texts = menu.texts();
    // The reason must come before the offer to try again.
    EXPECT_TRUE(inOrder({"Not linked: the numbers did not match", "Try again"}, texts))
        << testing::PrintToString(texts);

    QAbstractButton *tryAgain = menu.button(QStringLiteral("Try again"));
    ASSERT_NE(tryAgain, nullptr);
    QTest::mouseClick(tryAgain, Qt::LeftButton, {}, tryAgain->rect().center());
    // One attempt from showing the menu and one from this click.
    EXPECT_EQ(menu.services.links.attempts.size(), 2U);
    // One cancel in all. A second would mean that the fresh attempt had been stopped too.
    EXPECT_EQ(menu.services.links.cancels, 1) << "the new attempt was cancelled";
}

TEST_F(Linking, TryAgainCancelsTheAttemptBeforeStartingAnother)
{
    // An attempt still held, whose status is a failure the owner wants to retry.
    ASSERT_EQ(menu.services.links.attempts.size(), 1U);
    // Sets the failure by hand while the attempt itself is unfinished, so there is still something
    // to cancel.
    menu.model.setLinkCode(std::nullopt);
    menu.model.setLinkStatus("Could not reach pendrowel.example");
    QAbstractButton *tryAgain = menu.button(QStringLiteral("Try again"));
    ASSERT_NE(tryAgain, nullptr);
    QTest::mouseClick(tryAgain, Qt::LeftButton, {}, tryAgain->rect().center());
    EXPECT_EQ(menu.services.links.cancels, 1) << "the first attempt goes on";
    EXPECT_EQ(menu.services.links.attempts.size(), 2U);
}

// The number card and the code field show together, so Return has two possible takers. With the
// caret in the field, the field must get it, even while its code is too short to start.
TEST_F(Linking, ReturnInTheFieldStartsInsteadOfAnswering)
{
    phoneAnswers();
    // Looked for after the phone has answered, when the menu has settled on its sections. If
    // several fields are visible, the last one found is used.
    QLineEdit *code = nullptr;
    for (auto *field : menu.view.findChildren<QLineEdit *>()) {
        if (field->isVisibleTo(&menu.view)) {
            code = field;
        }
    }
    ASSERT_NE(code, nullptr);
    code->setFocus();
    // Five characters: Return starts nothing, and the check number stays unanswered.
    QTest::keyClicks(code, QStringLiteral("xyz78"));
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(menu.services.sessions.made.empty()) << "five characters started a session";
    EXPECT_EQ(menu.model.linkNumber(), "482 913") << "the field's Return answered the phone";

    // The sixth character makes the code complete, and the same key now starts a session.
    QTest::keyClick(code, '9');
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_EQ(menu.services.sessions.options.size(), 1U);
    EXPECT_EQ(menu.services.sessions.options[0].room, "XYZ789");
    // A code typed by hand starts without proof, while the same room found waiting starts with it.
    EXPECT_FALSE(menu.services.sessions.options[0].requireProof);
}

} // namespace
