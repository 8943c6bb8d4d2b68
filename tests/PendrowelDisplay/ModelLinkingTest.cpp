// Linking through the model: what the flow stores reaches the published count and whether the
// phone can be heard, forgetting the link drops the standby display, and failures read as their
// sentence.
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "TolvoStream/link/MacLinker.h"
#include "support/ModelFixture.h"

namespace {

class ModelLinking : public testing::Test
{
protected:
    // The body runs before any member is destroyed, so settle still gets a live model and a whole
    // fixture.
    ~ModelLinking() override { fixture.settle(model); }

    // A constructor's body runs after the member initialisers, so the model already exists when
    // this flag is written.
    ModelLinking() { fixture.defaults->set(StoredSettings::setupDoneKey, true); }

    FakeLinkAttempt &attempt(std::size_t index = 0) { return *fixture.links.attempts.at(index); }

    // Two screens but a name for only one of them. "van" is second in the list and has no name, so
    // it is published as "Car screen 2", while "car" keeps "Family car".
    static MacLinker::Received arrival()
    {
        return {.screens = {{"car", Bytes(32, 3)}, {"van", Bytes(32, 4)}},
                .checkNumber = "482 913",
                .channel = Bytes(32, 9),
                .names = {{"car", "Family car"}}};
    }

    // Declared before the model, which is built from its services. Members are destroyed in
    // reverse order, so the model goes first and never outlives what it uses.
    ModelFixture fixture;
    std::unique_ptr<Model> model = std::make_unique<Model>(fixture.services());
};

TEST_F(ModelLinking, WhatIsStoredIsPublished)
{
    model->startLinking();
    EXPECT_EQ(model->linkStatus(), "Scan this with Pendrowel on your iPhone");
    ASSERT_NE(model->linkCode(), std::nullopt);
    // Ends the wait with an arrival, which only brings the number to compare. The count stays 0
    // and the phone unheard until finishLinking(true) confirms it.
    attempt().finishWait(arrival());
    EXPECT_EQ(model->linkNumber(), "482 913");
    EXPECT_EQ(model->linkedCount(), 0) << "stored before the owner compared";
    EXPECT_FALSE(model->canHear());

    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Linked");
    EXPECT_EQ(model->linkedCount(), 2);
    EXPECT_TRUE(model->canHear());
    EXPECT_EQ(model->carNames(), (std::vector<std::string>{"Family car", "Car screen 2"}));
}

TEST_F(ModelLinking, AKeychainRefusalCountsWhatWasStored)
{
    model->startLinking();
    attempt().finishWait(arrival());
    // Refuses just the second screen. "car" is stored before the refusal and stays stored, so the
    // count is 1 rather than 0 or 2.
    fixture.secrets.failingAdds = {"screen.van"};
    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Could not save to the keychain");
    EXPECT_EQ(model->linkedCount(), 1);
    // Compared with what a fresh look at the store finds, not with a fixed answer: the published
    // value must agree with the store, whichever way the refusal left the channel.
    EXPECT_EQ(model->canHear(),
              LinkedScreens(fixture.secrets, *fixture.defaults).channel().has_value());
}

TEST_F(ModelLinking, UnlinkingForgetsTheLinkAndTheStandbyDisplay)
{
    fixture.displays.addDisplay({0, 0, 1440, 900}, true);
    fixture.laptop.onMains = true;
    model->startLinking();
    attempt().finishWait(arrival());
    model->finishLinking(true);
    model->setStayReady(true); // the next pass takes the standby display
    // Turning the setting on does not take the display by itself; the posted pass does. Afterwards
    // there are two displays online, the one added above and the standby one.
    fixture.time.runPosted();
    ASSERT_EQ(fixture.displays.onlineDisplays().size(), 2U);

    // Nothing posted is run after this call, so the display, the count and the channel must all be
    // gone by the time it returns.
    model->unlink();
    EXPECT_EQ(fixture.displays.onlineDisplays().size(), 1U);
    EXPECT_FALSE(model->canHear());
    EXPECT_EQ(model->linkedCount(), 0);
    EXPECT_EQ(model->linkStatus(), "");
    // Reads the store directly, so an unlink that cleared only the model's published fields would
    // fail here.
    const LinkedScreens stored(fixture.secrets, *fixture.defaults);
    EXPECT_TRUE(stored.ids().empty());
    EXPECT_EQ(stored.channel(), std::nullopt);
}

TEST_F(ModelLinking, FailuresReadAsTheirSentence)
{
    // A service not reached is the one named, not the build's default.
    const auto words = [](const std::exception_ptr &error) {
        return Model::words(error, "https://service.test");
    };
    model->startLinking();
    attempt().finishWait(std::string("the code expired before the iPhone scanned it"));
    EXPECT_EQ(model->linkStatus(), "the code expired before the iPhone scanned it");

    // The three kinds of error are worded differently. A transport failure loses its own text,
    // "Connection refused", to the sentence about the service, while a linker failure and any
    // other standard exception show theirs unchanged.
    EXPECT_EQ(words(std::make_exception_ptr(MacLinker::TransportFailure("Connection refused"))),
              "Could not reach service.test. Check the internet connection, then try again.");
    EXPECT_EQ(words(std::make_exception_ptr(MacLinker::Failure("slow down"))), "slow down");
    // The expected text is asked of the same error instead of being written out, because the
    // wording for a time-out depends on the standard library and the platform.
    EXPECT_EQ(words(std::make_exception_ptr(
                  std::system_error(std::make_error_code(std::errc::timed_out)))),
              std::system_error(std::make_error_code(std::errc::timed_out)).what());
}

} // namespace
