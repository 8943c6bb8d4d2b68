// The engine on a keychain that cannot be read for a while (a locked collection): what it could
// not read is neither dropped nor rewritten, and nothing is reported done on its strength.
#include "PhoneEngineFixture.h"
#include "TolvoKit/MacLinkChannel.h"
#include "TolvoKit/PhoneTexts.h"
#include "platform/crypto/X25519.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// What the phone reads of a Mac's link code.
MacLink::Request linkCodeOfAMac()
{
    return {.id = MacLink::newID(),
            .macKey = crypto::X25519PrivateKey::generate().publicKey(),
            .name = "Studio"};
}

class SyncEngineLocked : public PhoneEngineTest
{
protected:
    // A Mac linked in an earlier launch, with a channel key of its own.
    std::string storeMac(std::uint8_t seed, const std::string &name)
    {
        const Bytes channel(32, seed);
        const std::string id = MacLink::Channel::mailbox(channel);
        keychain().set(base64Encode(channel), std::string(PhoneStore::macChannelPrefix) + id);
        storedMacs.emplace_back(id, name);
        store().saveMacs(storedMacs);
        return id;
    }

    std::vector<LinkedMac> storedMacs;
};

struct MacListChange
{
    std::string name;
    std::function<QCoro::Task<>(SyncEngine &, const std::string &removedId)> change;
    bool removes = false;
};

class SyncEngineUnreadMacs : public SyncEngineLocked,
                             public testing::WithParamInterface<MacListChange>
{};

// The Macs' keys were locked at launch and unlocked later: the next change of the list keeps
// every Mac stored, not only those the launch could read.
TEST_P(SyncEngineUnreadMacs, TheNextChangeKeepsTheMacsTheLaunchCouldNotRead)
{
    paired({"a"}, {"a"});
    const std::string studio = storeMac(1, "Studio");
    const std::string office = storeMac(2, "Office");
    secrets.lockedPrefixes = {std::string(PhoneStore::macChannelPrefix)};
    SyncEngine &phone = start();
    secrets.lockedPrefixes.clear();
    http.enqueue(ok(R"({"ok":true})"));

    runTask(GetParam().change(phone, studio));

    const std::optional<std::vector<LinkedMac>> stored = store().loadMacs();
    ASSERT_TRUE(stored);
    std::vector<std::string> ids;
    for (const LinkedMac &mac : *stored) {
        ids.push_back(mac.id());
    }
    if (GetParam().removes) {
        EXPECT_EQ(ids, std::vector{office});
    } else {
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ((std::vector{ids[0], ids[1]}), (std::vector{studio, office}));
    }
    EXPECT_EQ(phone.macs(), *stored);
}

INSTANTIATE_TEST_SUITE_P(
    Changes,
    SyncEngineUnreadMacs,
    testing::Values(MacListChange{"linkingAnother",
                                  [](SyncEngine &phone, const std::string &) -> QCoro::Task<> {
                                      co_await phone.confirmMacLink(linkCodeOfAMac());
                                  }},
                    MacListChange{"removingOne",
                                  [](SyncEngine &phone, const std::string &id) -> QCoro::Task<> {
                                      co_await phone.removeMac(id);
                                  },
                                  true}),
    CaseName());

struct LockedOperation
{
    std::string name;
    std::function<QCoro::Task<>(SyncEngine &)> run;
};

class SyncEngineLockedOperation : public SyncEngineLocked,
                                  public testing::WithParamInterface<LockedOperation>
{};

// A device token that cannot be read is not a missing one: neither the service nor the stores
// hear of the phone leaving, and the owner is told why nothing happened.
TEST_P(SyncEngineLockedOperation, NeitherSendsNorChangesAnything)
{
    paired({"a", "b"}, {"a", "b"});
    storeMac(1, "Studio");
    SyncEngine &phone = start();
    secrets.locked = true;

    runTask(GetParam().run(phone));

    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::keychainLocked));
    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.screens().size(), 2u);
    EXPECT_EQ(phone.macs().size(), 1u);
    secrets.locked = false;
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "device-token");
    EXPECT_EQ(store().savedScreens(), phone.screens());
    EXPECT_EQ(store().loadMacs(), phone.macs());
    EXPECT_EQ(defaults->get<Json::array_t>(PhoneStore::screenKeyIdsKey), (Json::array_t{"a", "b"}));
    EXPECT_TRUE(defaults->has(PhoneStore::lastSyncKey));
}

INSTANTIATE_TEST_SUITE_P(
    Operations,
    SyncEngineLockedOperation,
    testing::Values(LockedOperation{"disconnect",
                                    [](SyncEngine &phone) -> QCoro::Task<> {
                                        EXPECT_FALSE(co_await phone.disconnect());
                                    }},
                    LockedOperation{"removeScreen",
                                    [](SyncEngine &phone) -> QCoro::Task<> {
                                        EXPECT_FALSE(co_await phone.removeScreen("a"));
                                    }},
                    LockedOperation{"pair",
                                    [](SyncEngine &phone) -> QCoro::Task<> {
                                        co_await phone.pair("ABCD2345", std::nullopt);
                                        EXPECT_FALSE(phone.isPairing());
                                    }}),
    CaseName());

TEST_F(SyncEngineLocked, EverythingLockedAtLaunchIsReadOnceTheKeychainUnlocks)
{
    paired({"a", "b"}, {"a", "b"});
    storeMac(1, "Studio");
    secrets.locked = true;
    SyncEngine &phone = start();
    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(phone.macs().empty());

    secrets.unlock();

    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.screens().size(), 2u);
    EXPECT_TRUE(phone.endToEnd());
    EXPECT_EQ(phone.macs(), storedMacs);
    EXPECT_EQ(told,
              (std::vector{SyncEngine::Property::isPaired,
                           SyncEngine::Property::screens,
                           SyncEngine::Property::endToEnd,
                           SyncEngine::Property::macs}));
    EXPECT_TRUE(http.requests().empty());
}

// An earlier installation's pairing is wiped once the keychain can be read, not marked as wiped
// while it could not be.
TEST_F(SyncEngineLocked, AFirstLaunchWhileLockedWipesOnceUnlocked)
{
    keychain().set("old-token", PhoneStore::pushTokenAccount);
    secrets.locked = true;

    SyncEngine &phone = start();
    time.runPosted();

    EXPECT_FALSE(defaults->has(PhoneStore::hasLaunchedKey)) << "the wipe is still to come";
    EXPECT_TRUE(http.requests().empty());

    http.enqueue(ok(R"({"ok":true})"));
    secrets.unlock();
    time.runPosted();

    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(secrets.items.empty());
    ASSERT_EQ(requestsTo("/api/device/delete").size(), 1u);
    EXPECT_EQ(bearerOf(requestsTo("/api/device/delete")[0]), "Bearer old-token");
    EXPECT_EQ(defaults->get<bool>(PhoneStore::hasLaunchedKey), true);
}

// A screen key that cannot be read must not turn a sealed push into a plain one.
TEST_F(SyncEngineLocked, AScreenKeyThatCannotBeReadStopsThePush)
{
    paired({"a", "b"}, {"a", "b"});
    calendar.status = CalendarStore::Authorization::fullAccess;
    SyncEngine &phone = start();
    secrets.lockedPrefixes = {std::string(PhoneStore::screenKeyPrefix)};

    EXPECT_FALSE(runTask(phone.sync(false)));

    EXPECT_TRUE(http.requests().empty());
    EXPECT_FALSE(phone.isSyncing());
}

} // namespace
