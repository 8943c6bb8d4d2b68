#include <gtest/gtest.h>

#include "TolvoKit/Keychain.h"
#include "platform/keychain/LibsecretStore.h"
#include "support/EventWait.h"
#include "support/SecretServiceSession.h"

namespace {

using namespace std::chrono_literals;

// A locked keyring gives no value and takes no write, at once. (Whether an unlock prompt was
// asked for cannot be seen here: without a display the keyring's prompter fails straight away.)
TEST(KeychainOnALockedSecretService, ReadsNothingAndTakesNoWrite)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.connected()) << "no Secret Service: run this through with-secret-service";
    ASSERT_TRUE(session.unlockDefaultCollection());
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

// Locked is not missing: while the collection is locked, neither a stored item nor one never
// written reads as absent; once the keyring announces the unlock, both read as they are.
TEST(KeychainOnALockedSecretService, TellsLockedFromMissingAndHearsTheUnlock)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.connected()) << "no Secret Service: run this through with-secret-service";
    ASSERT_TRUE(session.unlockDefaultCollection());
    LibsecretStore store;
    const Keychain keychain(store, "org.dremmerick.tolvo");
    ASSERT_TRUE(keychain.set("device-token", "pushToken"));
    keychain.deleteItem("never-written");
    EventWait wait;
    int unlocks = 0;
    const std::unique_ptr<SecretStore::Watch> watch = keychain.watchUnlocks([&] {
        ++unlocks;
        wait.wake();
    });
    ASSERT_NE(watch, nullptr);

    ASSERT_TRUE(session.lockDefaultCollection());

    EXPECT_EQ(keychain.read("pushToken"), SecretLookup<std::string>::cannotTell());
    EXPECT_EQ(keychain.read("never-written"), SecretLookup<std::string>::cannotTell());
    EXPECT_EQ(unlocks, 0);

    ASSERT_TRUE(session.unlockDefaultCollection());
    ASSERT_TRUE(wait.until([&] { return unlocks > 0; }, 20s)) << "no unlock was announced";

    EXPECT_EQ(keychain.read("pushToken"), SecretLookup<std::string>{"device-token"});
    EXPECT_EQ(keychain.read("never-written"), SecretLookup<std::string>{});
}

} // namespace
