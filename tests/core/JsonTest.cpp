/*
 * Pins down how outside JSON is read and how numbers are written and converted. Field reading
 * reports a state instead of throwing, and the required form turns a bad state into an error.
 * Parsing gives an empty result for malformed, too deep or too long text, with the depth and size
 * cases run through one parameterized test. The number tests cover the shortest text that stands
 * for a double, and a conversion to integers that clamps at the type's limits.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/Json.h"
#include "core/Numbers.h"
#include "core/OutsideBounds.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"

namespace {

using testCases::PrintTo;
namespace nested = nestedJson;

TEST(Json, FieldReaderTellsMissingNullAndWrongTypeApart)
{
    // "big" is 2^64 - 1, which the parser keeps as an unsigned number, so reading it as int64_t
    // has to check the range and not only the kind of number.
    const Json object = Json::parse(
        R"({"flag":true,"count":3,"float":3.0,"big":18446744073709551615,"text":"x","list":[1],"map":{},"none":null})");

    EXPECT_EQ(readField<bool>(object, "flag").value, true);
    EXPECT_EQ(readField<bool>(object, "absent").state, FieldState::missing);
    EXPECT_EQ(readField<bool>(object, "none").state, FieldState::null);
    EXPECT_EQ(readField<bool>(object, "count").state, FieldState::wrongType);
    EXPECT_EQ(readField<std::string>(object, "count").state, FieldState::wrongType);

    EXPECT_EQ(readField<std::int64_t>(object, "count").value, 3);
    EXPECT_EQ(readField<std::int64_t>(object, "float").state, FieldState::wrongType)
        << "a float token is not an integer";
    EXPECT_EQ(readField<std::int64_t>(object, "big").state, FieldState::wrongType)
        << "an unsigned value beyond the signed range";
    EXPECT_EQ(readField<double>(object, "count").value, 3.0);
    EXPECT_EQ(readField<double>(object, "float").value, 3.0);

    EXPECT_TRUE(readField<Json::array_t>(object, "list"));
    EXPECT_EQ(readField<Json::array_t>(object, "map").state, FieldState::wrongType);
    EXPECT_TRUE(readField<Json::object_t>(object, "map"));

    EXPECT_EQ(readField<std::string>(Json::array(), "text").state, FieldState::missing)
        << "a value that is not an object has no fields";
    EXPECT_EQ(readField<std::int64_t>(object, "absent").valueOr(9), 9);
}

TEST(Json, RequiredFieldNamesTheKeyAndTheFault)
{
    const Json object = Json::parse(R"({"room":5})");
    try {
        requireField<std::string>(object, "room");
        // FAIL returns from the test, so the check for the absent key runs only when this error
        // was thrown.
        FAIL() << "no error";
    } catch (const JsonFieldError &error) {
        EXPECT_STREQ(error.what(), "field \"room\" is of the wrong type");
    }
    EXPECT_THROW(requireField<std::string>(object, "sdp"), JsonFieldError);
}

TEST(Json, ParsingOutsideTextNeverThrowsAndWritingIsCompact)
{
    EXPECT_FALSE(parseJson("{"));
    EXPECT_FALSE(parseJson(""));
    EXPECT_FALSE(parseJson("{} trailing"));
    using namespace std::string_view_literals;
    // The sv suffix keeps the bytes from the NUL onward in the view; a plain literal turned into a
    // view would end at the NUL and leave only valid JSON to test.
    EXPECT_FALSE(parseJson("{\"bye\":true}\0garbage"sv)) << "a NUL byte is not the end of the text";
    EXPECT_FALSE(parseJson("{\"bye\":true}\0"sv));
    EXPECT_FALSE(parseJson("{\"a\":\"x\0y\"}"sv));
    EXPECT_EQ(parseJson(R"({"a":[1,2]})"), Json::parse(R"({"a":[1,2]})"));

    EXPECT_EQ(writeCompact(Json::parse(R"({ "a" : [ 1, "x" ] })")), R"({"a":[1,"x"]})");
    // The byte 0xFF cannot occur in UTF-8, and writing throws on it instead of replacing it.
    EXPECT_THROW(writeCompact(Json("bad \xFF byte")), Json::type_error);
}

struct BoundsCase
{
    std::string name;
    std::string text;
    bool parses;
    // The default sets no byte limit, so only the cases that pass a fourth value test the size.
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

class OutsideJson : public testing::TestWithParam<BoundsCase>
{};

TEST_P(OutsideJson, IsReadOnlyWithinItsNestingAndSize)
{
    static_assert(outsideBounds::jsonMaxDepth == 16, "the cases below count 16 levels");
    const std::optional<Json> parsed = parseJson(GetParam().text, GetParam().maxBytes);
    EXPECT_EQ(parsed.has_value(), GetParam().parses);
    if (parsed) {
        // The plain parser runs only on text that the bounded one accepted, so the very deep cases
        // do not reach it when they are refused as expected.
        EXPECT_EQ(*parsed, Json::parse(GetParam().text));
    }
}

// Depth counts the levels open at once, not the brackets seen: an outer array around 15 levels
// makes 16 and passes, even with two such siblings, while 16 levels inside an outer array or
// object make 17 and fail. The text {"a":"bc"} is 10 bytes long, so a bound of 10 lets it through
// and 9 refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    OutsideJson,
    testing::Values(
        BoundsCase{"sixteenArrays", nested::arrays(16), true},
        BoundsCase{"seventeenArrays", nested::arrays(17), false},
        BoundsCase{"sixteenObjects", nested::objects(16), true},
        BoundsCase{"seventeenObjects", nested::objects(17), false},
        BoundsCase{"seventeenMixed", nested::objects(1, nested::arrays(16)), false},
        BoundsCase{"deepAfterShallowSiblings", "[[1],{},[[2]]," + nested::arrays(16) + "]", false},
        BoundsCase{"sixteenThenBackUpAndDownAgain",
                   "[" + nested::arrays(15) + "," + nested::arrays(15) + "]",
                   true},
        BoundsCase{"stackBreaking", nested::arrays(nested::stackBreakingLevels), false},
        BoundsCase{"stackBreakingUnclosed", std::string(nested::stackBreakingLevels, '['), false},
        BoundsCase{"atTheByteBound", R"({"a":"bc"})", true, 10},
        BoundsCase{"oneByteOver", R"({"a":"bc"})", false, 9}),
    CaseName());

TEST(Numbers, ShortestDecimalForm)
{
    // One third needs 16 digits to read back as the same double, while 0.1 needs one, so no fixed
    // precision would satisfy both rows.
    const std::pair<double, const char *> cases[] = {{30, "30"},
                                                     {7.8, "7.8"},
                                                     {0.1, "0.1"},
                                                     {-2.5, "-2.5"},
                                                     {0, "0"},
                                                     {1e21, "1e+21"},
                                                     {123456.789, "123456.789"},
                                                     {1.0 / 3, "0.3333333333333333"}};
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(formatNumber(value), text);
    }
}

TEST(Numbers, SaturatingConversionNeverOverflows)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    using I64 = std::numeric_limits<std::int64_t>;
    using I32 = std::numeric_limits<std::int32_t>;

    // 9223372036854775807.0 rounds to 2^63, one above the int64_t maximum, so it has to be clamped
    // before the cast: casting an out-of-range double is undefined in C++. NaN compares false with
    // both limits and must still come out as 0.
    const std::pair<double, std::int64_t> wide[] = {{1e300, I64::max()},
                                                    {-1e300, I64::min()},
                                                    {nan, 0},
                                                    {inf, I64::max()},
                                                    {-inf, I64::min()},
                                                    {9223372036854775807.0, I64::max()},
                                                    {-9223372036854775808.0, I64::min()},
                                                    {2.9, 2},
                                                    {-2.9, -2}};
    for (const auto &[value, expected] : wide) {
        EXPECT_EQ(saturatingCast<std::int64_t>(value), expected) << value;
    }

    // A double holds these fractions beside a 32-bit limit, and cutting 2147483647.9 toward zero
    // lands exactly on the maximum.
    const std::pair<double, std::int32_t> narrow[] = {{1e300, I32::max()},
                                                      {-1e300, I32::min()},
                                                      {2147483647.9, I32::max()},
                                                      {-2147483648.9, I32::min()},
                                                      {-0.5, 0}};
    for (const auto &[value, expected] : narrow) {
        EXPECT_EQ(saturatingCast<std::int32_t>(value), expected) << value;
    }
    EXPECT_EQ(saturatingCast<std::uint32_t>(-5.0), 0u);
}

} // namespace
