/*
 * Checks LinkedScreens against an in-memory secret store and in-memory defaults. The state is
 * split between them: the defaults hold the list of linked ids and their names, the secret store a
 * base64 secret for each id and the channel key. The list decides what is linked, and a secret it
 * does not name is not read. Tests seed both stores directly, call an operation, then look at the
 * raw stored values, at what LinkedScreens reads back, or at both.
 */
#include <gtest/gtest.h>

#include "TolvoStream/link/LinkedScreens.h"
#include "core/Base64.h"
#include "platform/defaults/UserDefaults.h"
#include "support/MemorySecretStore.h"

namespace {

// Seeding and peeking bypass LinkedScreens, so this must equal the service name it uses itself.
const std::string service = "org.dremmerick.tolvo.mac";

Bytes secret(std::uint8_t fill, std::size_t size = 32)
{
    return Bytes(size, fill);
}

class LinkedScreensStore : public testing::Test
{
protected:
    // A store as an earlier run of the program could have left it.
    void linked(const std::vector<std::string> &ids, const Json::object_t &names = {})
    {
        defaults->set("linkedScreenIds", Json::array_t(ids.begin(), ids.end()));
        defaults->set("linkedScreenNames", names);
        // Each secret is 32 bytes of the id's first character, so screen "a" gets 0x61 throughout.
        // An id must therefore not be empty, and ids need different first letters to have
        // different secrets.
        for (const std::string &id : ids) {
            store.put(service, "screen." + id, toBytes(base64Encode(secret(id.front()))));
        }
        store.put(service, "channel", toBytes(base64Encode(secret(0xCC))));
    }

    bool hasItem(const std::string &account) const
    {
        return store.peek(service, account).has_value();
    }

    // nullopt means that the key is absent, which differs from a stored empty list: removeAll()
    // leaves the first, keepOnly({}) the second.
    std::optional<Json::array_t> storedIds() const
    {
        return defaults->get<Json::array_t>("linkedScreenIds");
    }

    std::optional<Json::object_t> storedNames() const
    {
        return defaults->get<Json::object_t>("linkedScreenNames");
    }

    MemorySecretStore store;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    LinkedScreens screens{store, *defaults};
};

TEST_F(LinkedScreensStore, KeepingEveryScreenWritesNothingNotEvenTheNames)
{
    // Names that setNames() would rewrite: one is not cleaned, one is for an unlinked id.
    linked({"a", "b"}, {{"a", " Family car "}, {"ghost", "Boat"}});
    const int removalsBefore = store.removals;

    // Order and unknown ids do not count: "a" and "b" are both covered, so there is nothing to
    // drop and the call leaves everything alone.
    screens.keepOnly({"b", "a", "not-linked"});

    EXPECT_EQ(store.removals, removalsBefore);
    EXPECT_EQ(storedIds(), (Json::array_t{"a", "b"}));
    EXPECT_EQ(storedNames(), (Json::object_t{{"a", " Family car "}, {"ghost", "Boat"}}));
}

TEST_F(LinkedScreensStore, KeepingNoneDropsEveryScreenButNotTheChannel)
{
    linked({"a", "b"}, {{"a", "Family car"}});

    screens.keepOnly({});

    EXPECT_FALSE(hasItem("screen.a"));
    EXPECT_FALSE(hasItem("screen.b"));
    EXPECT_EQ(storedIds(), Json::array_t{});
    EXPECT_EQ(storedNames(), Json::object_t{});
    EXPECT_EQ(screens.channel(), secret(0xCC));
}

TEST_F(LinkedScreensStore, KeepingSomeForgetsTheOthersSecretsIdsAndNames)
{
    linked({"c", "a", "b"}, {{"a", "A"}, {"b", "B"}, {"c", "C"}});

    screens.keepOnly({"b", "c", "new"});

    EXPECT_EQ(screens.ids(), (std::vector<std::string>{"c", "b"})) << "in their stored order";
    EXPECT_EQ(screens.names(), (MacLink::Names{{"b", "B"}, {"c", "C"}}));
    EXPECT_FALSE(hasItem("screen.a"));
    EXPECT_TRUE(hasItem("screen.b"));
    EXPECT_FALSE(hasItem("screen.new"));
}

TEST_F(LinkedScreensStore, ReplaceStoresSortedIdsSecretsChannelAndCleanedNames)
{
    linked({"old"}, {{"old", "Old car"}});

    // Names are cleaned before they are stored: the blanks and the line break around "Family car"
    // go, the name of "b" is left with nothing and is dropped, and "not-linked" has no screen to
    // belong to.
    const bool stored =
        screens.replace({{"b", secret(2)}, {"a", secret(1)}, {"c", secret(3)}},
                        secret(0xDD),
                        {{"a", "  Family car\n"}, {"b", " \x01 "}, {"not-linked", "Boat"}});

    EXPECT_TRUE(stored);
    EXPECT_EQ(storedIds(), (Json::array_t{"a", "b", "c"}));
    EXPECT_EQ(screens.secrets(), (std::vector<Bytes>{secret(1), secret(2), secret(3)}));
    EXPECT_EQ(screens.channel(), secret(0xDD));
    EXPECT_EQ(storedNames(), (Json::object_t{{"a", "Family car"}}));
    EXPECT_FALSE(hasItem("screen.old")) << "a new link never merges with the old one";
    EXPECT_EQ(store.peek(service, "screen.a"), toBytes(base64Encode(secret(1))));
}

TEST_F(LinkedScreensStore, ReplaceWithoutAChannelKeyLeavesNone)
{
    // linked() has left a channel key here, so the checks show that replace() removes it and does
    // not just refrain from writing one.
    linked({"a"});
    EXPECT_TRUE(screens.replace({{"a", secret(1)}}, std::nullopt, {}));
    EXPECT_FALSE(hasItem("channel"));
    EXPECT_EQ(screens.channel(), std::nullopt);
}

TEST_F(LinkedScreensStore, AScreenThatCouldNotBeStoredIsLeftOutAndReported)
{
    // A false result does not mean that nothing changed: the link is stored without "b", whose id
    // and name are both left out, so that the list names no screen whose secret is missing.
    store.failingAdds.insert("screen.b");
    EXPECT_FALSE(screens.replace({{"a", secret(1)}, {"b", secret(2)}}, secret(0xDD), {{"b", "B"}}));
    EXPECT_EQ(screens.ids(), std::vector<std::string>{"a"});
    EXPECT_EQ(screens.names(), MacLink::Names{});
}

// Without its channel key a link can never hear the phone nor tell it anything.
TEST_F(LinkedScreensStore, AChannelKeyThatCouldNotBeStoredIsReported)
{
    store.failingAdds.insert("channel");
    EXPECT_FALSE(screens.replace({{"a", secret(1)}}, secret(0xDD), {}));
    EXPECT_EQ(screens.ids(), std::vector<std::string>{"a"});
    EXPECT_EQ(screens.channel(), std::nullopt);
}

TEST_F(LinkedScreensStore, ReplaceWithNoScreensIsStored)
{
    EXPECT_TRUE(screens.replace({}, secret(0xDD), {}));
    EXPECT_EQ(storedIds(), Json::array_t{});
}

TEST_F(LinkedScreensStore, RemoveAllLeavesItemsTheIdsDoNotName)
{
    linked({"a", "b"}, {{"a", "A"}});
    store.put(service, "screen.unlisted", toBytes(base64Encode(secret(9))));

    screens.removeAll();

    EXPECT_FALSE(hasItem("screen.a"));
    EXPECT_FALSE(hasItem("screen.b"));
    EXPECT_FALSE(hasItem("channel"));
    EXPECT_TRUE(hasItem("screen.unlisted"));
    EXPECT_FALSE(defaults->has("linkedScreenIds"));
    EXPECT_FALSE(defaults->has("linkedScreenNames"));
}

TEST_F(LinkedScreensStore, SetNamesKeepsCleanedNamesOfLinkedScreensOnly)
{
    linked({"a", "b", "c"}, {{"a", "A"}, {"c", "C"}});

    // The given names replace the stored ones as a whole: "c" is linked but not mentioned, so its
    // old name goes.
    screens.setNames({{"a", " Family car "}, {"b", "\t\x02"}, {"ghost", "Boat"}});
    EXPECT_EQ(storedNames(), (Json::object_t{{"a", "Family car"}}));

    screens.setNames({});
    EXPECT_EQ(storedNames(), Json::object_t{}) << "written even when empty";
}

TEST_F(LinkedScreensStore, SecretsAreReadOnlyThroughTheIdsAndOnlyWhole)
{
    store.put(service, "screen.a", toBytes(base64Encode(secret(1))));
    EXPECT_TRUE(screens.secrets().empty()) << "no ids list";

    // Seeding again overwrites the secret of "a", which is why bytes of 0x61 are expected below
    // and not secret(1).
    linked({"a"}, {{"s", "Short one"}});
    // Of these four ids only "a" yields a secret: "s" is one byte short, "blank" starts with a
    // space and "missing" has no item.
    defaults->set("linkedScreenIds", Json::array_t{"a", "s", "blank", "missing"});
    store.put(service, "screen.s", toBytes(base64Encode(secret(7, 31))));
    store.put(service, "screen.blank", toBytes(" " + base64Encode(secret(8))));

    EXPECT_EQ(screens.secrets(), std::vector<Bytes>{secret('a')});
    EXPECT_EQ(screens.nameForSecret(secret(7, 31)), "Short one") << "no length check here";
    EXPECT_EQ(screens.nameForSecret(secret('a')), std::nullopt) << "linked, but without a name";
    EXPECT_EQ(screens.nameForSecret(secret(8)), std::nullopt) << "not strict base64";
}

TEST_F(LinkedScreensStore, ValuesOfTheWrongKindReadAsEmpty)
{
    // One wrong value spoils the whole: the good entry "a" is not salvaged from beside the 7.
    defaults->set("linkedScreenNames", Json::object_t{{"a", "A"}, {"b", 7}});
    defaults->set("linkedScreenIds", Json::array_t{"a", 7});
    EXPECT_EQ(screens.names(), MacLink::Names{});
    EXPECT_EQ(screens.ids(), std::vector<std::string>{});

    defaults->set("linkedScreenIds", std::string("a"));
    EXPECT_EQ(screens.ids(), std::vector<std::string>{});
}

TEST_F(LinkedScreensStore, TheChannelKeyIsExactly32BytesOfStrictBase64)
{
    // 31 and 33 bytes decode well but have the wrong length. Three bytes of 0xFB encode as "+/v7"
    // in the standard alphabet and as "-_v7" in the url one, so with this fill the two forms
    // really differ.
    const struct
    {
        const char *what;
        std::string stored;
        bool read;
    } cases[] = {
        {"32 bytes", base64Encode(secret(1)), true},
        {"31 bytes", base64Encode(secret(1, 31)), false},
        {"33 bytes", base64Encode(secret(1, 33)), false},
        {"a line break", base64Encode(secret(1)) + "\n", false},
        {"url form", base64UrlEncode(secret(0xFB)), false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store.put(service, "channel", toBytes(c.stored));
        EXPECT_EQ(screens.channel().has_value(), c.read);
    }
}

} // namespace
