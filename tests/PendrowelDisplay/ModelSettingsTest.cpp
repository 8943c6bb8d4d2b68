// The stored settings as the model reads them at creation, and the change handlers that write
// them back and reach a running session.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "PendrowelDisplay/Model.h"
#include "support/CaseName.h"
#include "support/ModelFixture.h"

namespace {

using Picture = Model::Picture;
using testCases::PrintTo;

const std::vector<std::string_view> settingKeys{
    Model::pictureKey,
    Model::relayOnlyKey,
    Model::touchKey,
    Model::matchWindowKey,
    Model::soundKey,
    Model::sourceKey,
    Model::stayReadyKey,
    Model::autoUpdateCheckKey,
};

struct Expected
{
    Picture picture = Picture::automatic;
    bool relayOnly = false;
    bool acceptTouch = false;
    bool matchWindow = true;
    bool sound = false;
    std::string sourceID{};
    bool stayReady = false;
    bool autoUpdateCheck = true;
};

struct StoredCase
{
    std::string name;
    std::map<std::string, DefaultsValue> stored;
    bool pointerAllowed = true;
    Expected expected;
};

class StoredSettings : public testing::TestWithParam<StoredCase>
{};

TEST_P(StoredSettings, AreReadOnceAndNothingIsWrittenBack)
{
    const StoredCase &c = GetParam();
    ModelFixture fixture;
    for (const auto &[key, value] : c.stored) {
        fixture.defaults->set(key, value);
    }
    fixture.pointerEvents.trusted = c.pointerAllowed;

    for (const Model::Kind kind : {Model::Kind::live, Model::Kind::preview}) {
        Model model(fixture.services(), kind);
        EXPECT_EQ(model.picture(), c.expected.picture);
        EXPECT_EQ(model.relayOnly(), c.expected.relayOnly);
        EXPECT_EQ(model.acceptTouch(), c.expected.acceptTouch);
        EXPECT_EQ(model.matchWindow(), c.expected.matchWindow);
        EXPECT_EQ(model.sound(), c.expected.sound);
        EXPECT_EQ(model.sourceID(), c.expected.sourceID);
        EXPECT_EQ(model.stayReady(), c.expected.stayReady);
        EXPECT_EQ(model.autoUpdateCheck(), c.expected.autoUpdateCheck);
        EXPECT_EQ(model.status(), "Not sending");
        EXPECT_FALSE(model.testPicture());
        EXPECT_FALSE(model.touchRefused());
    }

    for (const std::string_view key : settingKeys) {
        const auto stored = c.stored.find(std::string(key));
        if (stored == c.stored.end()) {
            EXPECT_FALSE(fixture.defaults->has(key)) << key << " was written at creation";
        } else {
            std::visit(
                [&](const auto &value) {
                    using T = std::decay_t<decltype(value)>;
                    EXPECT_EQ(fixture.defaults->get<T>(key), value) << key << " was rewritten";
                },
                stored->second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Model,
    StoredSettings,
    testing::Values(StoredCase{.name = "NothingStoredPointerAllowed",
                               .stored = {},
                               .pointerAllowed = true,
                               .expected = {.acceptTouch = true}},
                    StoredCase{.name = "NothingStoredPointerNotAllowed",
                               .stored = {},
                               .pointerAllowed = false,
                               .expected = {.acceptTouch = false}},
                    StoredCase{.name = "PictureCapitalisedReadsAutomatic",
                               .stored = {{"picture", std::string("Smooth")}},
                               .expected = {.picture = Picture::automatic, .acceptTouch = true}},
                    StoredCase{.name = "PictureSharp",
                               .stored = {{"picture", std::string("sharp")}},
                               .expected = {.picture = Picture::sharp, .acceptTouch = true}},
                    StoredCase{.name = "PictureSmooth",
                               .stored = {{"picture", std::string("smooth")}},
                               .expected = {.picture = Picture::smooth, .acceptTouch = true}},
                    StoredCase{.name = "PictureOfAnotherKind",
                               .stored = {{"picture", std::int64_t{1}}},
                               .expected = {.picture = Picture::automatic, .acceptTouch = true}},
                    StoredCase{.name = "TouchAsTextReadsAsAbsent",
                               .stored = {{"touch", std::string("true")}},
                               .pointerAllowed = false,
                               .expected = {.acceptTouch = false}},
                    StoredCase{.name = "TouchAsBooleanBeatsThePermission",
                               .stored = {{"touch", false}},
                               .pointerAllowed = true,
                               .expected = {.acceptTouch = false}},
                    StoredCase{.name = "TouchStoredOnWithoutPermission",
                               .stored = {{"touch", true}},
                               .pointerAllowed = false,
                               .expected = {.acceptTouch = true}},
                    StoredCase{.name = "EveryBooleanStoredAgainstItsDefault",
                               .stored = {{"relayOnly", true},
                                          {"matchWindow", false},
                                          {"sound", true},
                                          {"source", std::string("0x01400000046d0825")},
                                          {"stayReady", true},
                                          {"autoUpdateCheck", false}},
                               .pointerAllowed = false,
                               .expected = {.relayOnly = true,
                                            .matchWindow = false,
                                            .sound = true,
                                            .sourceID = "0x01400000046d0825",
                                            .stayReady = true,
                                            .autoUpdateCheck = false}},
                    StoredCase{.name = "OtherKindsReadAsAbsent",
                               .stored = {{"relayOnly", std::string("true")},
                                          {"matchWindow", std::int64_t{0}},
                                          {"sound", std::int64_t{1}},
                                          {"source", true},
                                          {"autoUpdateCheck", std::string("false")}},
                               .pointerAllowed = false,
                               .expected = {}}),
    CaseName());

// A model whose session runs (or not) with the fake session.
class ChangeHandlers : public testing::Test
{
protected:
    ModelFixture fixture;
    Model model{fixture.services(), Model::Kind::live};
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();

    void runSession()
    {
        model.session = session;
        model.setRunning(true);
    }
};

TEST_F(ChangeHandlers, IdleSetsOnlyStore)
{
    model.setPicture(Picture::sharp);
    model.setAcceptTouch(true);
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "sharp");
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), true);

    // A session that is not running yet is left alone too.
    model.session = session;
    model.setPicture(Picture::smooth);
    model.setAcceptTouch(false);
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "smooth");
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), false);
    EXPECT_TRUE(session->calls.empty());
    EXPECT_FALSE(model.touchRefused());
}

TEST_F(ChangeHandlers, ARunningSessionGetsThePictureOncePerSetEqualValuesToo)
{
    runSession();
    model.setPicture(Picture::automatic);
    model.setPicture(Picture::automatic);
    model.setPicture(Picture::smooth);
    model.setPicture(Picture::sharp);
    EXPECT_EQ(session->calls,
              (std::vector<std::string>{"setPicture 2 3 1",
                                        "setPicture 2 3 1",
                                        "setPicture 1 0 1",
                                        "setPicture 2 0 0"}));
    EXPECT_EQ(fixture.defaults->get<std::string>("picture"), "sharp");
}

TEST_F(ChangeHandlers, ARefusedTouchIsRememberedUntilTheNextStart)
{
    runSession();
    session->touchAnswer = true;
    model.setAcceptTouch(true);
    EXPECT_FALSE(model.touchRefused());

    session->touchAnswer = false;
    model.setAcceptTouch(true);
    EXPECT_TRUE(model.touchRefused());

    // Turning touch off is answered with "off", and never clears the refusal.
    model.setAcceptTouch(false);
    EXPECT_TRUE(model.touchRefused());
    EXPECT_EQ(session->calls, (std::vector<std::string>{"setTouch 1", "setTouch 1", "setTouch 0"}));
    EXPECT_EQ(fixture.defaults->get<bool>("touch"), false);
}

TEST_F(ChangeHandlers, EveryStoredSettingIsWrittenOnEverySetAndAnnounced)
{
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
        for (const bool on : {true, false}) {
            setter.set(on);
            EXPECT_EQ(fixture.defaults->get<bool>(setter.key), on) << setter.key;
        }
    }
    model.setSourceID("0x01400000046d0825");
    EXPECT_EQ(fixture.defaults->get<std::string>("source"), "0x01400000046d0825");
    model.setSourceID("");
    EXPECT_EQ(fixture.defaults->get<std::string>("source"), "");
    EXPECT_EQ(changes.size(), static_cast<qsizetype>(setters.size() * 2 + 2));

    // Setting the same value again is announced again.
    changes.clear();
    model.setRoom("");
    model.setBusy(false);
    model.setSound(false);
    EXPECT_EQ(changes.size(), 3);
}

} // namespace
