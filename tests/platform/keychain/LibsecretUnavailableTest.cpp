#include <cstdlib>

#include <gtest/gtest.h>

#include "TolvoKit/Keychain.h"
#include "platform/keychain/LibsecretStore.h"

namespace {

// Without a Secret Service there is nowhere safe to keep a secret, and no file takes its place.
TEST(KeychainWithoutSecretService, AnswersNoAndReadsNothing)
{
    // A session bus that is not there; this binary never runs inside a bus of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pendrowel-test-bus", 1);
    LibsecretStore store;
    const Keychain keychain(store, "org.dremmerick.tolvo.mac");

    EXPECT_FALSE(keychain.set("secret", "channel"));
    EXPECT_EQ(keychain.get("channel"), std::nullopt);
    keychain.deleteItem("channel");
    keychain.deleteAll();
}

} // namespace
