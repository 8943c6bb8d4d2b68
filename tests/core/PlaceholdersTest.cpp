/*
 * Fills {name} placeholders from a fixed pair of values and compares the whole result.
 */
#include <gtest/gtest.h>

#include "core/Placeholders.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct FillCase
{
    std::string name;
    std::string text;
    std::string expected;
};

class FillIn : public testing::TestWithParam<FillCase>
{};

TEST_P(FillIn, ReplacesTheNamedPlaceholdersOnly)
{
    const FillCase &c = GetParam();
    EXPECT_EQ(fillIn(c.text, {{"size", "1280x732"}, {"rate", "{size}"}}), c.expected);
}

// The value of rate is itself "{size}" and must come out as it stands, so inserted text is not
// scanned again. In "{{size}" the first brace is copied and the second opens the placeholder.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    FillIn,
    testing::Values(
        FillCase{"wordsAroundAndBetween", "sent {size} at {size}.", "sent 1280x732 at 1280x732."},
        FillCase{"placeholdersSideBySide", "{size}{size}", "1280x7321280x732"},
        FillCase{"aValueIsNeverReadAgain", "at {rate}", "at {size}"},
        FillCase{"otherNamesStay", "{other} and {size}", "{other} and 1280x732"},
        FillCase{"anOpenBraceBeforeAPlaceholder", "{{size}", "{1280x732"},
        FillCase{"anUnclosedBrace", "{size", "{size"},
        FillCase{"noPlaceholders", "plain", "plain"},
        FillCase{"empty", "", ""}),
    CaseName());

} // namespace
