/*
 * Exercises the file-backed UserDefaults store: what survives a reopen, and what happens to the
 * file and to the values in memory when a save or a load fails. Results are looked at from three
 * sides: the live store, a second store opened on the same path, and the raw bytes on disk. The
 * file is JSON with a version and a values object, where an entry wraps its value in the name of
 * its kind, as in {"touch":{"bool":true}}.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/defaults/UserDefaults.h"
#include "support/NestedJson.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Binary mode keeps the bytes unchanged, so the result can be compared exactly with what was
// written. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any earlier contents. The stream is a temporary, so the file is flushed and closed
// before the function returns and a store can open it at once.
void writeFile(const fs::path &file, std::string_view text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Directory order is unspecified, so sort the result before comparing it with more than one name.
std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The mask also keeps the set-user-ID, set-group-ID and sticky bits, so an exact comparison fails
// if one of those is set.
fs::perms modeOf(const fs::path &path)
{
    return fs::status(path).permissions() & fs::perms::mask;
}

// Makes writes to regular files fail with EFBIG beyond `bytes`, with SIGXFSZ ignored so that the
// write reports the error instead of ending the process. Tests run as root, so this is the way to
// make a save fail.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit drops, so no write can meet the limit while SIGXFSZ
    // still ends the process. Both settings cover the whole process, so keep the object's scope
    // down to the save that should fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previousLimit);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_previousAction);
        rlimit limit = m_previousLimit;
        // Only the soft limit is lowered. Lowering the hard limit could not be undone by an
        // unprivileged process, and the destructor has to restore the old value.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    // Undoes the steps in reverse order: the limit goes back up first, while the signal is still
    // ignored.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previousLimit);
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }

    // A copy would restore the saved settings a second time, perhaps while another limit is meant
    // to hold.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previousLimit = {};
    struct sigaction m_previousAction = {};
};

// GoogleTest builds a new fixture object for each test, so each starts with its own temporary
// folder, which QTemporaryDir removes at the end.
class UserDefaultsFileTest : public testing::Test
{
protected:
    // Below a folder that does not exist yet, so that every test also makes the folder.
    fs::path file() const { return folder() / "defaults.json"; }

    fs::path folder() const { return fs::path(m_dir.path().toStdString()) / "config"; }

private:
    QTemporaryDir m_dir;
};

struct Setting
{
    std::string key;
    DefaultsValue value;
};

// Values chosen where a careless format would change them: a double with a whole value, one
// that needs all 17 digits, the largest integer, a date before 1970 with nanoseconds, bytes that
// are not text.
const std::vector<Setting> everyKind = {
    {"touch", true},
    {"count", std::int64_t{-3}},
    {"largest", std::numeric_limits<std::int64_t>::max()},
    {"ratio", 0.1},
    {"whole", 2.0},
    {"name", std::string("Zoë's \"screen\" 🖥")},
    {"key", Bytes{0x00, 0xff, 0x10, 0x80, 0x7f}},
    {"empty", Bytes{}},
    {"last", SystemTime(1'700'000'000'123'456'789ns)},
    {"early", SystemTime(-1'500'000'001ns)},
    {"ids", Json::array_t{"a", "b", "c"}},
    {"names", Json::object_t{{"left", "Studio"}, {"right", "Office"}}},
};

// Picks the type for get from the alternative the variant holds, so a table can mix kinds. A
// missing key gives an empty optional, which compares unequal to any value and so fails the check.
void expectHolds(const UserDefaults &defaults, const Setting &setting)
{
    std::visit(
        [&](const auto &expected) {
            using Kind = std::decay_t<decltype(expected)>;
            EXPECT_EQ(defaults.get<Kind>(setting.key), expected) << setting.key;
        },
        setting.value);
}

TEST_F(UserDefaultsFileTest, everyKindReadsBackEqualAfterReopening)
{
    const auto defaults = UserDefaults::atPath(file());
    for (const Setting &setting : everyKind) {
        EXPECT_TRUE(defaults->set(setting.key, setting.value)) << setting.key;
    }

    const auto reopened = UserDefaults::atPath(file());
    // The date in "last" is about 1.7e18 nanoseconds, above 2^53, so a format that passed it
    // through a double would lose digits and fail here.
    for (const Setting &setting : everyKind) {
        expectHolds(*reopened, setting);
    }
    // The store made both the file and its folder, so these modes are its own choice: 0600 and
    // 0700.
    EXPECT_EQ(modeOf(file()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modeOf(folder()), fs::perms::owner_all);
}

TEST_F(UserDefaultsFileTest, removalIsSaved)
{
    const auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("touch", true));
    ASSERT_TRUE(defaults->set("name", std::string("kept")));
    EXPECT_TRUE(defaults->remove("touch"));

    const auto reopened = UserDefaults::atPath(file());
    EXPECT_FALSE(reopened->has("touch"));
    EXPECT_EQ(reopened->get<std::string>("name"), "kept");
}

TEST_F(UserDefaultsFileTest, failedSaveKeepsThePreviousFileAndTheValueInMemory)
{
    const auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("name", std::string("before")));
    const std::string previousFile = readFile(file());
    // 65536 bytes cannot fit under the 4096-byte limit below, while the small file saved before
    // does.
    const Bytes large(64 * 1024, 0x5a);

    {
        const FileSizeLimit limit(4096);
        // Here false means "not saved", not "not stored": the value stays readable from this
        // store, as the checks below show.
        EXPECT_FALSE(defaults->set("large", large));
    }

    // The limit has ended with the block, so the checks and the later save run under normal
    // conditions.
    EXPECT_EQ(readFile(file()), previousFile);
    EXPECT_EQ(defaults->get<Bytes>("large"), large);
    EXPECT_FALSE(UserDefaults::atPath(file())->has("large"));
    // No temporary file is left beside it.
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"defaults.json"});

    // The next save that works carries the value kept in memory.
    EXPECT_TRUE(defaults->set("name", std::string("after")));
    const auto reopened = UserDefaults::atPath(file());
    EXPECT_EQ(reopened->get<Bytes>("large"), large);
    EXPECT_EQ(reopened->get<std::string>("name"), "after");
}

TEST_F(UserDefaultsFileTest, unreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // Each non-empty case contains "touch", so a loader that salvaged part of a bad file would be
    // caught. In order they are: empty, cut short, a list at the top, no version, an unsupported
    // version, a version given as text, values as a list, and nesting too deep to parse by plain
    // recursion.
    const std::vector<std::string> unreadable = {
        "",
        R"({"version":1,"values":{"touch":{"bool":true})",
        R"([{"touch":{"bool":true}}])",
        R"({"values":{"touch":{"bool":true}}})",
        R"({"version":2,"values":{"touch":{"bool":true}}})",
        R"({"version":"1","values":{"touch":{"bool":true}}})",
        R"({"version":1,"values":[{"touch":{"bool":true}}]})",
        R"({"version":1,"values":{"touch":{"bool":true},"deep":{"array":)"
            + nestedJson::arrays(nestedJson::stackBreakingLevels) + "}}}",
    };
    fs::path corrupt = file();
    corrupt += ".corrupt";

    for (const std::string &contents : unreadable) {
        SCOPED_TRACE(contents);
        // Clears the file set aside by the previous round, so that the check below sees this
        // round's move.
        fs::remove(corrupt);
        writeFile(file(), contents);

        const auto defaults = UserDefaults::atPath(file());
        EXPECT_FALSE(defaults->has("touch"));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(readFile(corrupt), contents);

        EXPECT_TRUE(defaults->set("name", std::string("fresh")));
        EXPECT_EQ(UserDefaults::atPath(file())->get<std::string>("name"), "fresh");
        // Saving new values must not touch the copy that was set aside.
        EXPECT_EQ(readFile(corrupt), contents);
    }
}

// The file could not be read back, so the value is refused and the file stays readable.
TEST_F(UserDefaultsFileTest, aValueNestedTooDeepForTheFileIsRefused)
{
    const auto defaults = UserDefaults::atPath(file());
    ASSERT_TRUE(defaults->set("name", std::string("kept")));
    // Unlike a save that fails on disk, this refusal also keeps the value out of memory.
    EXPECT_FALSE(defaults->set("deep", Json::parse(nestedJson::arrays(20)).get<Json::array_t>()));
    EXPECT_FALSE(defaults->has("deep"));
    EXPECT_EQ(UserDefaults::atPath(file())->get<std::string>("name"), "kept");
}

TEST_F(UserDefaultsFileTest, unreadableFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    const std::string contents = "not json";
    writeFile(file(), contents);
    fs::path corrupt = file();
    corrupt += ".corrupt";
    // Creates a non-empty folder named defaults.json.corrupt; a file cannot be renamed onto a
    // folder, so the store's move fails.
    writeFile(corrupt / "occupied", "a folder in the way of the move");

    const auto defaults = UserDefaults::atPath(file());
    // With the old contents still in place the store must not save, so set reports false while the
    // value lives on in memory.
    EXPECT_FALSE(defaults->set("name", std::string("new")));

    EXPECT_EQ(readFile(file()), contents);
    EXPECT_EQ(defaults->get<std::string>("name"), "new");
}

TEST_F(UserDefaultsFileTest, entriesOfUnknownOrMalformedKindAreSkippedWhileTheOthersLoad)
{
    // In order, the bad entries have an unknown kind, a number given as text, a fraction under
    // integer, two kinds at once, base64 without its padding ("AAE" for "AAE=") and a null date.
    // One sound entry comes first and one last, so loading has to carry on past the bad ones.
    const std::string contents = R"({"version":1,"values":{)"
                                 R"("touch":{"bool":true},)"
                                 R"("colour":{"paint":"red"},)"
                                 R"("count":{"integer":"3"},)"
                                 R"("ratio":{"integer":0.5},)"
                                 R"("pair":{"bool":true,"text":"x"},)"
                                 R"("key":{"data":"AAE"},)"
                                 R"("last":{"date":null},)"
                                 R"("name":{"text":"kept"}}})";
    writeFile(file(), contents);

    const auto defaults = UserDefaults::atPath(file());

    EXPECT_EQ(defaults->get<bool>("touch"), true);
    EXPECT_EQ(defaults->get<std::string>("name"), "kept");
    for (const char *skipped : {"colour", "count", "ratio", "pair", "key", "last"}) {
        EXPECT_FALSE(defaults->has(skipped)) << skipped;
    }
    fs::path corrupt = file();
    corrupt += ".corrupt";
    EXPECT_FALSE(fs::exists(corrupt));
    // Loading alone must not rewrite the file, or the skipped entries would be lost just by
    // opening it.
    EXPECT_EQ(readFile(file()), contents);
}

} // namespace
