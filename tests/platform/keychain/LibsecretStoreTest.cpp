/*
 * Checks the keychain on top of a running Secret Service. Two keychains share one store and differ
 * only in their service name, which lets the tests show that neither touches the other's items.
 * The session counts stored items independently of the store.
 */
#include <gtest/gtest.h>

#include "TolvoKit/Keychain.h"
#include "platform/keychain/LibsecretStore.h"
#include "support/SecretServiceSession.h"

namespace {

// Runs inside tests/support/with-secret-service: a private bus with an unlocked keyring, new
// each run.
class KeychainOnSecretService : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(session.connected())
            << "no Secret Service: run this through with-secret-service";
        // The keyring outlives a single test, so items left by an earlier one would break checks
        // such as the first get expecting nothing.
        mac.deleteAll();
        phone.deleteAll();
    }

    SecretServiceSession session;
    LibsecretStore store;
    Keychain mac{store, "org.dremmerick.tolvo.mac"};
    Keychain phone{store, "org.dremmerick.tolvo"};
};

TEST_F(KeychainOnSecretService, StoresReplacesInPlaceAndReads)
{
    EXPECT_EQ(mac.get("channel"), std::nullopt);

    ASSERT_TRUE(mac.set("first", "channel"));
    EXPECT_EQ(mac.get("channel"), "first");
    ASSERT_TRUE(mac.set("second \xE2\x9C\x93", "channel"));
    EXPECT_EQ(mac.get("channel"), "second \xE2\x9C\x93");

    // Counted through the session, since get returns one value and could not reveal a second item.
    EXPECT_EQ(session.itemsWith("org.dremmerick.tolvo.mac", "channel"), 1u)
        << "replaced, not added beside the first";
}

TEST_F(KeychainOnSecretService, DeletesOneAccountQuietlyAndNothingElse)
{
    ASSERT_TRUE(mac.set("a", "screen.a"));
    ASSERT_TRUE(mac.set("b", "screen.b"));

    mac.deleteItem("screen.a");
    mac.deleteItem("screen.never-written");

    EXPECT_EQ(mac.get("screen.a"), std::nullopt);
    EXPECT_EQ(mac.get("screen.b"), "b");
}

TEST_F(KeychainOnSecretService, DeleteAllOfOneServiceLeavesAnotherUntouched)
{
    ASSERT_TRUE(mac.set("mac", "shared"));
    ASSERT_TRUE(mac.set("mac channel", "channel"));
    ASSERT_TRUE(phone.set("phone", "shared"));

    EXPECT_EQ(phone.get("shared"), "phone") << "services never see each other's items";
    mac.deleteAll();

    EXPECT_EQ(mac.get("shared"), std::nullopt);
    EXPECT_EQ(mac.get("channel"), std::nullopt);
    EXPECT_EQ(phone.get("shared"), "phone");
}

TEST_F(KeychainOnSecretService, BytesThatAreNotUtf8ReadAsNone)
{
    const Bytes notUtf8 = {0x66, 0xC3, 0x28};
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte (0x80 to 0xBF). The
    // store hands the bytes back unchanged, while get, which yields text, gives nothing.
    ASSERT_TRUE(store.add(mac.query("broken"), notUtf8));
    EXPECT_EQ(store.find(mac.query("broken")), notUtf8);
    EXPECT_EQ(mac.get("broken"), std::nullopt);
}

} // namespace
