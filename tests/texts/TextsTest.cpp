// The program's words are read where they are written: its sources and the README. These tests
// hold them to the rules for texts: they speak of this system, never another one's, and the texts
// headers keep each sentence whole, its values as named placeholders.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SourceLiterals.h"
#include "support/CaseName.h"

namespace {

namespace fs = std::filesystem;
using testCases::PrintTo;

const fs::path sourceFolder = PENDROWEL_SOURCE_FOLDER;

// Another system's names for this computer and its parts. Storage keys and data-model names
// ("linkedMacList", "macChannel.", LinkedMac, Contents/MacOS) are words of their own and pass.
const std::regex otherSystemWords(
    R"(\b(macOS|Mac|Macs|MACS|Finder|System Settings|[Mm]enu bar|[Tt]rackpad|Privacy & Security)\b)");

std::vector<fs::path> sources()
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(sourceFolder / "src")) {
        const fs::path &path = entry.path();
        if (entry.is_regular_file() && (path.extension() == ".h" || path.extension() == ".cpp")) {
            files.push_back(path);
        }
    }
    return files;
}

bool isTextsHeader(const fs::path &file)
{
    return file.filename().string().ends_with("Texts.h");
}

std::string place(const fs::path &file, int line)
{
    return fs::relative(file, sourceFolder).string() + ":" + std::to_string(line);
}

TEST(Texts, TheSourcesFindTheTextsHeaders)
{
    std::vector<std::string> headers;
    for (const fs::path &file : sources()) {
        if (isTextsHeader(file) && !sourceLiterals(readFile(file)).empty()) {
            headers.push_back(file.filename().string());
        }
    }
    EXPECT_NE(std::ranges::find(headers, "MenuTexts.h"), headers.end());
    EXPECT_NE(std::ranges::find(headers, "StartTexts.h"), headers.end());
    EXPECT_NE(std::ranges::find(headers, "PhoneTexts.h"), headers.end());
}

TEST(Texts, NameNoOtherSystem)
{
    for (const fs::path &file : sources()) {
        for (const SourceLiteral &literal : sourceLiterals(readFile(file))) {
            EXPECT_FALSE(std::regex_search(literal.text, otherSystemWords))
                << place(file, literal.line) << ": " << literal.text;
        }
    }
}

TEST(Texts, TheReadmeNamesNoOtherSystem)
{
    const std::string readme = readFile(sourceFolder / "README.md");
    ASSERT_FALSE(readme.empty());
    std::smatch found;
    EXPECT_FALSE(std::regex_search(readme, found, otherSystemWords)) << found.str();
}

// A sentence glued from pieces shows at the seams: a piece that starts or ends with a blank, or
// opens a bracket that another piece closes.
TEST(Texts, TheTextsHeadersHoldWholeSentences)
{
    const std::regex seam(R"(^[\s),;.]|[\s(]$)");
    for (const fs::path &file : sources()) {
        if (!isTextsHeader(file)) {
            continue;
        }
        for (const SourceLiteral &literal : sourceLiterals(readFile(file))) {
            EXPECT_FALSE(std::regex_search(literal.text, seam))
                << place(file, literal.line) << ": \"" << literal.text << "\"";
        }
    }
}

struct LiteralCase
{
    std::string name;
    std::string source;
    std::vector<std::string> texts;
};

class SourceLiterals : public testing::TestWithParam<LiteralCase>
{};

TEST_P(SourceLiterals, AreReadAsTheProgramSeesThem)
{
    std::vector<std::string> texts;
    for (const SourceLiteral &literal : sourceLiterals(GetParam().source)) {
        texts.push_back(literal.text);
    }
    EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Sources,
    SourceLiterals,
    testing::Values(
        LiteralCase{"adjacentJoin", "f(\"Turn \"\n   \"it off\");", {"Turn it off"}},
        LiteralCase{"commaSeparates", "f(\"a\", \"b\");", {"a", "b"}},
        LiteralCase{"commentsAreNotRead", "// \"macOS\"\n/* \"Mac\" */ f(\"x\");", {"x"}},
        LiteralCase{"commentBetweenStillJoins", "\"a\" // one\n \"b\"", {"ab"}},
        LiteralCase{"includesAreNotRead", "#include \"Mac.h\"\nf(\"y\");", {"y"}},
        LiteralCase{"escapedQuote", R"(f("say \"hi\"");)", {R"(say \"hi\")"}},
        LiteralCase{"characterLiterals", R"(f('"', "a", '\'');)", {"a"}},
        LiteralCase{"digitSeparators", "f(1'000, \"a\", 2'0);", {"a"}},
        LiteralCase{"rawString", "f(R\"x(a \"b\" c)x\");", {"a \"b\" c"}},
        LiteralCase{"namedLikeRaw", "getenv(\"TMPDIR\");", {"TMPDIR"}}),
    CaseName());

} // namespace
