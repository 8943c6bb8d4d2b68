/*
 * Covers what a paired SyncEngine keeps and clears when a screen is removed, the device is
 * disconnected or its token is refused. A removal's reply lists the screens that stay: a non-empty
 * list replaces the local one, while an empty list or a 401 ends the pairing. Other failures leave
 * the local state alone and set an error text. Follow-up work such as the sync and the names note
 * is posted, so tests call time.runPosted() before they look for it or rule it out. The last tests
 * cover registering the notification token, the flags on screen secrets, and calendar refreshes.
 */
#include "PhoneEngineFixture.h"
#include "TolvoKit/MacLinkChannel.h"
#include "TolvoKit/PhoneTexts.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

class SyncEngineScreens : public PhoneEngineTest
{
protected:
    // A phone with two screens, both keyed and named, and a linked Mac.
    SyncEngine &startWithTwoScreens()
    {
        paired({"a", "b"}, {"a", "b"});
        store().saveScreenNames({{"a", "Garage"}, {"b", "Van"}});
        // The names mailbox is derived from this channel key, so a test can work out the expected
        // mailbox from the same 32 bytes.
        keychain().set(base64Encode(Bytes(32, 1)), "macChannel.mac-1");
        store().saveMacs({LinkedMac("mac-1", "Studio")});
        defaults->set(PhoneStore::lastCountKey, std::int64_t(2));
        // The count of joins and the share setting below belong to the owner. They get
        // recognizable values here so that expectClearedLocally can tell kept from reset.
        defaults->set(PhoneStore::carJoinsKey, std::int64_t(6));
        ShareSettings{.todayOnly = true}.save(*defaults);
        calendar.status = CalendarStore::Authorization::fullAccess;
        return start();
    }

    static std::string remaining(const std::string &ids)
    {
        // Despite its name, ids is the JSON text of whole screen objects, as screenJson makes
        // them. An empty string gives "screens":[], the reply that ends a pairing.
        return R"({"ok":true,"screens":[)" + ids + "]}";
    }

    static std::string screenJson(const std::string &id)
    {
        return R"({"id":")" + id + R"(","paired":"2025-12-01T10:00:00Z"})";
    }

    // Everything of the pairing is gone; what belongs to the owner stays.
    void expectClearedLocally(const SyncEngine &phone)
    {
        EXPECT_FALSE(phone.isPaired());
        EXPECT_TRUE(phone.screens().empty());
        EXPECT_TRUE(phone.macs().empty());
        EXPECT_TRUE(phone.screenNames().empty());
        EXPECT_FALSE(phone.endToEnd());
        EXPECT_EQ(phone.lastSync(), std::nullopt);
        EXPECT_EQ(phone.lastCount(), std::nullopt);
        // The whole keychain must be empty: the device token, the screen keys and the Mac's
        // channel key alike. One left over would outlive the pairing it belonged to.
        EXPECT_TRUE(secrets.items.empty());
        // The entries must be gone from the defaults, not merely empty, or the next start would
        // read back remains of the old pairing.
        for (std::string_view key : {PhoneStore::pairedScreensKey,
                                     PhoneStore::screenKeyIdsKey,
                                     PhoneStore::screenNamesKey,
                                     PhoneStore::linkedMacListKey,
                                     PhoneStore::lastSyncKey,
                                     PhoneStore::lastCountKey,
                                     PhoneStore::lastSendSealedKey}) {
            EXPECT_FALSE(defaults->has(key)) << key;
        }
        // From here on, what has to survive: the join count, in the engine as well as in the
        // defaults, the share setting and the mark of a first launch. lastError is left out
        // because callers expect different values for it.
        EXPECT_EQ(phone.carJoins(), 6);
        EXPECT_EQ(defaults->get<std::int64_t>(PhoneStore::carJoinsKey), 6);
        EXPECT_EQ(defaults->get<bool>("shareTodayOnly"), true);
        EXPECT_EQ(defaults->get<bool>(PhoneStore::hasLaunchedKey), true);
    }
};

TEST_F(SyncEngineScreens, RemovingWhileUnpairedCallsNobody)
{
    SyncEngine &phone = start();
    // Without a pairing there is nothing to remove, so the result is false, but that is not
    // reported as an error.
    EXPECT_FALSE(runTask(phone.removeScreen("a")));
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(phone.lastError(), std::nullopt);
}

TEST_F(SyncEngineScreens, RemovingTheLastScreenEndsThePairing)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    http.enqueue(ok(remaining("")));

    EXPECT_TRUE(runTask(phone.removeScreen("a")));
    // Run before the requests are counted, so that a sync or names note posted by the removal
    // would be seen. With the token gone, neither could be sent.
    time.runPosted();

    ASSERT_EQ(http.requests().size(), 1u) << "no sync and no names follow";
    EXPECT_EQ(bodyOf(http.requests()[0]), (Json{{"id", "a"}}));
    EXPECT_EQ(bearerOf(http.requests()[0]), "Bearer device-token");
    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(phone.screens().empty());
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(phone.removingScreen(), std::nullopt);
}

TEST_F(SyncEngineScreens, RemovingOneOfTwoKeepsTheOtherAndSyncs)
{
    SyncEngine &phone = startWithTwoScreens();
    // Done after start, so endToEnd has to be worked out anew from the keys of the remaining
    // screens and not carried over from when both were keyed.
    keychain().deleteItem("screenKey.b"); // the one that stays is not keyed
    http.enqueue(ok(remaining(screenJson("b"))));

    EXPECT_TRUE(runTask(phone.removeScreen("a")));

    ASSERT_EQ(phone.screens().size(), 1u);
    EXPECT_EQ(phone.screens()[0].id, "b");
    EXPECT_EQ(phone.screenNames(), (MacLink::Names{{"b", "Van"}}));
    EXPECT_EQ(store().screenNames(), (MacLink::Names{{"b", "Van"}}));
    EXPECT_EQ(store().savedScreens(), phone.screens());
    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
    EXPECT_FALSE(phone.endToEnd()) << "follows the key of the screen that stays";
    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.macs().size(), 1u);

    // One answer for the names note and one for the push. They are alike, so the test does not
    // depend on which request goes out first.
    http.enqueue(ok(R"({"ok":true})"));
    http.enqueue(ok(R"({"ok":true})"));
    time.runPosted();
    ASSERT_EQ(requestsTo("/api/link/say").size(), 1u) << "the Mac hears the names left";
    EXPECT_EQ(bodyOf(requestsTo("/api/link/say")[0])["id"],
              MacLink::Channel::namesMailbox(Bytes(32, 1)));
    ASSERT_EQ(requestsTo("/api/push").size(), 1u) << "a sync follows";
    EXPECT_TRUE(bodyOf(requestsTo("/api/push")[0]).contains("events")) << "plain, for b";
}

TEST_F(SyncEngineScreens, RemovingAScreenKeepsEndToEndWhenTheRestIsKeyed)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueue(ok(remaining(screenJson("b"))));
    EXPECT_TRUE(runTask(phone.removeScreen("a")));
    // The counterpart of the test above: "b" still has its key here, so losing "a" must not turn
    // later pushes plain.
    EXPECT_TRUE(phone.endToEnd());
}

TEST_F(SyncEngineScreens, ARefusedTokenCountsAsRemovedAndClearsEverything)
{
    SyncEngine &phone = startWithTwoScreens();
    // The service no longer knows the token, so the screen cannot still be connected through it
    // and the removal counts as done. The token stands for the whole device, which is why "b", the
    // names and the Mac go too.
    http.enqueue(HttpResponse{401, R"({"message":"who?"})"});

    EXPECT_TRUE(runTask(phone.removeScreen("a")));

    expectClearedLocally(phone);
    EXPECT_EQ(phone.removingScreen(), std::nullopt);
}

// Shared by two suites. The answer can be a response or a transport error. In the second suite it
// holds answers that would normally end the pairing but arrive too late to do so.
struct RemovalFailure
{
    std::string name;
    FakeHttpTransport::Answer answer;
};

class SyncEngineRemovalFailure : public SyncEngineScreens,
                                 public testing::WithParamInterface<RemovalFailure>
{};

TEST_P(SyncEngineRemovalFailure, ShowsTheRemovalTextAndChangesNothing)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueue(GetParam().answer);

    EXPECT_FALSE(runTask(phone.removeScreen("a")));

    // The removal has its own text whatever went wrong, so the service's message or the network
    // error is not what the owner reads.
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::screenStillConnected));
    EXPECT_EQ(phone.screens().size(), 2u);
    EXPECT_TRUE(keychain().get("screenKey.a").has_value());
    EXPECT_EQ(phone.screenNames().size(), 2u);
    EXPECT_EQ(phone.removingScreen(), std::nullopt);
    // Lets posted work run, to show that a failed removal leads to neither a sync nor a names
    // note.
    time.runPosted();
    EXPECT_EQ(http.requests().size(), 1u);
}

// The last case is a success without a screens list. The phone cannot tell from it what remains,
// so it counts as a failure; an empty list, by contrast, is a clear answer and ends the pairing.
INSTANTIATE_TEST_SUITE_P(
    Failures,
    SyncEngineRemovalFailure,
    testing::Values(RemovalFailure{"rateLimited", refused(429)},
                    RemovalFailure{"serverMessage", refused(500)},
                    RemovalFailure{"network", HttpError{HttpError::Kind::network, "down"}},
                    RemovalFailure{"replyWithoutScreens", ok(R"({"ok":true})")}),
    CaseName());

class SyncEngineRemovalAcrossPairings : public SyncEngineScreens,
                                        public testing::WithParamInterface<RemovalFailure>
{};

// A removal answered after a new pairing completed speaks of the older pairing: neither its
// refused token nor its empty list ends the newer one.
TEST_P(SyncEngineRemovalAcrossPairings, LeavesTheNewerPairingAlone)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueueDeferred();
    // Takes the deferred slot as soon as it is called and then waits, so the two answers queued
    // next go to the new pairing and its sync.
    auto removing = phone.removeScreen("a");
    http.enqueue(ok(R"({"ok":true,"pushToken":"new-token","screenId":"c","screens":[)"
                    + screenJson("c") + "]}"));
    http.enqueue(ok(R"({"ok":true})"));
    runTask(phone.pair("ABCD2345", Bytes(32, 0x5C)));
    ASSERT_EQ(keychain().get(PhoneStore::pushTokenAccount), "new-token");

    // The old removal resumes only now, when the token it was sent with is no longer the stored
    // one. It has to notice that before it acts on the answer, or it would wipe the pairing with
    // "c".
    http.release(GetParam().answer);

    EXPECT_FALSE(runTask(std::move(removing)));
    EXPECT_TRUE(phone.isPaired());
    // The pairing's reply listed only "c", which replaced both "a" and "b"; the late answer must
    // not change that list again.
    ASSERT_EQ(phone.screens().size(), 1u);
    EXPECT_EQ(phone.screens()[0].id, "c");
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "new-token");
    EXPECT_EQ(store().screenSecret("c"), Bytes(32, 0x5C));
    EXPECT_EQ(phone.macs().size(), 1u);
    EXPECT_EQ(phone.lastError(), std::nullopt);
    EXPECT_EQ(phone.removingScreen(), std::nullopt);
}

// Both answers end the pairing when they come in time, which makes them the ones that could do
// harm when they come late.
INSTANTIATE_TEST_SUITE_P(Answers,
                         SyncEngineRemovalAcrossPairings,
                         testing::Values(RemovalFailure{"refusedToken", HttpResponse{401, ""}},
                                         RemovalFailure{"noScreenLeft",
                                                        ok(R"({"ok":true,"screens":[]})")}),
                         CaseName());

// One operation started with a token that cannot be sent. The run function returns the task
// without waiting for it; the error defaults to none, so only sync has to name one.
struct UnsendableToken
{
    std::string name;
    std::function<QCoro::Task<bool>(SyncEngine &)> run;
    bool result;
    std::optional<std::string> error{};
};

class SyncEngineUnsendableToken : public SyncEngineScreens,
                                  public testing::WithParamInterface<UnsendableToken>
{};

// A stored token that could never be sent (an earlier version kept whatever the service said)
// is one the service would refuse: it takes the way of a refused token, so that the pairing can
// be undone.
TEST_P(SyncEngineUnsendableToken, CountsAsRefused)
{
    SyncEngine &phone = startWithTwoScreens();
    // Replaced after start, so the engine has to check the token it reads at the time of the call.
    // The line break would otherwise add a header of its own to the request.
    keychain().set("device token\r\nX-Injected: 1", PhoneStore::pushTokenAccount);

    EXPECT_EQ(runTask(GetParam().run(phone)), GetParam().result);

    EXPECT_TRUE(http.requests().empty());
    expectClearedLocally(phone);
    EXPECT_EQ(phone.lastError(), GetParam().error);
}

// Disconnecting and removing have reached their goal once the pairing is cleared, so they return
// true without an error. A sync has sent nothing, so it returns false and says why.
INSTANTIATE_TEST_SUITE_P(
    Operations,
    SyncEngineUnsendableToken,
    testing::Values(
        UnsendableToken{"disconnect", [](SyncEngine &phone) { return phone.disconnect(); }, true},
        UnsendableToken{"removeScreen",
                        [](SyncEngine &phone) { return phone.removeScreen("a"); },
                        true},
        UnsendableToken{"sync",
                        [](SyncEngine &phone) { return phone.sync(false); },
                        false,
                        std::string(phoneTexts::unauthorized)}),
    CaseName());

TEST_F(SyncEngineScreens, ASecondRemovalWaitsForTheFirst)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueueDeferred();
    auto first = phone.removeScreen("a");
    EXPECT_EQ(phone.removingScreen(), "a");

    // The second call is turned down at once and not queued: it returns false while the first is
    // still open, and no request for "b" is sent.
    EXPECT_FALSE(runTask(phone.removeScreen("b")));
    EXPECT_EQ(http.requests().size(), 1u);

    http.release(ok(remaining(screenJson("b"))));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(phone.removingScreen(), std::nullopt);
}

TEST_F(SyncEngineScreens, DisconnectDeletesTheDeviceThenClears)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueue(ok(R"({"ok":true})"));

    EXPECT_TRUE(runTask(phone.disconnect()));

    ASSERT_EQ(requestsTo("/api/device/delete").size(), 1u);
    EXPECT_EQ(bearerOf(requestsTo("/api/device/delete")[0]), "Bearer device-token");
    expectClearedLocally(phone);
    EXPECT_FALSE(phone.isDisconnecting());
}

// As with removals, a second disconnect is refused while the first waits, and it must not clear
// anything on its own. Only the answer to the first decides.
TEST_F(SyncEngineScreens, DisconnectTwiceAtOnceRefusesTheSecond)
{
    SyncEngine &phone = startWithTwoScreens();
    http.enqueueDeferred();
    auto first = phone.disconnect();
    EXPECT_TRUE(phone.isDisconnecting());

    EXPECT_FALSE(runTask(phone.disconnect()));
    EXPECT_TRUE(phone.isPaired());

    http.release(HttpResponse{401, ""});
    EXPECT_TRUE(runTask(std::move(first))) << "a refused token: gone on the service already";
    expectClearedLocally(phone);
}

TEST_F(SyncEngineScreens, DisconnectWithoutATokenOnlyClears)
{
    SyncEngine &phone = startWithTwoScreens();
    // Without a token no request could be authorized, so there is nobody to tell. Clearing locally
    // is all that is left, and it counts as success.
    keychain().deleteItem(PhoneStore::pushTokenAccount);

    EXPECT_TRUE(runTask(phone.disconnect()));

    EXPECT_TRUE(http.requests().empty());
    expectClearedLocally(phone);
}

TEST_F(SyncEngineScreens, DisconnectThatFailsKeepsEverything)
{
    SyncEngine &phone = startWithTwoScreens();
    // After a 503 the service may still hold the meetings, so the pairing is kept. The token is
    // needed to try again, and isDisconnecting has to be false for a new attempt to be let
    // through.
    http.enqueue(refused(503));

    EXPECT_FALSE(runTask(phone.disconnect()));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::meetingsNotErased));
    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.screens().size(), 2u);
    EXPECT_EQ(phone.macs().size(), 1u);
    EXPECT_FALSE(phone.isDisconnecting());
}

TEST_F(SyncEngineScreens, ClearingKeepsWhatIsPendingAndTheLastError)
{
    SyncEngine &phone = startWithTwoScreens();
    phone.setPendingCode("ABCD2345");
    phone.setMacLinkNumber("123 456");
    // This failed disconnect is there to leave an error behind while the pairing stays. The 401
    // that follows then clears the pairing, and the older error must still be readable afterwards.
    http.enqueue(refused(500));
    runTask(phone.disconnect());
    http.enqueue(HttpResponse{401, ""});

    EXPECT_TRUE(runTask(phone.removeScreen("a")));

    expectClearedLocally(phone);
    EXPECT_EQ(phone.pendingCode(), "ABCD2345");
    EXPECT_EQ(phone.macLinkNumber(), "123 456");
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::meetingsNotErased));
}

TEST_F(SyncEngineScreens, NotificationTokenRegisteredOnlyWhenNew)
{
    SyncEngine &phone = startWithTwoScreens();
    defaults->set(PhoneStore::apnsTokenKey, std::string("apns-1"));
    // A precondition of the next step: an unchanged token is skipped only on a phone that has
    // synced before. The test below takes the last sync away and gets a request for the same
    // token.
    ASSERT_TRUE(phone.lastSync());
    phone.setApnsEnv("sandbox");

    runTask(phone.setAPNsToken("apns-1"));
    EXPECT_TRUE(http.requests().empty());

    http.enqueue(refused(500));
    runTask(phone.setAPNsToken("apns-2"));
    ASSERT_EQ(requestsTo("/api/device/apns").size(), 1u);
    EXPECT_EQ(bodyOf(requestsTo("/api/device/apns")[0]),
              (Json{{"apnsToken", "apns-2"}, {"apnsEnv", "sandbox"}}));
    // The new token is kept although the service answered 500, so the next pairing sends it along.
    EXPECT_EQ(defaults->get<std::string>(PhoneStore::apnsTokenKey), "apns-2");
    EXPECT_EQ(phone.lastError(), std::nullopt) << "a failed registration says nothing";
}

TEST_F(SyncEngineScreens, AnUnchangedTokenIsRegisteredAgainUntilTheFirstSync)
{
    paired({"a"}, {});
    // Removes the sync time that paired() leaves behind. Until a first sync has succeeded, having
    // the token stored does not prove that the service has it.
    defaults->remove(PhoneStore::lastSyncKey);
    defaults->set(PhoneStore::apnsTokenKey, std::string("apns-1"));
    SyncEngine &phone = start();
    http.enqueue(ok(R"({"ok":true})"));

    runTask(phone.setAPNsToken("apns-1"));

    EXPECT_EQ(requestsTo("/api/device/apns").size(), 1u);
}

TEST_F(SyncEngineScreens, ANotificationTokenWithoutAPairingWaitsForIt)
{
    SyncEngine &phone = start();
    // There is no device token to register it with, so it is only stored; the pairing request
    // later carries it as apnsToken.
    runTask(phone.setAPNsToken("apns-1"));
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(defaults->get<std::string>(PhoneStore::apnsTokenKey), "apns-1");
}

TEST_F(SyncEngineScreens, NoScreensHaveNeitherSecretsNorScreensWithout)
{
    SyncEngine &phone = start();
    // The two flags are not opposites: with no screens both are false, and with one keyed screen
    // and one without a key, as in the next test, both are true.
    EXPECT_FALSE(phone.hasScreenWithoutSecret());
    EXPECT_FALSE(phone.hasScreenSecrets());
}

TEST_F(SyncEngineScreens, SecretFlagsFollowTheReadableKeys)
{
    paired({"a", "b"}, {"a"});
    // An entry exists for "b" but does not decode, so it counts as a screen without a secret.
    keychain().set("not base64!", "screenKey.b");
    SyncEngine &phone = start();

    EXPECT_TRUE(phone.hasScreenWithoutSecret());
    EXPECT_TRUE(phone.hasScreenSecrets());

    // Deleted behind the engine's back: the flag is read from the keychain on each call, not
    // remembered from start.
    keychain().deleteItem("screenKey.a");
    EXPECT_FALSE(phone.hasScreenSecrets());
}

TEST_F(SyncEngineScreens, RefreshesReadTheCalendarWithoutAsking)
{
    SyncEngine &phone = start();
    calendar.status = CalendarStore::Authorization::fullAccess;
    CalendarEvent soon;
    soon.title = "Standup";
    soon.start = time.wallNow() + 1h;
    soon.end = soon.start + 15min;
    soon.url = "https://zoom.us/j/1";
    // A copy of the first event, link included, so that only the time sets them apart: it starts 1
    // + 20 = 21 hours from now, outside the 12 hour window, while the first starts in one hour.
    CalendarEvent tomorrow = soon;
    tomorrow.start += 20h;
    tomorrow.end += 20h;
    calendar.calendar = {tomorrow, soon};

    phone.refreshCalendarAccess();
    phone.refreshJoinable();

    EXPECT_EQ(phone.calendarAccess(), CalendarAccess::granted);
    ASSERT_EQ(phone.joinable().size(), 1u) << "only what starts within 12 hours";
    EXPECT_EQ(phone.joinable()[0].title, "Standup");

    calendar.status = CalendarStore::Authorization::denied;
    // Called without refreshCalendarAccess first, so the refresh has to look at the current
    // permission itself and empty the list, not keep showing meetings it may no longer read.
    phone.refreshJoinable();
    EXPECT_TRUE(phone.joinable().empty());
    EXPECT_EQ(calendar.prompts, 0);
    EXPECT_TRUE(http.requests().empty());
}

} // namespace
