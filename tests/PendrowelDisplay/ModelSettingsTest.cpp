// The change handlers of the stored settings: announced, and reaching a running session.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "support/ModelFixture.h"

namespace {

using Picture = Model::Picture;

// A model whose session runs (or not) with the fake session.
class ChangeHandlers : public testing::Test
{
protected:
    ~ChangeHandlers() override { fixture.settle(owned); }

    // The session started, left starting when `through` is false.
    FakeSession &startSession(bool through)
    {
        // The hook applies to sessions made after it is set, so it must come before the start.
        // Without it the fake's start ends by itself and the session is running on return.
        if (!through) {
            fixture.sessions.prepare = [](FakeSession &started) {
                started.startOutcome.reset();
            };
        }
        model.start("ABC123", false);
        FakeSession &started = *fixture.sessions.made.back();
        // Drops the calls made by starting, so a test lists only what its own setters caused.
        started.calls.clear();
        return started;
    }

    // The order of these three matters: the model is built from the fixture, and the reference is
    // bound to the model that the pointer owns. No test may reset the pointer while it still uses
    // the reference.
    ModelFixture fixture;
    std::unique_ptr<Model> owned = std::make_unique<Model>(fixture.services());
    Model &model = *owned;
};

TEST_F(ChangeHandlers, IdleSetsOnlyStore)
{
    // At this point no session has been made at all, so the setters have only the defaults to
    // write to.
    model.setPicture(Picture::sharp);
    model.setAcceptTouch(true);
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "sharp");
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), true);

    // A session that is not running yet is left alone too.
    FakeSession &session = startSession(false);
    model.setPicture(Picture::smooth);
    model.setAcceptTouch(false);
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "smooth");
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), false);
    // The values were stored although the starting session heard nothing of them. Turning touch
    // off with nobody to ask is not a refusal either.
    EXPECT_TRUE(session.calls.empty());
    EXPECT_FALSE(model.touchRefused());
}

TEST_F(ChangeHandlers, ARunningSessionGetsThePictureOncePerSetEqualValuesToo)
{
    FakeSession &session = startSession(true);
    // Four sets must give four calls. The second automatic repeats "2 3 1" instead of being
    // dropped as unchanged.
    model.setPicture(Picture::automatic);
    model.setPicture(Picture::automatic);
    model.setPicture(Picture::smooth);
    model.setPicture(Picture::sharp);
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"setPicture 2 3 1",
                                        "setPicture 2 3 1",
                                        "setPicture 1 0 1",
                                        "setPicture 2 0 0"}));
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "sharp");
}

TEST_F(ChangeHandlers, ARefusedTouchIsRememberedUntilTheNextStart)
{
    FakeSession &session = startSession(true);
    // The scripted reply to setTouch. A refusal is the mismatch between the two: asked for on and
    // answered true there is none, asked for on and answered false there is one.
    session.touchAnswer = true;
    model.setAcceptTouch(true);
    EXPECT_FALSE(model.touchRefused());

    session.touchAnswer = false;
    model.setAcceptTouch(true);
    EXPECT_TRUE(model.touchRefused());

    // Turning touch off is answered with "off", and never clears the refusal.
    model.setAcceptTouch(false);
    EXPECT_TRUE(model.touchRefused());
    // All three requests reached the session, the refused one included, and the stored setting
    // follows the last one asked for.
    EXPECT_EQ(session.calls, (std::vector<std::string>{"setTouch 1", "setTouch 1", "setTouch 0"}));
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), false);
}

TEST_F(ChangeHandlers, EveryStoredSettingIsWrittenOnEverySetAndAnnounced)
{
    // Pairs a key in the defaults with the setter that should write it, so a setter writing under
    // the wrong key fails with that key in the message.
    struct Setter
    {
        std::string_view key;
        std::function<void(bool)> set;
    };

    const std::vector<Setter> setters{
        {"relayOnly",
         [&](bool on) {
             model.setRelayOnly(on);
         }},
        {"matchWindow",
         [&](bool on) {
             model.setMatchWindow(on);
         }},
        {"sound",
         [&](bool on) {
             model.setSound(on);
         }},
        {"autoUpdateCheck",
         [&](bool on) {
             model.setAutoUpdateCheck(on);
         }},
        {"stayReady",
         [&](bool on) {
             model.setStayReady(on);
         }},
        {"touch",
         [&](bool on) {
             model.setAcceptTouch(on);
         }},
    };
    QSignalSpy changes(&model, &Model::changed);
    for (const Setter &setter : setters) {
        // Both values are tried because one alone could match what was already stored. Each
        // setting is left off when its turn ends.
        for (const bool on : {true, false}) {
            setter.set(on);
            EXPECT_EQ(fixture.defaults->get<bool>(setter.key), on) << setter.key;
        }
    }
    model.setSourceID("0x01400000046d0825");
    EXPECT_EQ(fixture.defaults->get<std::string>("source"), "0x01400000046d0825");
    model.setSourceID("");
    EXPECT_EQ(fixture.defaults->get<std::string>("source"), "");
    // One signal for each set: six setters with two values give 12, and the two source changes
    // make 14. A setter that announced twice, or set off another announcement, would break the
    // sum.
    EXPECT_EQ(changes.size(), static_cast<qsizetype>(setters.size() * 2 + 2));

    // Setting the same value again is announced again.
    changes.clear();
    model.setRoom("");
    model.setBusy(false);
    // The loop above left sound off, so this is a repeat. It is counted with the other two, which
    // makes three signals.
    model.setSound(false);
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
