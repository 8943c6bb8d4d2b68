/*
 * Checks a result type that holds either a value or a refusal with a reason, and its form without
 * a value. Converting to bool tells which one it is, and asking for the absent side throws.
 * Reasons follow the same one-line and length rules as log text.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "core/Refusable.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct MadeCase
{
    std::string name;
    // A function rather than a stored result, so the conversion from a string, a literal or a
    // Refusal takes place in its return.
    std::function<Refusable<std::string>()> make;
    std::optional<std::string> value; // empty: refused
    std::string reason{};
};

class Made : public testing::TestWithParam<MadeCase>
{};

TEST_P(Made, IsTheValueOrTheRefusalWithItsOneLineReason)
{
    const Refusable<std::string> result = GetParam().make();
    // Fatal on a mismatch, because the branch below dereferences the expected value.
    ASSERT_EQ(bool(result), GetParam().value.has_value());
    if (result) {
        EXPECT_EQ(*result, *GetParam().value);
        EXPECT_THROW((void)result.reason(), std::bad_variant_access);
    } else {
        EXPECT_EQ(result.reason(), GetParam().reason);
        EXPECT_THROW((void)*result, std::bad_variant_access);
    }
}

// The prefix "RecordVirtual: " has 15 bytes, so 238 letters fit: 15 + 238 + 3 for the ellipsis =
// 256.
INSTANTIATE_TEST_SUITE_P(
    Refusable,
    Made,
    testing::Values(
        MadeCase{"AValue", [] { return std::string("HDMI-1"); }, "HDMI-1"},
        MadeCase{"ATextIsAValueNotAReason", [] { return "no PipeWire loop"; }, "no PipeWire loop"},
        MadeCase{"AnEmptyValue", [] { return std::string(); }, ""},
        MadeCase{"ARefusal",
                 [] { return Refusal("no PipeWire loop"); },
                 std::nullopt,
                 "no PipeWire loop"},
        MadeCase{"TheSystemsLineBreaksBecomeSpaces",
                 [] { return Refusal("Start: the session\r\nis gone\u2028now"); },
                 std::nullopt,
                 "Start: the session is gone now"},
        MadeCase{"ALongReasonIsCut",
                 [] { return Refusal("RecordVirtual: " + std::string(300, 'x')); },
                 std::nullopt,
                 "RecordVirtual: " + std::string(238, 'x') + "\u2026"}),
    CaseName());

TEST(Refusable, AValueThatReadsFalseIsStillAValue)
{
    const Refusable<bool> result = false;
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

// The virtual destructor lets a Derived be deleted through this type, and makes the dynamic_cast
// in the test possible.
struct Base
{
    virtual ~Base() = default;
};

struct Derived : Base
{};

TEST(Refusable, HandsOnAMoveOnlyValueMadeFromADerivedOne)
{
    Refusable<std::unique_ptr<Base>> result = std::make_unique<Derived>();
    ASSERT_TRUE(result);
    // The pointer cannot be copied, so the dereference of an rvalue has to hand the value out by
    // move.
    const std::unique_ptr<Base> taken = *std::move(result);
    EXPECT_NE(dynamic_cast<Derived *>(taken.get()), nullptr);
}

TEST(Refusable, WithoutAValueIsDoneOrRefused)
{
    const Refusable<> done;
    EXPECT_TRUE(done);
    // Without a value type the exception is bad_optional_access, not the bad_variant_access of the
    // form with a value.
    EXPECT_THROW((void)done.reason(), std::bad_optional_access);

    const Refusable<> refused = Refusal("the compositor refused\nthe layout");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason(), "the compositor refused the layout");
}

} // namespace
