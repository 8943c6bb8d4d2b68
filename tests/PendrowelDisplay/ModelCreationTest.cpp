// What making the model starts: the Set-up offer a second later, the observers of the system's
// events; the device list.
#include <chrono>
#include <memory>

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Base64.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;

// Puts a channel of 32 bytes, each with the value 7, straight into the fixture's secrets, under
// the service and account names that LinkedScreens itself publishes. The stored form is base64
// text turned into bytes, not the raw 32 bytes.
void storeChannel(ModelFixture &fixture)
{
    fixture.secrets.put(std::string(LinkedScreens::keychainService),
                        std::string(LinkedScreens::channelAccount),
                        toBytes(base64Encode(Bytes(32, 7))));
}

// Each block builds its own fixture, so the flag stored by one case and the timers started by
// another cannot reach the next.
TEST(ModelCreation, OffersSetUpOneSecondLaterOnlyWhenSetUpIsNotDone)
{
    {
        ModelFixture fixture;
        Model model(fixture.services());
        // Virtual time stops one millisecond short of the second, and the next step completes it:
        // 999 + 1 = 1000 ms. An offer made too early fails the first check, one made too late
        // fails the second.
        fixture.time.advance(999ms);
        EXPECT_EQ(model.windows().window("setup"), nullptr) << "shown before 1.0 s";
        fixture.time.advance(1ms);
        const QWidget *setup = model.windows().window("setup");
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(setup->isVisible());
    }
    {
        ModelFixture fixture;
        fixture.defaults->set("setupDone", true);
        Model model(fixture.services());
        // Five seconds is well past the moment of the offer, so an offer that merely came late
        // would be caught too.
        fixture.time.advance(5s);
        EXPECT_EQ(model.windows().window("setup"), nullptr);
    }
    {
        // The offer goes with the model.
        ModelFixture fixture;
        // Held by pointer so that the model can be destroyed while the fixture's clock is still
        // there to be asked. A timer that outlived the model would fire into a destroyed object.
        auto model = std::make_unique<Model>(fixture.services());
        model.reset();
        EXPECT_EQ(fixture.time.pendingTimers(), 0U);
    }
}

TEST(ModelCreation, HearsThePhoneOnlyWithAStoredChannel)
{
    ModelFixture fixture;
    // The count and the hearing come from different places. Two ids in the defaults give a count
    // of 2 in both halves of the test, while canHear follows the channel kept in the secrets.
    fixture.defaults->set("linkedScreenIds", Json::array_t{"A", "B"});
    {
        // This scope ends the first model before the channel is stored, so the second one has to
        // find the channel while it is being made.
        Model model(fixture.services());
        EXPECT_FALSE(model.canHear());
        EXPECT_EQ(model.linkedCount(), 2);
    }
    storeChannel(fixture);
    Model model(fixture.services());
    EXPECT_TRUE(model.canHear());
    EXPECT_EQ(model.linkedCount(), 2);
}

// A keyring still locked at launch holds the link's channel all the same: the model hears the
// phone once the keyring announces its unlock.
TEST(ModelCreation, HearsThePhoneOnceALockedKeyringUnlocks)
{
    ModelFixture fixture;
    storeChannel(fixture);
    // Locked only after the channel is in place, so the lock is all that stands between the model
    // and the channel.
    fixture.secrets.locked = true;
    Model live(fixture.services());
    EXPECT_FALSE(live.canHear());

    // The same model must change its answer here; nothing is made anew or asked to look again.
    fixture.secrets.unlock();

    EXPECT_TRUE(live.canHear());
}

TEST(ModelCreation, ObservesTheSystemsEventsWhileItLives)
{
    ModelFixture fixture;
    fixture.defaults->set("setupDone", true);
    auto model = std::make_unique<Model>(fixture.services());

    // No session exists yet, so this lock is logged and nothing more. That is why the log below
    // has two lock lines while the session was told "setLocked 1" once.
    Q_EMIT fixture.system.screenLocked();
    model->start("ABC123", false);
    FakeSession &session = *fixture.sessions.made.back();
    Q_EMIT fixture.system.screenLocked();
    Q_EMIT fixture.system.screenUnlocked();
    Q_EMIT fixture.system.willSleep();
    Q_EMIT fixture.system.didWake();
    EXPECT_EQ(fixture.loggedMessages(),
              (std::vector<std::string>{"the computer locked its screen",
                                        "the computer locked its screen",
                                        "the computer was unlocked",
                                        "the computer is going to sleep",
                                        "the computer woke"}));
    // Waking adds a log line but no call: the list ends with the stop that going to sleep caused,
    // so the session is not started again.
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"start", "setLocked 1", "setLocked 0", "stop"}))
        << "going to sleep stops the session";

    model.reset();
    // The sender belongs to the fixture and outlives the model. The count must stay at the five
    // messages logged above; a sixth would mean that a connection survived its receiver.
    Q_EMIT fixture.system.screenLocked();
    EXPECT_EQ(fixture.loggedMessages().size(), 5U) << "an event reached a model that is gone";
}

TEST(ModelCreation, LookingForDevicesAnnouncesOnlyAChangedList)
{
    ModelFixture fixture;
    Model model(fixture.services());
    // Attached after the model is made, so only signals sent during the steps below are counted.
    QSignalSpy changes(&model, &Model::changed);
    const auto device = [](std::string id, std::string name) {
        return SimCaptureDevices::Device{.info = {.id = std::move(id),
                                                  .name = std::move(name),
                                                  .modelID = "",
                                                  .connected = true,
                                                  .hasVideo = true}};
    };
    const auto a = device("0x01400000046d0825", "Cam Link 4K");
    const auto b = device("0x01200000534d2109", "USB Video");

    // Nothing present matches the list a new model starts with, so the first step is silent. Then
    // {a} is new, the second {a} is not, {b, a} adds a device and {a, b} only changes the order,
    // which counts as a change: three signals in five steps.
    const std::vector<std::vector<SimCaptureDevices::Device>> steps{{}, {a}, {a}, {b, a}, {a, b}};
    for (const auto &present : steps) {
        fixture.captureDevices.devices = present;
        model.lookForDevices();
        // Must stop the test on a mismatch, because the loop below indexes the model's list by the
        // size of the other one.
        ASSERT_EQ(model.captureDevices().size(), present.size());
        for (std::size_t index = 0; index < present.size(); ++index) {
            EXPECT_EQ(model.captureDevices()[index].id, present[index].info.id);
            EXPECT_EQ(model.captureDevices()[index].name, present[index].info.name);
        }
    }
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
