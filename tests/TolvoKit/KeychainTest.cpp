/*
 * Runs Keychain against a secret store in memory, whose counters and failure lists show which
 * calls reach it. A value set through the keychain is looked up in the store, and bytes put
 * straight into the store are read back through the keychain.
 */
#include <gtest/gtest.h>

#include "TolvoKit/Keychain.h"
#include "support/MemorySecretStore.h"

namespace {

class KeychainOnMemory : public testing::Test
{
protected:
    // Declared before the keychain, which works on this very object.
    MemorySecretStore store;
    Keychain keychain{store, "org.dremmerick.tolvo.mac"};
};

TEST_F(KeychainOnMemory, SetAddsThenReplacesInPlace)
{
    EXPECT_EQ(keychain.get("channel"), std::nullopt);

    ASSERT_TRUE(keychain.set("first", "channel"));
    EXPECT_EQ(store.adds, 1);
    ASSERT_TRUE(keychain.set("second", "channel"));
    EXPECT_EQ(store.adds, 1) << "an existing item is updated, never added again";

    EXPECT_EQ(keychain.get("channel"), "second");
    EXPECT_EQ(store.peek("org.dremmerick.tolvo.mac", "channel"), toBytes("second"));
}

// Only a missing item leads from update to add. After another failure the old value stays, and the
// caller learns of it from the result.
TEST_F(KeychainOnMemory, AnUpdateThatFailsForAnotherReasonIsNoAndAddsNothing)
{
    store.put("org.dremmerick.tolvo.mac", "channel", toBytes("old"));
    store.failingUpdates.insert("channel");

    EXPECT_FALSE(keychain.set("new", "channel"));
    EXPECT_EQ(store.adds, 0);
    EXPECT_EQ(keychain.get("channel"), "old");
}

TEST_F(KeychainOnMemory, AFailedAddIsNo)
{
    store.failingAdds.insert("channel");
    EXPECT_FALSE(keychain.set("value", "channel"));
    EXPECT_EQ(keychain.get("channel"), std::nullopt);
}

TEST_F(KeychainOnMemory, BytesThatAreNotUtf8ReadAsNone)
{
    // 0xC3 opens a two-byte character, but 0x28 cannot continue one.
    store.put("org.dremmerick.tolvo.mac", "broken", {0x66, 0xC3, 0x28});
    // The "c" is written as \x63 because, as a hex digit, it would otherwise be read into the
    // escape before it.
    store.put("org.dremmerick.tolvo.mac", "accented", toBytes("K\xC3\xBC\x63he"));

    EXPECT_EQ(keychain.get("broken"), std::nullopt);
    EXPECT_EQ(keychain.get("accented"), "K\xC3\xBC\x63he");
}

TEST_F(KeychainOnMemory, DeletingAMissingItemIsQuiet)
{
    keychain.deleteItem("never-written");
    EXPECT_TRUE(store.items.empty());
}

TEST_F(KeychainOnMemory, ServicesNeverSeeEachOthersItems)
{
    Keychain phone(store, "org.dremmerick.tolvo");
    ASSERT_TRUE(keychain.set("mac", "shared"));
    ASSERT_TRUE(keychain.set("mac too", "other"));
    ASSERT_TRUE(phone.set("phone", "shared"));

    EXPECT_EQ(keychain.get("shared"), "mac");
    EXPECT_EQ(phone.get("shared"), "phone");

    // Removes both items of this service and leaves the phone's item of the same name.
    keychain.deleteAll();
    EXPECT_EQ(keychain.get("shared"), std::nullopt);
    EXPECT_EQ(keychain.get("other"), std::nullopt);
    EXPECT_EQ(phone.get("shared"), "phone");
}

} // namespace
