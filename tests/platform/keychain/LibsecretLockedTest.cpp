#include <gtest/gtest.h>

#include "SecretServiceSession.h"
#include "TolvoKit/Keychain.h"
#include "platform/keychain/LibsecretStore.h"

namespace {

// A locked keyring gives no value and takes no write, at once. (Whether an unlock prompt was
// asked for cannot be seen here: without a display the keyring's prompter fails straight away.)
// Runs in a keyring of its own, as it cannot unlock it again.
TEST(KeychainOnALockedSecretService, ReadsNothingAndTakesNoWrite)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.connected()) << "no Secret Service: run this through with-secret-service";
    LibsecretStore store;
    const Keychain keychain(store, "org.dremmerick.tolvo.mac");
    ASSERT_TRUE(keychain.set("stored before", "channel"));

    ASSERT_TRUE(session.lockDefaultCollection());

    EXPECT_EQ(keychain.get("channel"), std::nullopt);
    EXPECT_FALSE(keychain.set("changed", "channel"));
    EXPECT_FALSE(keychain.set("new", "screen.a"));
    keychain.deleteItem("channel");
    EXPECT_EQ(session.itemsWith("org.dremmerick.tolvo.mac", "channel"), 1u)
        << "a locked item stays";
}

} // namespace
