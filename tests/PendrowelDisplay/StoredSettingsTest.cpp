// The owner's choices as they are read from the user defaults, once and without writing, and
// written back on every set; the two read where they are used follow the defaults.
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/StoredSettings.h"
#include "platform/defaults/UserDefaults.h"
#include "support/CaseName.h"

namespace {

using Picture = PictureSetting;
using testCases::PrintTo;

// The keys checked for writes at creation. A key absent from this list is not checked, so a new
// setting that is read at creation belongs here. The set-up and soft start keys have their own
// test below.
const std::vector<std::string_view> settingKeys{
    StoredSettings::pictureKey,
    StoredSettings::relayOnlyKey,
    StoredSettings::touchKey,
    StoredSettings::matchWindowKey,
    StoredSettings::soundKey,
    StoredSettings::sourceKey,
    StoredSettings::stayReadyKey,
    StoredSettings::autoUpdateCheckKey,
};

// The defaults are the values expected with nothing stored and pointer control not allowed. A case
// names only what differs from them: PictureSharp, for example, gives the picture and
// `acceptTouch`.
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

// What the defaults hold before the settings are created, the permission passed to them, and what
// they should then read. As `pointerAllowed` is true unless a case says otherwise, a case that
// leaves it out and stores no touch value has to expect `acceptTouch` true.
struct StoredCase
{
    std::string name;
    std::map<std::string, DefaultsValue> stored;
    bool pointerAllowed = true;
    Expected expected;
};

class StoredSettingsRead : public testing::TestWithParam<StoredCase>
{};

// The values are stored before the settings object exists, because it reads them when it is
// created. The getters are checked first, then the defaults are inspected for traces of a write.
TEST_P(StoredSettingsRead, AreReadOnceAndNothingIsWrittenBack)
{
    const StoredCase &c = GetParam();
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    for (const auto &[key, value] : c.stored) {
        defaults->set(key, value);
    }

    const StoredSettings settings(*defaults, c.pointerAllowed);
    EXPECT_EQ(settings.picture(), c.expected.picture);
    EXPECT_EQ(settings.relayOnly(), c.expected.relayOnly);
    EXPECT_EQ(settings.acceptTouch(), c.expected.acceptTouch);
    EXPECT_EQ(settings.matchWindow(), c.expected.matchWindow);
    EXPECT_EQ(settings.sound(), c.expected.sound);
    EXPECT_EQ(settings.sourceID(), c.expected.sourceID);
    EXPECT_EQ(settings.stayReady(), c.expected.stayReady);
    EXPECT_EQ(settings.autoUpdateCheck(), c.expected.autoUpdateCheck);

    // A key the case did not store must still be absent, even though its setting now has a default
    // value. A stored key must keep its value.
    for (const std::string_view key : settingKeys) {
        const auto stored = c.stored.find(std::string(key));
        if (stored == c.stored.end()) {
            EXPECT_FALSE(defaults->has(key)) << key << " was written at creation";
        } else {
            // The visit recovers the type each value was stored with, and decay removes the const
            // and the reference so that get can be asked for that type. In PictureOfAnotherKind
            // the picture reads as automatic, yet the defaults must still hold the integer 1.
            std::visit(
                [&](const auto &value) {
                    using T = std::decay_t<decltype(value)>;
                    EXPECT_EQ(defaults->get<T>(key), value) << key << " was rewritten";
                },
                stored->second);
        }
    }
}

// Values of the wrong kind are paired with a default they would contradict if converted. The text
// "true" for touch comes with the pointer not allowed, so accepting the text would give true where
// false is expected, and the integer 0 for `matchWindow` stands against its default of true.
// "Smooth" with a capital checks that picture names are matched by case. A stored boolean for
// touch wins over the permission in both directions.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    StoredSettingsRead,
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

// Each setter is checked on both sides: the value in the defaults right after the call, and the
// getter of the same object.
TEST(StoredSettingsWrite, EverySetIsWrittenBackAtOnce)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    StoredSettings settings(*defaults, true);
    // Starting with true also covers a set that changes nothing: `matchWindow` is already true by
    // default, and its key must still be written. The second round then turns every one of them
    // off.
    for (const bool on : {true, false}) {
        settings.setRelayOnly(on);
        settings.setAcceptTouch(on);
        settings.setMatchWindow(on);
        settings.setSound(on);
        settings.setStayReady(on);
        settings.setAutoUpdateCheck(on);
        // The keys are the six booleans set just above. A setter that wrote under another one's
        // key would leave its own key without the expected value.
        for (const std::string_view key : {StoredSettings::relayOnlyKey,
                                           StoredSettings::touchKey,
                                           StoredSettings::matchWindowKey,
                                           StoredSettings::soundKey,
                                           StoredSettings::stayReadyKey,
                                           StoredSettings::autoUpdateCheckKey}) {
            EXPECT_EQ(defaults->get<bool>(key), on) << key;
        }
        EXPECT_EQ(settings.relayOnly(), on);
        EXPECT_EQ(settings.acceptTouch(), on);
        EXPECT_EQ(settings.matchWindow(), on);
        EXPECT_EQ(settings.sound(), on);
        EXPECT_EQ(settings.stayReady(), on);
        EXPECT_EQ(settings.autoUpdateCheck(), on);
    }
    // The picture is stored as the text from rawValue. Automatic comes last, so it is set over a
    // stored choice and must replace it, not merely agree with the default.
    for (const Picture picture : {Picture::sharp, Picture::smooth, Picture::automatic}) {
        settings.setPicture(picture);
        EXPECT_EQ(defaults->get<std::string>(StoredSettings::pictureKey), rawValue(picture));
        EXPECT_EQ(settings.picture(), picture);
    }
    settings.setSourceID("0x01400000046d0825");
    EXPECT_EQ(defaults->get<std::string>(StoredSettings::sourceKey), "0x01400000046d0825");
    settings.setSourceID("");
    EXPECT_EQ(defaults->get<std::string>(StoredSettings::sourceKey), "");

    // What is written is what the next run reads.
    settings.setPicture(Picture::smooth);
    settings.setSound(true);
    settings.setSourceID("cam-1");
    // A second object on the same defaults takes the place of the next run: it shares nothing with
    // the first but what was stored. The picture and the sound differ from their defaults here, so
    // falling back to those would be noticed.
    const StoredSettings next(*defaults, true);
    EXPECT_EQ(next.picture(), Picture::smooth);
    EXPECT_TRUE(next.sound());
    EXPECT_EQ(next.sourceID(), "cam-1");
}

// These two are not kept from creation. The one settings object, which is const, first answers
// false and then true, after the defaults have been changed behind it.
TEST(StoredSettingsWrite, SetUpAndTheSoftStartAreReadWhereTheyAreUsed)
{
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    const StoredSettings settings(*defaults, true);
    EXPECT_FALSE(settings.setupDone());
    EXPECT_FALSE(settings.softStart());
    defaults->set(StoredSettings::setupDoneKey, true);
    defaults->set(StoredSettings::softStartKey, true);
    EXPECT_TRUE(settings.setupDone());
    EXPECT_TRUE(settings.softStart());
}

} // namespace
