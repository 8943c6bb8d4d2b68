/*
 * Checks how the phone's store keeps screen secrets, paired screens and linked Macs across a
 * keychain and a defaults file. The keys themselves go to the keychain under an account made of a
 * prefix and an id, while the lists go to the defaults. The tests write through the store and look
 * at both places directly, or plant stored values and read them through the store. Much of it
 * concerns keeping the two places in step when a write fails or a list cannot be read.
 */
#include "PhoneEngineFixture.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using StoredIds = std::optional<Json::array_t>;

class PhoneStoreTest : public PhoneEngineTest
{
protected:
    // Reads the id list straight from the defaults, so a test sees what was stored rather than
    // what the store reports. A missing list gives nullopt, which the tests tell apart from an
    // empty array.
    StoredIds keyIds() const { return defaults->get<Json::array_t>(PhoneStore::screenKeyIdsKey); }
};

TEST_F(PhoneStoreTest, StoresAScreenSecretAsBase64AndListsItsId)
{
    PhoneStore phone = store();
    EXPECT_TRUE(phone.setScreenSecret(Bytes(32, 0xFB), "a"));
    EXPECT_TRUE(phone.setScreenSecret(Bytes(32, 1), "b"));

    EXPECT_EQ(keychain().get("screenKey.a"), base64Encode(Bytes(32, 0xFB)));
    EXPECT_EQ(phone.screenSecret("a"), Bytes(32, 0xFB));
    EXPECT_EQ(keyIds(), (Json::array_t{"a", "b"}));
}

TEST_F(PhoneStoreTest, DeletingAnAbsentSecretSucceedsAndStillWritesTheList)
{
    PhoneStore phone = store();
    phone.setScreenSecret(Bytes(32, 1), "b");

    EXPECT_TRUE(phone.setScreenSecret(std::nullopt, "a"));
    EXPECT_EQ(keyIds(), (Json::array_t{"b"}));

    EXPECT_TRUE(phone.setScreenSecret(std::nullopt, "b"));
    // Deleting the last secret writes [] back, while forgetAllScreenSecrets below removes the key
    // altogether.
    EXPECT_EQ(keyIds(), Json::array_t{}) << "an empty list, not a missing one";
    EXPECT_EQ(keychain().get("screenKey.b"), std::nullopt);
}

TEST_F(PhoneStoreTest, ASecretThatCannotBeStoredIsNotListed)
{
    PhoneStore phone = store();
    phone.setScreenSecret(Bytes(32, 1), "b");
    // "b" is stored before the failure is set up, so the check that follows also shows that a
    // failed add leaves the existing list as it was.
    secrets.failingAdds.insert("screenKey.a");

    EXPECT_FALSE(phone.setScreenSecret(Bytes(32, 2), "a"));

    EXPECT_EQ(keyIds(), (Json::array_t{"b"}));
    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
}

TEST_F(PhoneStoreTest, ASecretThatCannotReplaceTheOldOneLeavesItListed)
{
    PhoneStore phone = store();
    phone.setScreenSecret(Bytes(32, 1), "a");
    // "a" already has a keychain item, so the second store is an update and it is the update that
    // has to fail.
    secrets.failingUpdates.insert("screenKey.a");

    EXPECT_FALSE(phone.setScreenSecret(Bytes(32, 2), "a"));

    // The old secret is still in the keychain, so its id has to stay listed: forgetting goes by
    // the list and would otherwise leave the secret behind.
    EXPECT_EQ(phone.screenSecret("a"), Bytes(32, 1));
    EXPECT_EQ(keyIds(), (Json::array_t{"a"}));
}

TEST_F(PhoneStoreTest, ForgetsOnlyTheListedSecrets)
{
    PhoneStore phone = store();
    phone.setScreenSecret(Bytes(32, 1), "a");
    // The value comes first and the account second. Written past the store, this item has the
    // screen key prefix but no entry in the list, so it shows that forgetting does not search by
    // prefix.
    keychain().set("unlisted", "screenKey.z");
    keychain().set("token", PhoneStore::pushTokenAccount);

    phone.forgetAllScreenSecrets();

    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
    EXPECT_EQ(keychain().get("screenKey.z"), "unlisted");
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "token");
    EXPECT_FALSE(defaults->has(PhoneStore::screenKeyIdsKey));
}

TEST_F(PhoneStoreTest, SavedScreensComeBackInTheirOrder)
{
    PhoneStore phone = store();
    // "z" stands before "a" so that sorting by id would show. The second screen has no lastOpened,
    // which must be left out of the JSON rather than written as null.
    const std::vector<PairedScreen> screens = {
        {.id = "z", .paired = "2025-12-01T10:00:00Z", .lastOpened = "2025-12-02T10:00:00.5Z"},
        {.id = "a", .paired = "2025-12-03T10:00:00Z"}};
    phone.saveScreens(screens);

    EXPECT_EQ(phone.savedScreens(), screens);
    EXPECT_EQ(
        toText(*defaults->get<Bytes>(PhoneStore::pairedScreensKey)),
        R"([{"id":"z","lastOpened":"2025-12-02T10:00:00.5Z","paired":"2025-12-01T10:00:00Z"},)"
        R"({"id":"a","paired":"2025-12-03T10:00:00Z"}])");
}

struct StoredBytesCase
{
    std::string name;
    std::string stored;
};

class PhoneStoreUnreadable : public PhoneStoreTest,
                             public testing::WithParamInterface<StoredBytesCase>
{};

TEST_P(PhoneStoreUnreadable, ReadsAsMissing)
{
    // The same bytes go under both keys, so one case covers the screen list and the Mac list
    // together.
    defaults->set(PhoneStore::pairedScreensKey, toBytes(GetParam().stored));
    defaults->set(PhoneStore::linkedMacListKey, toBytes(GetParam().stored));
    keychain().set(base64Encode(Bytes(32, 1)), "macChannel.m");
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"m"});

    EXPECT_EQ(store().savedScreens(), std::nullopt);
    // The older list holds bare ids, so the Mac found through it gets the name "Computer". Screens
    // have no such fallback here and read as nullopt, not as an empty list.
    EXPECT_EQ(store().loadMacs(), std::vector{LinkedMac("m", "Computer")})
        << "the older list is read";
}

// In "oneEntryBroken" the first entry is a good Mac, yet the numeric id in the second refuses the
// whole list. The forty nested brackets are well-formed JSON. In "overTheBound" the name alone has
// maxStoredListBytes characters, so the JSON around it takes the text past the limit.
INSTANTIATE_TEST_SUITE_P(
    Stored,
    PhoneStoreUnreadable,
    testing::Values(StoredBytesCase{"notJson", "[{"},
                    StoredBytesCase{"notAList", R"({"id":"a"})"},
                    StoredBytesCase{"oneEntryBroken", R"([{"id":"m","name":"Mac"},{"id":5}])"},
                    StoredBytesCase{"nestedTooDeep", std::string(40, '[') + std::string(40, ']')},
                    StoredBytesCase{"overTheBound",
                                    R"([{"id":"m","name":")"
                                        + std::string(PhoneStore::maxStoredListBytes, 'x')
                                        + R"("}])"}),
    CaseName());

// A Mac whose time lies beyond what the stored form keeps exactly is left out alone; the others
// still read.
TEST_F(PhoneStoreTest, AMacWhoseTimeCannotBeKeptIsLeftOutAlone)
{
    for (const char *id : {"m1", "future", "past", "m2"}) {
        keychain().set(base64Encode(Bytes(32, 1)), std::string("macChannel.") + id);
    }
    // "linked" counts seconds from 978307200 in SystemTime, so 0 reads as exactly that time and
    // 5e9 would be 5978307200. "m2" follows the two refused entries to show that reading goes on
    // after them, and its absent time stays absent.
    defaults->set(
        PhoneStore::linkedMacListKey,
        toBytes(R"([{"id":"m1","name":"One","linked":0},)"
                R"({"id":"future","name":"Far","linked":5e9},)"
                R"({"id":"past","name":"Old","linked":-1e12},{"id":"m2","name":"Two"}])"));

    EXPECT_EQ(store().loadMacs(),
              (std::vector{LinkedMac("m1", "One", SystemTime(std::chrono::seconds(978307200))),
                           LinkedMac("m2", "Two")}));
}

TEST_F(PhoneStoreTest, SavingMacsDropsTheOlderList)
{
    PhoneStore phone = store();
    // If this list survived the save, loadMacs could fall back to it whenever the newer list was
    // unreadable, and bring back a Mac that is no longer linked.
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"old"});
    const SystemTime linked = time.wallNow();
    keychain().set(base64Encode(Bytes(32, 1)), "macChannel.m");

    phone.saveMacs({LinkedMac("m", "Studio", linked)});

    EXPECT_FALSE(defaults->has(PhoneStore::macChannelIdsKey));
    EXPECT_EQ(phone.loadMacs(), std::vector{LinkedMac("m", "Studio", linked)});
}

TEST_F(PhoneStoreTest, ForgettingMacsDeletesTheirKeysAndBothLists)
{
    PhoneStore phone = store();
    keychain().set(base64Encode(Bytes(32, 1)), "macChannel.m");
    keychain().set(base64Encode(Bytes(32, 1)), "macChannel.other");
    phone.saveMacs({LinkedMac("m", "Studio")});
    // This has to come after saveMacs, which drops the older list; set earlier, it would be gone
    // before forgetMacs had both lists to delete.
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"m"});

    phone.forgetMacs({LinkedMac("m", "Studio")});

    EXPECT_EQ(keychain().get("macChannel.m"), std::nullopt);
    EXPECT_TRUE(keychain().get("macChannel.other").has_value()) << "only the Macs given";
    EXPECT_FALSE(defaults->has(PhoneStore::linkedMacListKey));
    EXPECT_FALSE(defaults->has(PhoneStore::macChannelIdsKey));
}

// What the next read would refuse is not written: the list stored before stays readable.
TEST_F(PhoneStoreTest, AListThatWouldNotReadBackLeavesTheStoredOne)
{
    PhoneStore phone = store();
    const std::vector<PairedScreen> screens = {{.id = "a", .paired = "2025-12-01T10:00:00Z"}};
    ASSERT_TRUE(phone.saveScreens(screens));
    // The byte 0xFF cannot occur in UTF-8, so this id has no valid JSON text.
    EXPECT_FALSE(phone.saveScreens({{.id = "\xFF", .paired = "2025-12-01T10:00:00Z"}}))
        << "not UTF-8";
    EXPECT_FALSE(phone.saveScreens(
        {{.id = std::string(PhoneStore::maxStoredListBytes, 'x'), .paired = "2025-12-01"}}))
        << "over the bound";
    EXPECT_EQ(phone.savedScreens(), screens);

    keychain().set(base64Encode(Bytes(32, 1)), "macChannel.m");
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"m"});
    const std::vector<LinkedMac> macs = {LinkedMac("m", "Studio")};
    // This lies 5e9 seconds past the base of the stored form, the same distance as the "future"
    // entry that loadMacs leaves out above.
    const SystemTime farAhead = SystemTime(std::chrono::seconds(978307200 + 5'000'000'000LL));
    // The first Mac is fine, but one entry that would not read back refuses the whole save instead
    // of being dropped silently.
    EXPECT_FALSE(phone.saveMacs({macs[0], LinkedMac("far", "Far", farAhead)}))
        << "an entry the read would leave out";
    // The older list may go only once the new one is written; dropping it first would lose the
    // Macs when the save is refused.
    EXPECT_TRUE(defaults->has(PhoneStore::macChannelIdsKey)) << "the older list stays too";
    ASSERT_TRUE(phone.saveMacs(macs));
    EXPECT_EQ(phone.loadMacs(), macs);
}

} // namespace
