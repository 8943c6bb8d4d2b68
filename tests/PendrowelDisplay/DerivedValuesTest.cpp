// The values the windows show, worked out from the model's state.
#include <gtest/gtest.h>

#include "PendrowelDisplay/model/DerivedValues.h"
#include "PendrowelDisplay/model/Model.h"
#include "support/CaseName.h"
#include "support/ModelFixture.h"

namespace {

using testCases::PrintTo;

// One receiver report and the number of bars expected from it, from 0 for no measurement to 4 for
// the best.
struct StrengthCase
{
    std::string name;
    Json receiver;
    int strength;
};

class Strength : public testing::TestWithParam<StrengthCase>
{};

// Each case is checked twice, on the function alone and through a model given the same numbers, so
// a model that failed to pass the report on would show.
TEST_P(Strength, CountsTheBarsFromTheJitterBuffer)
{
    const StrengthCase &c = GetParam();
    EXPECT_EQ(derived::strength(c.receiver), c.strength);
    ModelFixture fixture;
    Model model(fixture.services());
    SessionNumbers numbers;
    numbers.receiver = c.receiver;
    model.setNumbers(numbers);
    EXPECT_EQ(model.strength(), c.strength);
    // Indexed by the strength: 0 is still measuring, 1 is weak and 4 is strong.
    const std::array<std::string_view, 5> words{"Measuring the connection",
                                                "Weak connection",
                                                "Fair connection",
                                                "Good connection",
                                                "Strong connection"};
    EXPECT_EQ(Model::strengthWords(), words);
}

// A smaller buffer means more bars, and each limit belongs to the weaker side: 139.9 gives 4 but
// 140 gives 3, 219 gives 3 but 220 gives 2, and 350 gives 1. A value that is missing, zero,
// negative or not a number gives 0, even the text "150".
INSTANTIATE_TEST_SUITE_P(
    Model,
    Strength,
    testing::Values(StrengthCase{"Absent", Json::object(), 0},
                    StrengthCase{"Zero", {{"jitterBufferMs", 0}}, 0},
                    StrengthCase{"Negative", {{"jitterBufferMs", -5}}, 0},
                    StrengthCase{"NumberAsText", {{"jitterBufferMs", "150"}}, 0},
                    StrengthCase{"Boolean", {{"jitterBufferMs", true}}, 0},
                    StrengthCase{"JustAboveZero", {{"jitterBufferMs", 0.001}}, 4},
                    StrengthCase{"Below140", {{"jitterBufferMs", 139.9}}, 4},
                    StrengthCase{"At140", {{"jitterBufferMs", 140}}, 3},
                    StrengthCase{"At219", {{"jitterBufferMs", 219}}, 3},
                    StrengthCase{"At220", {{"jitterBufferMs", 220}}, 2},
                    StrengthCase{"Below350", {{"jitterBufferMs", 349.99}}, 2},
                    StrengthCase{"At350", {{"jitterBufferMs", 350}}, 1},
                    StrengthCase{"Large", {{"jitterBufferMs", 5000}}, 1}),
    CaseName());

TEST(DerivedValues, NamesTheCars)
{
    // Names follow the order of the ids. "A" has no name and takes its position, counted from 1,
    // while "B" uses the stored one.
    EXPECT_EQ(derived::carNames({"A", "B"}, {{"B", "X"}}),
              (std::vector<std::string>{"Car screen 1", "X"}));
    // A single unnamed car needs no number.
    EXPECT_EQ(derived::carNames({"A"}, {}), std::vector<std::string>{"Your car"});
    EXPECT_EQ(derived::carNames({"A"}, {{"A", "Kitchen van"}}),
              std::vector<std::string>{"Kitchen van"});
    // A name stored for an id that is not linked is ignored and adds no car.
    EXPECT_EQ(derived::carNames({"A", "B", "C"}, {{"Z", "Gone"}}),
              (std::vector<std::string>{"Car screen 1", "Car screen 2", "Car screen 3"}));
    EXPECT_TRUE(derived::carNames({}, {{"A", "X"}}).empty());

    // The second argument is the number of cars. It matters only without a name, where two or more
    // make the wording indefinite.
    EXPECT_EQ(derived::carName(std::nullopt, 0), "Your car");
    EXPECT_EQ(derived::carName(std::nullopt, 1), "Your car");
    EXPECT_EQ(derived::carName(std::nullopt, 2), "One of your cars");
    EXPECT_EQ(derived::carName(std::string("Van"), 3), "Van");

    // The same rules through the model, which reads the linked ids and names from the defaults.
    ModelFixture fixture;
    fixture.defaults->set("linkedScreenIds", Json::array_t{"A", "B"});
    fixture.defaults->set("linkedScreenNames", Json::object_t{{"B", "X"}});
    Model model(fixture.services());
    EXPECT_EQ(model.carNames(), (std::vector<std::string>{"Car screen 1", "X"}));
    EXPECT_EQ(model.carName(), "One of your cars");
}

TEST(DerivedValues, DescribesThePictureSetting)
{
    SessionNumbers numbers;
    EXPECT_EQ(derived::pictureWords(PictureSetting::sharp, numbers), "Sharp");
    EXPECT_EQ(derived::pictureWords(PictureSetting::smooth, numbers), "Smooth");
    EXPECT_EQ(derived::pictureWords(PictureSetting::automatic, numbers), "Automatic");
    // With a width and a level in the numbers, the automatic setting also tells its choice: level
    // 1 reads as Sharp and level 2 as Smooth.
    numbers.width = 1306;
    numbers.level = 2;
    EXPECT_EQ(derived::pictureWords(PictureSetting::automatic, numbers), "Automatic chose Smooth");
    numbers.level = 1;
    EXPECT_EQ(derived::pictureWords(PictureSetting::automatic, numbers), "Automatic chose Sharp");
    // A setting chosen by hand ignores the level.
    numbers.level = 4;
    EXPECT_EQ(derived::pictureWords(PictureSetting::sharp, numbers), "Sharp");

    // Each setting must survive the trip to its raw value and back, or a stored choice would be
    // lost.
    for (const PictureSetting picture : allPictureSettings) {
        EXPECT_EQ(pictureFromRawValue(rawValue(picture)), picture);
    }
    EXPECT_EQ(title(PictureSetting::automatic), "Automatic");
    // Raw values are matched exactly: the capitalised title is not one, and neither is the empty
    // text.
    EXPECT_EQ(pictureFromRawValue("Sharp"), std::nullopt);
    EXPECT_EQ(pictureFromRawValue(""), std::nullopt);
}

struct SideCase
{
    std::string name;
    std::vector<RectF> own; // our displays, in the server's order after the main one
    std::string side;
};

class CarSide : public testing::TestWithParam<SideCase>
{};

// Builds a main display at the origin, 1440 by 900, and adds the case's displays with our vendor,
// which is what marks them as our own.
TEST_P(CarSide, PlacesTheCarsDisplayAgainstTheMainOne)
{
    const SideCase &c = GetParam();
    SimDisplayServer displays;
    // A foreign display to the left of the main one. It must not count as the car's, or the cases
    // without an own display would not answer "right".
    const DisplayId other = displays.addDisplay({-1920, 0, 1920, 1080});
    const DisplayId main = displays.addDisplay({0, 0, 1440, 900}, true);
    displays.setMain(main);
    (void)other;
    for (const RectF &bounds : c.own) {
        displays.addDisplay(bounds, false, VirtualDisplay::vendor);
    }
    EXPECT_EQ(derived::carSide(displays), c.side);
}

// The 640 by 400 standby display is passed over, so even one to the left gives the default
// "right". The wide ones touch an edge of the main display: x = 1440 is its right edge, -1280 +
// 1280 = 0 its left, y = 900 its bottom and -732 + 732 = 0 its top. In the last case the standby
// is skipped and the next display, below, decides before the one on the right.
INSTANTIATE_TEST_SUITE_P(
    Model,
    CarSide,
    testing::Values(SideCase{"NoOwnDisplay", {}, "right"},
                    SideCase{"OnlyTheStandbyDisplay", {{1440, 0, 640, 400}}, "right"},
                    SideCase{"StandbyLeftOfMain", {{-640, 0, 640, 400}}, "right"},
                    SideCase{"Right", {{1440, 0, 1280, 732}}, "right"},
                    SideCase{"Left", {{-1280, 0, 1280, 732}}, "left"},
                    SideCase{"Below", {{0, 900, 1280, 732}}, "bottom"},
                    SideCase{"Above", {{0, -732, 1280, 732}}, "top"},
                    SideCase{"FirstWideOneCounts",
                             {{-640, 0, 640, 400}, {0, 900, 1280, 732}, {1440, 0, 1280, 732}},
                             "bottom"}),
    CaseName());

TEST(DerivedValues, CleansTheRoomCode)
{
    EXPECT_EQ(derived::cleanRoom("ab-12 3x"), "AB123X");
    // Upper-casing can lengthen the text: ß becomes SS.
    EXPECT_EQ(derived::cleanRoom("straße"), "STRASSE");
    EXPECT_EQ(derived::cleanRoom("é½٣!"), "É½٣") << "letters and numbers of any script are kept";
    // This letter takes two UTF-16 units, so a filter that went unit by unit would drop it.
    EXPECT_EQ(derived::cleanRoom("𝐀b"), "𝐀B") << "a letter outside the basic plane";
    // A code of nothing but separators cleans to empty text.
    EXPECT_EQ(derived::cleanRoom(" .-_\t"), "");
}

TEST(DerivedValues, NamesTheSource)
{
    const std::vector<DeviceSource::Device> present{{"cam-1", "Cam Link 4K"}};
    // An empty id means that no source is chosen, which is different from a chosen device that is
    // not present.
    EXPECT_EQ(derived::sourceName("", present), std::nullopt);
    EXPECT_EQ(derived::sourceName("cam-1", present), "Cam Link 4K");
    // The id is still set but no present device has it, so a general wording stands in for the
    // name.
    EXPECT_EQ(derived::sourceName("cam-2", present), "your capture device")
        << "an unplugged device";
    EXPECT_EQ(derived::sourceName("cam-1", {}), "your capture device");
}

} // namespace
