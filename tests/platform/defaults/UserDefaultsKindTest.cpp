/*
 * Checks that UserDefaults keeps its value kinds apart, refuses values that its file cannot
 * represent, and touches no file when made in memory. kindsReadable asks for a key under every
 * alternative of DefaultsValue and returns the indexes that answer, so a correct store gives
 * exactly one index, equal to the value's own. ConfigHomeOverride points the standard location at
 * an empty folder, so that a stray write would show up there.
 */
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/defaults/UserDefaults.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The kinds (as indexes into DefaultsValue) under which `key` reads as present.
template<std::size_t... kind>
std::vector<std::size_t>
kindsReadable(const UserDefaults &defaults, std::string_view key, std::index_sequence<kind...>)
{
    // The fold below runs from left to right, so the indexes come out in ascending order. It tests
    // whether the optional holds something, not the value inside, so a stored false would still
    // count as present.
    std::vector<std::size_t> readable;
    ((defaults.get<std::variant_alternative_t<kind, DefaultsValue>>(key) ? readable.push_back(kind)
                                                                         : void()),
     ...);
    return readable;
}

// Builds the index list from the variant's size, so a kind added to DefaultsValue is covered
// without a change here.
std::vector<std::size_t> kindsReadable(const UserDefaults &defaults, std::string_view key)
{
    return kindsReadable(defaults,
                         key,
                         std::make_index_sequence<std::variant_size_v<DefaultsValue>>());
}

// Points XDG_CONFIG_HOME at a folder for the life of the object.
class ConfigHomeOverride
{
public:
    explicit ConfigHomeOverride(const QString &folder)
        : m_wasSet(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        // The old state is read in the initialiser list, before this line replaces it. The
        // environment belongs to the whole process, so code that reads the variable during the
        // object's life sees the new folder.
        qputenv(name, folder.toUtf8());
    }

    ~ConfigHomeOverride()
    {
        // qgetenv returns an empty array both for an unset variable and for one set to nothing, so
        // the flag decides whether to restore or to unset.
        if (m_wasSet) {
            qputenv(name, m_previous);
        } else {
            qunsetenv(name);
        }
    }

    // A second copy would restore the variable again at its own end of life, undoing whatever was
    // set in between.
    ConfigHomeOverride(const ConfigHomeOverride &) = delete;
    ConfigHomeOverride &operator=(const ConfigHomeOverride &) = delete;

private:
    static constexpr const char *name = "XDG_CONFIG_HOME";
    bool m_wasSet = false;
    QByteArray m_previous;
};

// A key with the value stored under it; the table of refused values below uses the same shape.
struct LookAlike
{
    std::string key;
    DefaultsValue value;
};

// Pairs of values that another kind could be mistaken for.
const std::vector<LookAlike> lookAlikes = {
    {"bool", true},
    {"text-true", std::string("true")},
    {"integer-one", std::int64_t{1}},
    {"double-one", 1.0},
    {"date-one", SystemTime(1ns)},
    {"text-base64", std::string("AAE=")},
    {"data", Bytes{0x00, 0x01}},
    {"array-empty", Json::array_t{}},
    {"object-empty", Json::object_t{}},
    {"array-pair", Json::array_t{"a", "b"}},
    {"object-pair", Json::object_t{{"a", "b"}}},
};

// Every stored kind reads only as itself, both from memory and after a restart from the file.
TEST(UserDefaultsKindTest, aValueReadsAsMissingUnderEveryOtherKind)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "defaults.json";
    const auto defaults = UserDefaults::atPath(file);
    for (const LookAlike &entry : lookAlikes) {
        ASSERT_TRUE(defaults->set(entry.key, entry.value)) << entry.key;
    }
    const auto reopened = UserDefaults::atPath(file);

    for (const LookAlike &entry : lookAlikes) {
        // For "text-base64" the string "AAE=" is the base64 form of the bytes 00 01 stored under
        // "data", so a store that guessed kinds from the contents would return two indexes for one
        // of them.
        const std::vector<std::size_t> ownKind = {entry.value.index()};
        EXPECT_EQ(kindsReadable(*defaults, entry.key), ownKind) << entry.key << " in memory";
        EXPECT_EQ(kindsReadable(*reopened, entry.key), ownKind) << entry.key << " from the file";
    }
}

// A value the file cannot hold would vanish at the next start, or make every later save fail.
TEST(UserDefaultsKindTest, valuesTheFileCannotHoldAreRefusedAndLaterSavesStillWork)
{
    // JSON has no NaN or infinity, and its text must be valid UTF-8, which a lone 0xe9 or 0xff is
    // not. The array and object cases require the check to look inside containers, and the last
    // one requires it to cover the key as well as the value.
    const std::vector<LookAlike> unsaveable = {
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"bad-text", std::string("caf\xe9")},
        {"nan-in-array", Json::array_t{1.0, std::nan("")}},
        {"bad-text-in-object", Json::object_t{{"k", "\xff"}}},
        {"bad-key\xff", true},
    };
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "defaults.json";
    const auto defaults = UserDefaults::atPath(file);

    for (const LookAlike &entry : unsaveable) {
        EXPECT_FALSE(defaults->set(entry.key, entry.value)) << entry.key;
        // A refused value must not stay in memory either, because a later save writes out what
        // memory holds.
        EXPECT_FALSE(defaults->has(entry.key)) << entry.key;
    }

    EXPECT_TRUE(defaults->set("name", std::string("saved")));
    EXPECT_EQ(UserDefaults::atPath(file)->get<std::string>("name"), "saved");
}

TEST(UserDefaultsKindTest, inMemoryStoreKeepsValuesAndWritesNoFile)
{
    QTemporaryDir config;
    // Declared after the temporary folder, so it is destroyed first and the variable is restored
    // before the folder goes.
    const ConfigHomeOverride override(config.path());
    const fs::path configFolder = config.path().toStdString();
    // Proves that the standard path lies inside the temporary folder; without that, finding the
    // folder empty at the end would say nothing.
    ASSERT_EQ(UserDefaults::standardPath(), configFolder / "pendrowel-display" / "defaults.json");

    const auto defaults = UserDefaults::inMemory();
    EXPECT_TRUE(defaults->set("count", std::int64_t{7}));
    EXPECT_TRUE(defaults->set("count", std::int64_t{8}));
    EXPECT_TRUE(defaults->set("touch", false));
    EXPECT_TRUE(defaults->remove("touch"));
    // Removing a key that was never set still succeeds: the result does not tell whether the key
    // existed.
    EXPECT_TRUE(defaults->remove("never-set"));

    EXPECT_EQ(defaults->get<std::int64_t>("count"), 8);
    EXPECT_FALSE(defaults->has("touch"));
    // Catches a created subfolder as well as a written file.
    EXPECT_TRUE(fs::is_empty(configFolder));
}

} // namespace
