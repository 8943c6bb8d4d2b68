/*
 * Starts a SyncEngine over prepared keychain items and defaults and checks which state it takes
 * over, drops or wipes. Tests fill the store first and call start() after that, because the engine
 * reads its stored values while starting. Requests that a start leads to are only posted, so they
 * reach the fake HTTP client in time.runPosted(), and a test can look at the state before and
 * after that call. Calling start() again on the same store stands for a further launch.
 */
#include "PhoneEngineFixture.h"

namespace {

using namespace std::chrono_literals;
using Property = SyncEngine::Property;

class SyncEngineStart : public PhoneEngineTest
{
protected:
    // The byte count is the length of the decoded key, not of the stored text. With 32 the Mac is
    // usable; other lengths make its key invalid.
    void putChannel(const std::string &macId, std::size_t bytes)
    {
        keychain().set(base64Encode(Bytes(bytes, 9)),
                       std::string(PhoneStore::macChannelPrefix) + macId);
    }

    // An empty vector is stored as an empty JSON array, which is not the same as a missing key: it
    // still counts as a current list.
    void putMacList(const std::vector<LinkedMac> &macs)
    {
        defaults->set(PhoneStore::linkedMacListKey, toBytes(writeCompact([&] {
                          Json list = Json::array();
                          for (const LinkedMac &mac : macs) {
                              list.push_back(mac.toJson());
                          }
                          return list;
                      }())));
    }
};

TEST_F(SyncEngineStart, ALeftoverPairingOfAnEarlierInstallationIsWipedOnce)
{
    // The test sets neither the launch mark nor a last sync time, so the token, screen key and
    // channel key below look like remains in the keychain and are wiped.
    keychain().set("old-token", PhoneStore::pushTokenAccount);
    keychain().set(base64Encode(secretOf("a")), "screenKey.a");
    putChannel("mac-1", 32);
    store().saveScreens({{.id = "a", .paired = "2025-12-01T10:00:00Z"}});
    store().saveScreenNames({{"a", "Garage"}});
    defaults->set(PhoneStore::lastCountKey, std::int64_t(3));
    defaults->set(PhoneStore::carJoinsKey, std::int64_t(4));
    defaults->set(PhoneStore::apnsTokenKey, std::string("apns"));
    defaults->set(PhoneStore::lastSendSealedKey, true);
    ShareSettings{.hideTitles = true}.save(*defaults);
    // Answers the device deletion, which is sent only when the posted work runs further down.
    http.enqueue(ok(R"({"ok":true})"));

    SyncEngine &phone = start();

    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(phone.screens().empty());
    EXPECT_FALSE(phone.endToEnd());
    EXPECT_FALSE(phone.lastSendSealed());
    EXPECT_TRUE(phone.macs().empty());
    EXPECT_TRUE(secrets.items.empty()) << "every item of the engine's keychain service";
    for (std::string_view key : {PhoneStore::pairedScreensKey,
                                 PhoneStore::lastSendSealedKey,
                                 PhoneStore::linkedMacListKey}) {
        EXPECT_FALSE(defaults->has(key)) << key;
    }
    EXPECT_EQ(defaults->get<bool>(PhoneStore::hasLaunchedKey), true);
    // Kept: the names, the count, the joins, what is shared and the notification token.
    EXPECT_EQ(phone.screenNames(), (MacLink::Names{{"a", "Garage"}}));
    EXPECT_EQ(phone.lastCount(), 3);
    EXPECT_EQ(phone.carJoins(), 4);
    EXPECT_TRUE(phone.share().hideTitles);
    EXPECT_EQ(defaults->get<std::string>(PhoneStore::apnsTokenKey), "apns");

    EXPECT_TRUE(http.requests().empty()) << "the device deletion runs after the start";
    // The keychain is already empty here, so the posted deletion has to carry the old token
    // itself.
    time.runPosted();
    ASSERT_EQ(requestsTo("/api/device/delete").size(), 1u);
    EXPECT_EQ(bearerOf(requestsTo("/api/device/delete")[0]), "Bearer old-token");

    // The first start has set the launch mark, so this token survives the second one. The request
    // count stays at 1, which shows that no further deletion was posted.
    keychain().set("new-token", PhoneStore::pushTokenAccount);
    SyncEngine &again = start();
    time.runPosted();
    EXPECT_TRUE(again.isPaired()) << "a second launch wipes nothing";
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(SyncEngineStart, TheWipesDeletionIsDroppedWhenTheEngineIsGone)
{
    keychain().set("old-token", PhoneStore::pushTokenAccount);
    start();
    // The engine is destroyed between posting the deletion and running it. The posted work must
    // notice that and send nothing.
    engine.reset();
    time.runPosted();
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(SyncEngineStart, AWipeWithoutATokenCallsNobody)
{
    // A channel key alone is still a leftover and is wiped, but without a token there is no
    // pairing to delete on the server.
    putChannel("mac-1", 32);
    start();
    time.runPosted();
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(secrets.items.empty());
}

TEST_F(SyncEngineStart, ASyncedStoreWithoutTheLaunchMarkIsOnlyMarked)
{
    // The stored pairing includes a last sync time. That tells a store in use from a leftover one,
    // so removing the launch mark alone costs no data.
    paired({"a"}, {"a"});
    defaults->remove(PhoneStore::hasLaunchedKey);

    SyncEngine &phone = start();
    time.runPosted();

    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.screens().size(), 1u);
    EXPECT_TRUE(phone.endToEnd());
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(defaults->get<bool>(PhoneStore::hasLaunchedKey), true);
}

TEST_F(SyncEngineStart, ReadsTheStoredOutcome)
{
    paired({"a"}, {});
    const SystemTime synced = time.wallNow() - 5min;
    defaults->set(PhoneStore::lastSyncKey, synced);
    // The count is stored as a 64-bit integer, the kind the engine reads back. Joins are left out
    // on purpose of the check below, where a missing value reads as 0.
    defaults->set(PhoneStore::lastCountKey, std::int64_t(2));
    defaults->set(PhoneStore::lastSendSealedKey, true);

    SyncEngine &phone = start();

    EXPECT_EQ(phone.lastSync(), synced);
    EXPECT_EQ(phone.lastCount(), 2);
    EXPECT_TRUE(phone.lastSendSealed());
    EXPECT_EQ(phone.carJoins(), 0);
    EXPECT_EQ(phone.apnsEnv(), "production");
}

TEST_F(SyncEngineStart, ValuesOfAnotherKindReadAsMissing)
{
    paired({"a"}, {});
    // Nothing is converted: the double 2.0 is not taken as the count 2, nor the text "7" as seven
    // joins. Optional values become empty and the joins fall back to 0.
    defaults->set(PhoneStore::lastSyncKey, std::string("yesterday"));
    defaults->set(PhoneStore::lastCountKey, 2.0);
    defaults->set(PhoneStore::carJoinsKey, std::string("7"));
    defaults->set(PhoneStore::screenNamesKey, Json::object_t{{"a", "Garage"}, {"b", 5}});

    SyncEngine &phone = start();

    EXPECT_EQ(phone.lastSync(), std::nullopt);
    EXPECT_EQ(phone.lastCount(), std::nullopt);
    EXPECT_EQ(phone.carJoins(), 0);
    EXPECT_TRUE(phone.screenNames().empty()) << "one name that is a number spoils them all";
}

TEST_F(SyncEngineStart, TheCurrentMacListWinsEvenWhenEmpty)
{
    defaults->set(PhoneStore::hasLaunchedKey, true);
    putChannel("mac-1", 32);
    // The older list would yield mac-1, which has a valid key. The result is empty only because
    // the presence of the current list decides, not its content.
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"mac-1"});
    putMacList({});

    EXPECT_TRUE(start().macs().empty());
}

TEST_F(SyncEngineStart, TheOlderMacListGivesUnnamedMacsWithUsableKeys)
{
    defaults->set(PhoneStore::hasLaunchedKey, true);
    putChannel("mac-2", 32);
    // Only mac-2 has a channel key, so mac-1 is dropped. The older list holds bare ids, hence the
    // substitute name.
    defaults->set(PhoneStore::macChannelIdsKey, Json::array_t{"mac-1", "mac-2"});

    SyncEngine &phone = start();

    EXPECT_EQ(phone.macs(), std::vector{LinkedMac("mac-2", "Computer")});
    EXPECT_EQ(phone.linkedMacs(), 1);
    EXPECT_TRUE(defaults->has(PhoneStore::macChannelIdsKey)) << "moved only by the next save";
}

TEST_F(SyncEngineStart, AChannelKeyOfAnyLengthButThirtyTwoDropsItsMac)
{
    defaults->set(PhoneStore::hasLaunchedKey, true);
    const SystemTime linked = time.wallNow() - 24h;
    // The lengths 31 and 33 lie on both sides of the valid one, so a check for a minimum or a
    // maximum alone would fail here.
    putChannel("short", 31);
    putChannel("good", 32);
    putChannel("long", 33);
    keychain().set("not base64!", "macChannel.garbled");
    putMacList({LinkedMac("short", "Office", linked),
                LinkedMac("good", "Studio", linked),
                LinkedMac("long", "Home", linked),
                LinkedMac("garbled", "Lab", linked)});

    EXPECT_EQ(start().macs(), std::vector{LinkedMac("good", "Studio", linked)});
}

TEST_F(SyncEngineStart, StoredScreensCountOnlyWhilePaired)
{
    paired({"a", "b"}, {"a", "b"});
    // Only the token goes; the screens and their keys stay stored. The token therefore decides
    // whether they are reported.
    keychain().deleteItem(PhoneStore::pushTokenAccount);

    SyncEngine &phone = start();

    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(phone.screens().empty());
    EXPECT_FALSE(phone.endToEnd());
}

TEST_F(SyncEngineStart, EndToEndAtStartNeedsOnlyAKeyItemForEveryScreen)
{
    paired({"a", "b"}, {"a"});
    EXPECT_FALSE(start().endToEnd());

    keychain().set("not base64!", "screenKey.b");
    EXPECT_TRUE(start().endToEnd()) << "the value is not read at start";
}

TEST_F(SyncEngineStart, NeverPromptsForTheCalendar)
{
    // The status is read anew by each start, so two engines are needed. Write-only access counts
    // as denied, since the agenda has to be read.
    calendar.status = CalendarStore::Authorization::notDetermined;
    EXPECT_EQ(start().calendarAccess(), CalendarAccess::unknown);
    calendar.status = CalendarStore::Authorization::writeOnly;
    EXPECT_EQ(start().calendarAccess(), CalendarAccess::denied);
    EXPECT_EQ(calendar.prompts, 0);
}

TEST_F(SyncEngineStart, AValueSetToItselfTellsNobody)
{
    SyncEngine &phone = start();

    // Of these five calls only the first changes a value: "production" and the empty number are
    // what the engine starts with, so one notification is expected.
    phone.setPendingCode("ABCD2345");
    phone.setPendingCode("ABCD2345");
    phone.setApnsEnv("production");
    phone.setMacLinkNumber(std::nullopt);
    phone.setShare(phone.share());
    time.runPosted();

    EXPECT_EQ(told, std::vector{Property::pendingCode});
    EXPECT_EQ(phone.pendingCode(), "ABCD2345");
    EXPECT_TRUE(http.requests().empty());
}

} // namespace
