// Linking on scripted attempts, the flow alone: one attempt at a time, the owner's answer, the
// keychain refusing, cancelling and restarting, failures as sentences, forgetting the link, and
// the QR code read back with zbarimg.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/LinkingFlow.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "platform/defaults/UserDefaults.h"
#include "support/MemorySecretStore.h"
#include "support/ModelFakes.h"

namespace {

// What a successful wait delivers. The fill values 3, 4 and 9 differ so that a mixed-up key shows,
// and only one of the two screens has a name.
MacLinker::Received arrival()
{
    return {.screens = {{"car", Bytes(32, 3)}, {"van", Bytes(32, 4)}},
            .checkNumber = "482 913",
            .channel = Bytes(32, 9),
            .names = {{"car", "Family car"}}};
}

// Runs the flow and the link store on fakes. A test ends a wait by hand with finishWait and reads
// the results on the next line, as the callbacks have run by then.
class LinkingFlowTest : public testing::Test
{
protected:
    // Ends an attempt still waiting, so that no task outlives the test.
    ~LinkingFlowTest() override { flow.cancel(); }

    // at() throws when no such attempt was started, which fails the test instead of reading past
    // the end.
    FakeLinkAttempt &attempt(std::size_t index = 0) { return *links.attempts.at(index); }

    // What the flow showed through the model, as the model keeps it.
    struct Shown
    {
        // No value means that no code is on display, both before the first start and after it was
        // taken down.
        std::optional<QImage> code;
        std::string status;
        std::optional<std::string> number;
        // A count and not a flag, so that a second, unwanted call is noticed.
        int storeChanges = 0;
        int removalsCleared = 0;
    };

    MemorySecretStore secrets;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Holds on to the two stores above, so it has to be declared after them.
    LinkedScreens linked{secrets, *defaults};
    FakeLinkService links;
    Shown shown;
    // Declared last and therefore destroyed first, while the service, the store and the struct its
    // callbacks write to still exist.
    LinkingFlow flow{
        links,
        linked,
        "Test Mac",
        {.showCode = [this](std::optional<QImage> code) { shown.code = std::move(code); },
         .showStatus = [this](std::string status) { shown.status = std::move(status); },
         .showNumber =
             [this](std::optional<std::string> number) { shown.number = std::move(number); },
         .storeChanged = [this] { ++shown.storeChanges; },
         .clearRemoved = [this] { ++shown.removalsCleared; },
         .words =
             [](const std::exception_ptr &error) {
                 // An exception_ptr can be read only by rethrowing it. The text passes through
                 // unchanged, so tests can compare the status with the very words they gave to
                 // finishWait.
                 try {
                     std::rethrow_exception(error);
                 } catch (const std::exception &failure) {
                     return std::string(failure.what());
                 }
             }}};
};

TEST_F(LinkingFlowTest, OneAttemptAtATimeFromCodeToLink)
{
    flow.start();
    // Comes while the first attempt is still waiting and is ignored: one attempt is made and
    // removals are cleared once.
    flow.start();
    ASSERT_EQ(links.attempts.size(), 1U);
    EXPECT_EQ(links.attemptNames.front(), "Test Mac");
    EXPECT_EQ(shown.status, "Scan this with Pendrowel on your iPhone");
    EXPECT_EQ(shown.removalsCleared, 1);
    ASSERT_NE(shown.code, std::nullopt);

    // Plays the iPhone's arrival. The code gives way to the number, and nothing is stored until
    // the owner has answered.
    attempt().finishWait(arrival());
    EXPECT_EQ(shown.code, std::nullopt);
    EXPECT_EQ(shown.number, "482 913");
    EXPECT_EQ(shown.status, "Your iPhone should show this number");
    EXPECT_TRUE(linked.ids().empty()) << "stored before the owner compared";
    EXPECT_EQ(shown.storeChanges, 0);

    // The owner's yes. Screens, channel and names are stored and reported as one change, and the
    // attempt is dropped so that another can start.
    flow.finish(true);
    EXPECT_EQ(shown.status, "Linked");
    EXPECT_EQ(linked.ids(), (std::vector<std::string>{"car", "van"}));
    EXPECT_EQ(linked.channel(), Bytes(32, 9));
    EXPECT_EQ(linked.names(), (MacLink::Names{{"car", "Family car"}}));
    EXPECT_EQ(shown.storeChanges, 1);
    EXPECT_EQ(flow.attempt(), nullptr);
    EXPECT_EQ(shown.number, std::nullopt);
}

TEST_F(LinkingFlowTest, AYesBeforeArrivalLinksNothing)
{
    // Keeps the fake's wait open after a cancel, so the test itself decides when the old wait
    // ends.
    links.cancelEndsWait = false;
    flow.start();
    // No number has been shown yet, so there was nothing to compare and even a yes counts as a
    // mismatch.
    flow.finish(true);
    EXPECT_EQ(shown.status, "Not linked: the numbers did not match");
    EXPECT_EQ(flow.attempt(), nullptr);
    EXPECT_TRUE(attempt().cancelled) << "the answered attempt keeps polling";
    // The answered attempt ends late, and its error must not replace the status already given.
    attempt().finishWait(std::string("linking was cancelled"));
    EXPECT_EQ(shown.status, "Not linked: the numbers did not match");
    EXPECT_TRUE(linked.ids().empty());
}

TEST_F(LinkingFlowTest, ANoKeepsTheEarlierLink)
{
    // An ASSERT, because without an earlier link in the store the rest would prove nothing.
    ASSERT_TRUE(linked.replace({{"old", Bytes(32, 1)}}, Bytes(32, 2), {}));
    flow.start();
    attempt().finishWait(arrival());
    flow.finish(false);
    EXPECT_EQ(shown.status, "Not linked: the numbers did not match");
    // The new screens had already arrived, yet the refusal leaves both the old screen and its
    // channel in place.
    EXPECT_EQ(linked.ids(), std::vector<std::string>{"old"});
    EXPECT_EQ(linked.channel(), Bytes(32, 2));
}

TEST_F(LinkingFlowTest, AKeychainRefusalSaysSoAndKeepsWhatWasStored)
{
    flow.start();
    attempt().finishWait(arrival());
    // Only the second screen's key is refused. The first is stored by then and stays, so the store
    // ends with car alone.
    secrets.failingAdds = {"screen.van"};
    flow.finish(true);
    EXPECT_EQ(shown.status, "Could not save to the keychain");
    EXPECT_EQ(linked.ids(), std::vector<std::string>{"car"});
    EXPECT_EQ(shown.storeChanges, 1) << "the model counts what was stored";
}

TEST_F(LinkingFlowTest, UnlinkingForgetsTheScreensAndTheChannel)
{
    flow.start();
    attempt().finishWait(arrival());
    flow.finish(true);
    // Sets a known text, so that the empty status below can only come from unlinking.
    shown.status = "Linked";

    flow.unlink();
    EXPECT_TRUE(linked.ids().empty());
    EXPECT_EQ(linked.channel(), std::nullopt);
    EXPECT_EQ(shown.status, "");
    // One change for linking and one for unlinking.
    EXPECT_EQ(shown.storeChanges, 2);
}

TEST_F(LinkingFlowTest, AnOldAttemptEndingLateLeavesTheNewOneAlone)
{
    links.cancelEndsWait = false;
    flow.start();
    // The reference is to the attempt itself, not to its place in the list, so it stays good when
    // the second start makes the list grow.
    FakeLinkAttempt &old = attempt(0);
    flow.cancel();
    EXPECT_TRUE(old.cancelled);
    EXPECT_EQ(shown.status, "");

    flow.start();
    ASSERT_EQ(links.attempts.size(), 2U);
    // The flow has to tell which attempt has ended: this error belongs to the cancelled one, so
    // the new attempt, its code and its status must stay.
    old.finishWait(std::string("linking was cancelled"));
    EXPECT_NE(flow.attempt(), nullptr);
    EXPECT_EQ(shown.status, "Scan this with Pendrowel on your iPhone");
    EXPECT_NE(shown.code, std::nullopt);

    attempt(1).finishWait(arrival());
    EXPECT_EQ(shown.number, "482 913");
}

TEST_F(LinkingFlowTest, ACancelledAttemptEndsWithoutATrace)
{
    flow.start();
    flow.cancel(); // the fake's wait fails at once
    EXPECT_EQ(shown.status, "") << "the cancelled attempt's failure was shown";
    EXPECT_EQ(flow.attempt(), nullptr);
}

TEST_F(LinkingFlowTest, FailuresReadAsTheirSentence)
{
    flow.start();
    attempt().finishWait(std::string("the code expired before the iPhone scanned it"));
    EXPECT_EQ(shown.status, "the code expired before the iPhone scanned it");
    EXPECT_EQ(flow.attempt(), nullptr);
    EXPECT_EQ(shown.code, std::nullopt);

    // Emptying the list makes a count of 1 mean a new attempt.
    links.attempts.clear();
    flow.start();
    ASSERT_EQ(links.attempts.size(), 1U) << "a failed attempt blocked the next";
}

// Goes without the fixture because the flow has to be destroyed halfway, while everything around
// it lives on.
TEST(LinkingFlowEnd, AnAttemptEndingAfterTheFlowIsGoneTouchesNothing)
{
    MemorySecretStore secrets;
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    LinkedScreens linked{secrets, *defaults};
    FakeLinkService links;
    links.cancelEndsWait = false;
    // One counter for all the callbacks, as any call at all after the flow's end is wrong.
    int shown = 0;
    auto flow = std::make_unique<LinkingFlow>(
        links,
        linked,
        "Test Mac",
        LinkingFlow::Owner{.showCode = [&](std::optional<QImage>) { ++shown; },
                           .showStatus = [&](std::string) { ++shown; },
                           .showNumber = [&](std::optional<std::string>) { ++shown; },
                           .storeChanged = [&] { ++shown; },
                           .clearRemoved = [&] { ++shown; },
                           .words =
                               [](const std::exception_ptr &) {
                                   return std::string();
                               }});
    flow->start();
    // The attempt lives on in its task after the flow that made it.
    FakeLinkAttempt &attempt = *links.attempts.front();
    // Starting has already called some of them, so the count is compared with this value and not
    // with zero.
    const int before = shown;
    flow.reset();
    // An arrival would normally take down the code and show the number and a status. With the flow
    // gone, none of that may happen.
    attempt.finishWait(arrival());
    EXPECT_EQ(shown, before);
}

// The text zbarimg reads from the image, or none.
std::optional<std::string> decoded(const QImage &image)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("code.png"));
    if (!image.save(file)) {
        return std::nullopt;
    }
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // The wait also fails when zbarimg could not be started, so a missing tool reads as no text
    // and not as an error of its own.
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0) {
        return std::nullopt;
    }
    std::string text = zbar.readAllStandardOutput().toStdString();
    // zbarimg ends its output with a line break that is not part of the code. Just one is removed.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

TEST(LinkingFlowQrCode, ReadsBackAsItsTextAt220Points)
{
    // A short and a long text need codes with different numbers of modules, yet both must come out
    // at the same 220 points.
    const std::vector<std::string> texts{
        "https://pendrowel.example/l/AAAAAAAAAAAAAAAAAAAAAA#k=key",
        "https://pendrowel.example/l/" + std::string(300, 'B')
            + "#k=Zm9vYmFyYmF6cXV4Zm9vYmFyYmF6cXV4Zm9vYmFy&n=Anna%E2%80%99s%20MacBook",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.size());
        const std::optional<QImage> image = LinkingFlow::qr(text);
        ASSERT_NE(image, std::nullopt);
        // This is the size in pixels divided by the image's pixel ratio. An image 41 modules wide
        // has 328 pixels and needs a ratio of about 1.49 to measure 220.
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().width(), 220.0);
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().height(), 220.0);
        EXPECT_EQ(image->width() % 8, 0) << "eight pixels a module";
        EXPECT_EQ(decoded(*image), text);
    }
    // Lower-case letters need byte mode, in which the largest QR code holds 2953 characters. The
    // answer is no image, not an exception.
    EXPECT_EQ(LinkingFlow::qr(std::string(8000, 'x')), std::nullopt)
        << "longer than any QR code holds";
}

} // namespace
