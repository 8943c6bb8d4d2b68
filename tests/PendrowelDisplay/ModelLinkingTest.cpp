// Linking through the model on scripted attempts: one attempt at a time, the owner's answer,
// the keychain refusing, cancelling and restarting, failures as sentences, forgetting the link,
// and the QR code read back with zbarimg.
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PendrowelDisplay/Model.h"
#include "TolvoStream/LinkedScreens.h"
#include "TolvoStream/MacLinker.h"
#include "core/ServiceOrigin.h"
#include "support/ModelFixture.h"

namespace {

class ModelLinking : public testing::Test
{
protected:
    ~ModelLinking() override { fixture.settle(model); }

    ModelLinking() { fixture.defaults->set(Model::setupDoneKey, true); }

    FakeLinkAttempt &attempt(std::size_t index = 0) { return *fixture.links.attempts.at(index); }

    static MacLinker::Received arrival()
    {
        return {.screens = {{"car", Bytes(32, 3)}, {"van", Bytes(32, 4)}},
                .checkNumber = "482 913",
                .channel = Bytes(32, 9),
                .names = {{"car", "Family car"}}};
    }

    ModelFixture fixture;
    std::unique_ptr<Model> model = std::make_unique<Model>(fixture.services(), Model::Kind::live);
};

TEST_F(ModelLinking, OneAttemptAtATimeFromCodeToLink)
{
    model->startLinking();
    model->startLinking();
    ASSERT_EQ(fixture.links.attempts.size(), 1U);
    EXPECT_EQ(fixture.links.attemptNames.front(), "Test Mac");
    EXPECT_EQ(model->linkStatus(), "Scan this with Pendrowel on your iPhone");
    ASSERT_NE(model->linkCode(), std::nullopt);

    attempt().finishWait(arrival());
    EXPECT_EQ(model->linkCode(), std::nullopt);
    EXPECT_EQ(model->linkNumber(), "482 913");
    EXPECT_EQ(model->linkStatus(), "Your iPhone should show this number");
    EXPECT_EQ(model->linkedCount(), 0) << "stored before the owner compared";

    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Linked");
    EXPECT_EQ(model->linkedCount(), 2);
    EXPECT_TRUE(model->canHear());
    EXPECT_EQ(model->linked.channel(), Bytes(32, 9));
    EXPECT_EQ(model->linker, nullptr);
    EXPECT_EQ(model->linkNumber(), std::nullopt);
}

TEST_F(ModelLinking, AYesBeforeArrivalLinksNothing)
{
    fixture.links.cancelEndsWait = false;
    model->startLinking();
    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Not linked: the numbers did not match");
    EXPECT_EQ(model->linker, nullptr);
    EXPECT_TRUE(attempt().cancelled) << "the answered attempt keeps polling";
    attempt().finishWait(std::string("linking was cancelled"));
    EXPECT_EQ(model->linkStatus(), "Not linked: the numbers did not match");
    EXPECT_EQ(model->linkedCount(), 0);
}

TEST_F(ModelLinking, ANoKeepsTheEarlierLink)
{
    {
        LinkedScreens store(fixture.secrets, *fixture.defaults);
        ASSERT_TRUE(store.replace({{"old", Bytes(32, 1)}}, Bytes(32, 2), {}));
    }
    model->startLinking();
    attempt().finishWait(arrival());
    model->finishLinking(false);
    EXPECT_EQ(model->linkStatus(), "Not linked: the numbers did not match");
    EXPECT_EQ(model->linked.ids(), std::vector<std::string>{"old"});
    EXPECT_EQ(model->linked.channel(), Bytes(32, 2));
}

TEST_F(ModelLinking, AKeychainRefusalSaysSoAndCountsWhatWasStored)
{
    model->startLinking();
    attempt().finishWait(arrival());
    fixture.secrets.failingAdds = {"screen.van"};
    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Could not save to the keychain");
    EXPECT_EQ(model->linkedCount(), static_cast<int>(model->linked.ids().size()));
    EXPECT_EQ(model->linkedCount(), 1);
    EXPECT_EQ(model->canHear(), model->linked.channel().has_value());
}

TEST_F(ModelLinking, UnlinkingForgetsTheLinkAndTheStandbyDisplay)
{
    fixture.displays.addDisplay({0, 0, 1440, 900}, true);
    model->startLinking();
    attempt().finishWait(arrival());
    model->finishLinking(true);
    model->holdStandby();
    ASSERT_NE(model->standby, nullptr);

    model->unlink();
    EXPECT_EQ(model->standby, nullptr);
    EXPECT_FALSE(model->canHear());
    EXPECT_EQ(model->linkedCount(), 0);
    EXPECT_EQ(model->linkStatus(), "");
    EXPECT_TRUE(model->linked.ids().empty());
    EXPECT_EQ(model->linked.channel(), std::nullopt);
}

TEST_F(ModelLinking, AnOldAttemptEndingLateLeavesTheNewOneAlone)
{
    fixture.links.cancelEndsWait = false;
    model->startLinking();
    FakeLinkAttempt &old = attempt(0);
    model->cancelLinking();
    EXPECT_TRUE(old.cancelled);
    EXPECT_EQ(model->linkStatus(), "");

    model->startLinking();
    ASSERT_EQ(fixture.links.attempts.size(), 2U);
    old.finishWait(std::string("linking was cancelled"));
    EXPECT_NE(model->linker, nullptr);
    EXPECT_EQ(model->linkStatus(), "Scan this with Pendrowel on your iPhone");
    EXPECT_NE(model->linkCode(), std::nullopt);

    attempt(1).finishWait(arrival());
    EXPECT_EQ(model->linkNumber(), "482 913");
}

TEST_F(ModelLinking, ACancelledAttemptEndsWithoutATrace)
{
    model->startLinking();
    model->cancelLinking(); // the fake's wait fails at once
    EXPECT_EQ(model->linkStatus(), "") << "the cancelled attempt's failure was shown";
    EXPECT_EQ(model->linker, nullptr);
}

TEST_F(ModelLinking, FailuresReadAsTheirSentence)
{
    model->startLinking();
    attempt().finishWait(std::string("the code expired before the iPhone scanned it"));
    EXPECT_EQ(model->linkStatus(), "the code expired before the iPhone scanned it");
    EXPECT_EQ(model->linker, nullptr);
    EXPECT_EQ(model->linkCode(), std::nullopt);

    EXPECT_EQ(
        Model::words(std::make_exception_ptr(MacLinker::TransportFailure("Connection refused"))),
        "Could not reach " + hostOf(serviceOrigin())
            + ". Check the internet connection, then try again.");
    EXPECT_EQ(Model::words(std::make_exception_ptr(MacLinker::Failure("slow down"))), "slow down");
    EXPECT_EQ(Model::words(std::make_exception_ptr(
                  std::system_error(std::make_error_code(std::errc::timed_out)))),
              std::system_error(std::make_error_code(std::errc::timed_out)).what());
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
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0) {
        return std::nullopt;
    }
    std::string text = zbar.readAllStandardOutput().toStdString();
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

TEST(ModelQrCode, ReadsBackAsItsTextAt220Points)
{
    const std::vector<std::string> texts{
        "https://pendrowel.example/l/AAAAAAAAAAAAAAAAAAAAAA#k=key",
        "https://pendrowel.example/l/" + std::string(300, 'B')
            + "#k=Zm9vYmFyYmF6cXV4Zm9vYmFyYmF6cXV4Zm9vYmFy&n=Anna%E2%80%99s%20MacBook",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text.size());
        const std::optional<QImage> image = Model::qr(text);
        ASSERT_NE(image, std::nullopt);
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().width(), 220.0);
        EXPECT_DOUBLE_EQ(image->deviceIndependentSize().height(), 220.0);
        EXPECT_EQ(image->width() % 8, 0) << "eight pixels a module";
        EXPECT_EQ(decoded(*image), text);
    }
    EXPECT_EQ(Model::qr(std::string(8000, 'x')), std::nullopt) << "longer than any QR code holds";
}

} // namespace
