/*
 * Pins down the code requirement text and its compiler as exact inverses for two forms, with and
 * without the notarized clause. The expected text is spelled out once, and the shorter form and
 * most refused texts are derived from it by small edits. Anything but the two exact forms must
 * give no value.
 */
#include <gtest/gtest.h>

#include "platform/signing/Requirement.h"

namespace {

using signing::compileRequirement;
using signing::Requirement;
using signing::requirementText;

const std::string full =
    "identifier \"org.dremmerick.tolvo.mac\" and anchor apple generic and certificate "
    "1[field.1.2.840.113635.100.6.2.6] exists and certificate "
    "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = "
    "\"P7D3RW4L9N\" and notarized";

TEST(Requirement, TextIsTheDeveloperIdRequirementWordForWord)
{
    EXPECT_EQ(requirementText("org.dremmerick.tolvo.mac", "P7D3RW4L9N", true), full);
    // The relaxed form is the full one minus its last 14 characters, " and notarized".
    EXPECT_EQ(requirementText("org.dremmerick.tolvo.mac", "P7D3RW4L9N", false),
              full.substr(0, full.size() - std::string(" and notarized").size()));
}

TEST(Requirement, OnlyTheFullAndTheRelaxedFormCompile)
{
    EXPECT_EQ(compileRequirement(full),
              (Requirement{"org.dremmerick.tolvo.mac", "P7D3RW4L9N", true}));
    const std::string relaxed = requirementText("org.dremmerick.tolvo.mac", "P7D3RW4L9N", false);
    EXPECT_EQ(compileRequirement(relaxed),
              (Requirement{"org.dremmerick.tolvo.mac", "P7D3RW4L9N", false}));

    // Takes the text by value, so the shared constant stays whole, and changes the first match
    // only. The searched part must occur: otherwise find gives npos and replace throws.
    const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // Even harmless differences are refused, such as a trailing space, a doubled space or a team
    // without quotes, so the compiler may not normalize its input.
    for (const std::string &refused : {
             std::string(),
             full + " ",
             full + " and notarized",
             full + " or true",
             replaced(full, "anchor apple generic", "anchor trusted"),
             replaced(full, "1.2.840.113635.100.6.2.6", "1.2.840.113635.100.6.2.1"),
             replaced(full, "subject.OU", "subject.CN"),
             replaced(full, "\"P7D3RW4L9N\"", "\"\""),
             replaced(full, "\"P7D3RW4L9N\"", "P7D3RW4L9N"),
             replaced(full, "identifier \"org", "identifier  \"org"),
             replaced(full, " and anchor", " or anchor"),
             std::string("identifier \"org.dremmerick.tolvo.mac\""),
         }) {
        EXPECT_EQ(compileRequirement(refused), std::nullopt) << refused;
    }
}

} // namespace
