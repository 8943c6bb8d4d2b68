/*
 * Runs SyncEngine::sync against a fake calendar, keychain, clock and HTTP client, and checks the
 * pushed body and what the reply changes in memory and in the store. A typical test stores a
 * pairing, adds meetings, starts the engine, queues a reply and runs the task to its end. A reply
 * has to be queued before the push that takes it. With enqueueDeferred() the push stays open until
 * release(), which leaves room to change the token, the screens or the engine in between.
 * Follow-up syncs are posted and run only in time.runPosted().
 */
#include "PhoneEngineFixture.h"
#include "TolvoKit/PhoneTexts.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Hash.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;
using Property = SyncEngine::Property;
using Authorization = CalendarStore::Authorization;

class SyncEngineSync : public PhoneEngineTest
{
protected:
    // `count` video meetings over the next hours.
    void meetings(int count)
    {
        // Grants full access as a side effect, so a test that needs another status has to set it
        // after this call. Meeting i starts i + 1 hours from now and lasts 30 minutes: the first
        // runs from 60 to 90 minutes ahead, the second from 120 to 150, so none overlap.
        calendar.status = Authorization::fullAccess;
        calendar.calendar.clear();
        for (int i = 0; i < count; ++i) {
            CalendarEvent event;
            event.title = "Call " + std::to_string(i);
            event.start = time.wallNow() + std::chrono::hours(i + 1);
            event.end = event.start + 30min;
            event.url = "https://zoom.us/j/" + std::to_string(i);
            calendar.calendar.push_back(event);
        }
    }

    // Needs at least one push to have been made, as it takes the last element without a check.
    Json lastPush() const { return bodyOf(requestsTo("/api/push").back()); }

    // What a car screen reads of a sealed push with its secret.
    static Json openedBy(const Json &push, const std::string &id)
    {
        // Opening takes two steps. The screen's secret yields a wrapping key through HKDF without
        // a salt; that key opens the screen's own entry in "keys", which holds the content key,
        // and the content key opens the shared agenda. The info text and both pieces of additional
        // data must match those used for sealing, or the opening fails.
        const Bytes wrappingKey = crypto::hkdfSha256(secretOf(id),
                                                     {},
                                                     asBytes(EndToEnd::screenKeyInfo),
                                                     crypto::aesGcm::keySize);
        const Bytes contentKey =
            crypto::aesGcm::open(wrappingKey,
                                 *base64Decode(push["keys"][id].get<std::string>()),
                                 asBytes(EndToEnd::keyAAD));
        return *parseJson(
            toText(crypto::aesGcm::open(contentKey,
                                        *base64Decode(push["sealed"].get<std::string>()),
                                        asBytes(EndToEnd::agendaAAD))));
    }

    // The smallest accepted reply. It names no count, joins or screens, so a sync answered with it
    // has to manage without them.
    static constexpr std::string_view plainOk = R"({"ok":true})";
};

TEST_F(SyncEngineSync, WithoutATokenNothingHappens)
{
    SyncEngine &phone = start();
    meetings(1);

    EXPECT_FALSE(runTask(phone.sync(true)));

    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(told.empty()) << "not even isSyncing";
    EXPECT_EQ(calendar.prompts, 0);
}

TEST_F(SyncEngineSync, PushesThePlainAgendaAndAppliesTheReply)
{
    paired({"a"}, {});
    meetings(2);
    SyncEngine &phone = start();
    // Moves the clock on after the pairing was stored, so the expected sync time is that of this
    // push and not the stored one.
    time.advance(10s);
    http.enqueue(ok(
        R"({"ok":true,"withLink":2,"carJoins":1,"screens":[{"id":"a","paired":"2025-12-01T10:00:00Z","lastOpened":"2026-01-01T00:00:00Z"}]})"));

    EXPECT_TRUE(runTask(phone.sync(false)));

    ASSERT_EQ(requestsTo("/api/push").size(), 1u);
    EXPECT_EQ(bearerOf(requestsTo("/api/push")[0]), "Bearer device-token");
    const Json body = lastPush();
    ASSERT_EQ(body["events"].size(), 2u);
    EXPECT_EQ(body["events"][0]["title"], "Call 0");
    EXPECT_FALSE(body.contains("tipDone"));
    EXPECT_EQ(phone.lastSync(), time.wallNow());
    EXPECT_EQ(phone.lastCount(), 2);
    EXPECT_EQ(phone.carJoins(), 1);
    // The list in the reply replaces the known screens, in memory and in the store alike.
    EXPECT_EQ(phone.screens()[0].lastOpened, "2026-01-01T00:00:00Z");
    EXPECT_EQ(store().savedScreens(), phone.screens());
    EXPECT_FALSE(phone.lastSendSealed());
    EXPECT_EQ(phone.joinable().size(), 2u);
    EXPECT_EQ(defaults->get<SystemTime>(PhoneStore::lastSyncKey), time.wallNow());
    EXPECT_EQ(defaults->get<std::int64_t>(PhoneStore::lastCountKey), 2);
    EXPECT_EQ(defaults->get<bool>(PhoneStore::lastSendSealedKey), false);
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, OneScreenWithoutAKeyMakesThePushPlain)
{
    // Screen b has no key and could not open a sealed agenda. Sealing is therefore all or nothing:
    // one missing key makes the whole push plain, for screen a too.
    paired({"a", "b"}, {"a"});
    meetings(1);
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));

    EXPECT_EQ(lastPush()["events"][0]["url"], "https://zoom.us/j/0");
    EXPECT_FALSE(lastPush().contains("sealed"));
    EXPECT_FALSE(phone.lastSendSealed());
    EXPECT_FALSE(phone.endToEnd());
}

TEST_F(SyncEngineSync, EveryScreenKeyedSealsForEachOfThem)
{
    paired({"a", "b"}, {"a", "b"});
    meetings(2);
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));

    const Json body = lastPush();
    EXPECT_EQ(body["v"], 2);
    EXPECT_FALSE(body.contains("events"));
    // There is one sealed agenda but two wrapped copies of its content key, one for each screen.
    // Both screens must reach the same two events through their own secrets.
    EXPECT_EQ(body["keys"].size(), 2u);
    for (const std::string id : {"a", "b"}) {
        const Json agenda = openedBy(body, id);
        ASSERT_EQ(agenda["events"].size(), 2u) << id;
        EXPECT_EQ(agenda["events"][1]["title"], "Call 1");
        EXPECT_EQ(agenda["sentAt"], AgendaEvent::formatDate(time.wallNow()));
    }
    EXPECT_TRUE(phone.lastSendSealed());
    EXPECT_TRUE(phone.endToEnd());
    EXPECT_EQ(defaults->get<bool>(PhoneStore::lastSendSealedKey), true);
}

TEST_F(SyncEngineSync, AKeyThatIsNotBase64MakesThePushPlain)
{
    paired({"a"}, {});
    // The item exists but cannot be decoded, so the sync treats it as a missing key. It also
    // corrects endToEnd, which was true after the start, to false.
    keychain().set("not base64!", "screenKey.a");
    meetings(1);
    SyncEngine &phone = start();
    ASSERT_TRUE(phone.endToEnd()) << "at start only the item's presence counts";
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));

    EXPECT_TRUE(lastPush().contains("events"));
    EXPECT_FALSE(phone.endToEnd());
}

TEST_F(SyncEngineSync, ASecretOfTheWrongLengthIsNotSentAtAll)
{
    paired({"a"}, {});
    // These 16 bytes decode well, so the sync chooses sealing and then fails at it. Unlike
    // undecodable text, this must not fall back to a plain push, and no reply is queued because no
    // request may go out.
    keychain().set(base64Encode(Bytes(16, 3)), "screenKey.a");
    meetings(1);
    SyncEngine &phone = start();

    EXPECT_FALSE(runTask(phone.sync(false)));

    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::couldNotEncrypt));
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, APairedPhoneWithoutScreensPushesPlainly)
{
    // A rule that every screen needs a key would hold trivially for no screens. This case has to
    // be plain all the same, as there is nobody to seal for.
    paired({}, {});
    meetings(1);
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));
    EXPECT_EQ(lastPush()["events"].size(), 1u);
}

// One combination of the stored tip flag and the form of the push, with the "tipDone" value
// expected in the body.
struct TipCase
{
    std::string name;
    std::optional<bool> tipPromptDone;
    bool sealed;
    std::optional<bool> sent; // none: no "tipDone" key
};

// Takes the helpers of the sync tests and adds the parameter, so the plain and the sealed form go
// through the same test body.
class SyncEngineTip : public SyncEngineSync, public testing::WithParamInterface<TipCase>
{};

TEST_P(SyncEngineTip, TheTipFlagGoesOnlyWhenTrue)
{
    // Whether the only screen has a key decides between the sealed and the plain form.
    paired({"a"}, GetParam().sealed ? std::vector<std::string>{"a"} : std::vector<std::string>{});
    if (GetParam().tipPromptDone) {
        defaults->set(PhoneStore::tipPromptDoneKey, *GetParam().tipPromptDone);
    }
    meetings(1);
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    ASSERT_TRUE(runTask(phone.sync(false)));

    // The flag is looked for in the outer body in both forms, so a sealed push carries it in the
    // open beside the sealed agenda. A stored false and a missing flag look the same to the
    // server: neither sends the key.
    const Json body = lastPush();
    EXPECT_EQ(body.contains("sealed"), GetParam().sealed);
    if (GetParam().sent) {
        EXPECT_EQ(body["tipDone"], *GetParam().sent);
    } else {
        EXPECT_FALSE(body.contains("tipDone"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies,
    SyncEngineTip,
    testing::Values(TipCase{"plainDone", true, false, true},
                    TipCase{"plainNotDone", false, false, std::nullopt},
                    TipCase{"plainMissing", std::nullopt, false, std::nullopt},
                    TipCase{"sealedDone", true, true, true},
                    TipCase{"sealedNotDone", false, true, std::nullopt},
                    TipCase{"sealedMissing", std::nullopt, true, std::nullopt}),
    CaseName());

TEST_F(SyncEngineSync, WithoutWithLinkTheCountIsWhatWasPushed)
{
    paired({"a"}, {});
    meetings(4);
    SyncEngine &phone = start();
    // The reply has no "withLink", so the count falls back to the number of events in the push,
    // here 4.
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.lastCount(), 4);
}

TEST_F(SyncEngineSync, WhatIsSharedShapesThePush)
{
    paired({"a"}, {});
    meetings(1);
    // Saved before the start because the engine loads these settings then. Hiding applies to the
    // pushed copy of the events, while joinable() keeps the real titles.
    ShareSettings{.hideTitles = true}.save(*defaults);
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));

    EXPECT_EQ(lastPush()["events"][0]["title"], "Meeting");
    EXPECT_EQ(phone.joinable()[0].title, "Call 0") << "the phone itself still shows the title";
}

TEST_F(SyncEngineSync, CarJoinsOnlyRises)
{
    paired({"a"}, {});
    defaults->set(PhoneStore::carJoinsKey, std::int64_t(7));
    meetings(1);
    SyncEngine &phone = start();

    // The larger of the known and the reported number is kept: 3 against 7 leaves 7, and 9 against
    // 7 below gives 9. The stored value follows the same rule.
    http.enqueue(ok(R"({"ok":true,"carJoins":3})"));
    EXPECT_TRUE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.carJoins(), 7);
    EXPECT_EQ(defaults->get<std::int64_t>(PhoneStore::carJoinsKey), 7);

    http.enqueue(ok(R"({"ok":true,"carJoins":9})"));
    EXPECT_TRUE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.carJoins(), 9);
    EXPECT_EQ(defaults->get<std::int64_t>(PhoneStore::carJoinsKey), 9);
}

TEST_F(SyncEngineSync, CallsDuringASyncQueueExactlyOneMore)
{
    paired({"a"}, {});
    meetings(1);
    SyncEngine &phone = start();
    // Holds the first push open, so the following calls arrive while the engine is syncing.
    http.enqueueDeferred();
    auto running = phone.sync(false);
    ASSERT_TRUE(phone.isSyncing());

    // Each call returns false at once and only notes that another sync is wanted. Three calls
    // leave one note, not three.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(runTask(phone.sync(true)));
    }
    time.runPosted();
    EXPECT_EQ(requestsTo("/api/push").size(), 1u) << "nothing starts while one runs";

    // Meant for the follow-up sync. The release below answers only the push that is already open.
    http.enqueue(ok(std::string(plainOk)));
    http.release(ok(std::string(plainOk)));
    EXPECT_TRUE(runTask(std::move(running)));
    EXPECT_EQ(requestsTo("/api/push").size(), 1u) << "the next one waits for its own task";
    time.runPosted();
    EXPECT_EQ(requestsTo("/api/push").size(), 2u);
    // A second round shows that the note was cleared when the follow-up started; otherwise the
    // syncs would go on without end.
    time.runPosted();
    EXPECT_EQ(requestsTo("/api/push").size(), 2u);
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, TheQueuedSyncNeverPrompts)
{
    paired({"a"}, {});
    meetings(1);
    SyncEngine &phone = start();
    http.enqueueDeferred();
    auto running = phone.sync(false);
    // This call would be allowed to ask, but the permission does not pass on to the sync it
    // queues.
    EXPECT_FALSE(runTask(phone.sync(true)));
    // Changed only now, when the open push has already read its events. The queued sync is the
    // first to meet the undecided access, and it stops there without a second push.
    calendar.status = Authorization::notDetermined;

    http.release(ok(std::string(plainOk)));
    runTask(std::move(running));
    time.runPosted();

    EXPECT_EQ(calendar.prompts, 0);
    EXPECT_EQ(phone.calendarAccess(), CalendarAccess::unknown) << "the queued sync ran";
    EXPECT_EQ(requestsTo("/api/push").size(), 1u);
}

TEST_F(SyncEngineSync, AnInteractiveSyncAsksOnceAndPushesWhenAllowed)
{
    paired({"a"}, {});
    meetings(1);
    // Has to come after meetings(), which grants full access.
    calendar.status = Authorization::notDetermined;
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(true)));

    EXPECT_EQ(calendar.prompts, 1);
    EXPECT_EQ(phone.calendarAccess(), CalendarAccess::granted);
}

TEST_F(SyncEngineSync, UnknownAccessWithoutAskingPushesNothing)
{
    paired({"a"}, {});
    meetings(1);
    calendar.status = Authorization::notDetermined;
    // A stored count above 0 would lead to an empty push if access were denied. Undecided access
    // must not count as denied, so the agenda on the server stays as it is.
    defaults->set(PhoneStore::lastCountKey, std::int64_t(5));
    SyncEngine &phone = start();

    EXPECT_FALSE(runTask(phone.sync(false)));

    EXPECT_EQ(calendar.prompts, 0);
    EXPECT_TRUE(http.requests().empty());
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, ADeniedCalendarClearsTheAgendaOnceThenPushesNothing)
{
    paired({"a"}, {});
    meetings(2);
    calendar.status = Authorization::denied;
    // A count of 5 means the server still holds events. The first sync pushes an empty list and
    // sets the count to 0, and with 0 the second one finds nothing left to clear.
    defaults->set(PhoneStore::lastCountKey, std::int64_t(5));
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_FALSE(runTask(phone.sync(true))) << "false although the empty agenda was pushed";

    ASSERT_EQ(requestsTo("/api/push").size(), 1u);
    EXPECT_EQ(lastPush()["events"], Json::array());
    EXPECT_EQ(phone.lastCount(), 0);
    EXPECT_TRUE(phone.lastSync().has_value());
    EXPECT_EQ(defaults->get<std::int64_t>(PhoneStore::lastCountKey), 0);
    // Even the interactive sync did not ask, because the decision had already been made.
    EXPECT_EQ(calendar.prompts, 0);

    EXPECT_FALSE(runTask(phone.sync(false)));
    EXPECT_EQ(requestsTo("/api/push").size(), 1u);
}

TEST_F(SyncEngineSync, ADeniedCalendarWithNothingPushedBeforeStaysQuiet)
{
    paired({"a"}, {});
    // Restricted access is handled like denied access. No count is stored, so there is no agenda
    // to clear and no push.
    calendar.status = Authorization::restricted;
    SyncEngine &phone = start();

    EXPECT_FALSE(runTask(phone.sync(false)));

    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(phone.calendarAccess(), CalendarAccess::denied);
}

TEST_F(SyncEngineSync, AScreenListFromBeforeARemovalIsIgnored)
{
    paired({"a", "b"}, {});
    meetings(1);
    SyncEngine &phone = start();
    // The first reply is held back for the push, and the next one queued answers the removal. The
    // push was thus sent while screen a still existed, and its reply arrives after a has gone.
    http.enqueueDeferred();
    auto running = phone.sync(false);
    http.enqueue(ok(R"({"ok":true,"screens":[{"id":"b","paired":"2025-12-01T10:00:00Z"}]})"));
    ASSERT_TRUE(runTask(phone.removeScreen("a")));

    // This list still names screen a. Applying it would bring the removed screen back, so the list
    // is skipped while "withLink" is applied.
    http.release(ok(
        R"({"ok":true,"withLink":1,"screens":[{"id":"a","paired":"2025-12-01T10:00:00Z"},{"id":"b","paired":"2025-12-01T10:00:00Z"}]})"));

    EXPECT_TRUE(runTask(std::move(running)));
    ASSERT_EQ(phone.screens().size(), 1u);
    EXPECT_EQ(phone.screens()[0].id, "b");
    EXPECT_EQ(store().savedScreens()->size(), 1u);
    EXPECT_EQ(phone.lastCount(), 1) << "the rest of the reply still counts";
}

TEST_F(SyncEngineSync, AReplyForAReplacedTokenChangesNothing)
{
    paired({"a"}, {});
    meetings(1);
    const SystemTime before = *defaults->get<SystemTime>(PhoneStore::lastSyncKey);
    SyncEngine &phone = start();
    http.enqueueDeferred();
    auto running = phone.sync(false);
    // The token changes while the push is open. The engine has to compare the token it sent with
    // the stored one before it applies anything from the reply.
    keychain().set("another-token", PhoneStore::pushTokenAccount);

    // Every field here would show if it were applied: the count would become 1, the joins 4, and
    // the empty list would remove the screen.
    http.release(ok(R"({"ok":true,"withLink":1,"carJoins":4,"screens":[]})"));

    EXPECT_FALSE(runTask(std::move(running)));
    EXPECT_EQ(phone.lastSync(), before);
    EXPECT_EQ(phone.lastCount(), std::nullopt);
    EXPECT_EQ(phone.carJoins(), 0);
    EXPECT_EQ(phone.screens().size(), 1u);
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, ARefusalOfAReplacedTokenLeavesTheNewPairing)
{
    paired({"a"}, {"a"});
    meetings(1);
    SyncEngine &phone = start();
    http.enqueueDeferred();
    auto running = phone.sync(false);
    keychain().set("another-token", PhoneStore::pushTokenAccount);

    // A 401 normally ends the pairing and deletes its keychain items. This one concerns the old
    // token only, so acting on it would destroy the new pairing and its screen secret.
    http.release(refused(401));

    EXPECT_FALSE(runTask(std::move(running)));
    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "another-token");
    EXPECT_EQ(store().screenSecret("a"), secretOf("a"));
    EXPECT_EQ(phone.lastError(), std::nullopt);
}

TEST_F(SyncEngineSync, AnEngineGoneDuringThePushLeavesTheReplyUnread)
{
    paired({"a"}, {});
    meetings(1);
    http.enqueueDeferred();
    // The task outlives the engine it came from. After the push it has to find out that the engine
    // is gone before it touches any state.
    auto running = start().sync(false);
    engine.reset();

    // A refusal is used because acting on it would leave a trace: the token would be deleted from
    // the keychain.
    http.release(refused(401));

    EXPECT_FALSE(runTask(std::move(running)));
    EXPECT_TRUE(keychain().get(PhoneStore::pushTokenAccount).has_value());
}

TEST_F(SyncEngineSync, ARefusedTokenEndsThePairing)
{
    paired({"a"}, {"a"});
    meetings(1);
    SyncEngine &phone = start();
    // The body is empty, so the status alone has to end the pairing.
    http.enqueue(HttpResponse{401, ""});

    EXPECT_FALSE(runTask(phone.sync(false)));

    EXPECT_FALSE(phone.isPaired());
    EXPECT_TRUE(phone.screens().empty());
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_FALSE(defaults->has(PhoneStore::pairedScreensKey));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::unauthorized));
    EXPECT_FALSE(phone.isSyncing());
}

TEST_F(SyncEngineSync, OnlyASuccessfulPushClearsTheLastError)
{
    paired({"a"}, {});
    meetings(1);
    SyncEngine &phone = start();
    http.enqueue(refused(429));
    EXPECT_FALSE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::rateLimited));

    // The failed push stored no count, so with access denied this sync makes no request. Without a
    // successful push the earlier error has to stay.
    calendar.status = Authorization::denied;
    EXPECT_FALSE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::rateLimited));

    calendar.status = Authorization::fullAccess;
    http.enqueue(ok(std::string(plainOk)));
    EXPECT_TRUE(runTask(phone.sync(false)));
    EXPECT_EQ(phone.lastError(), std::nullopt);
}

TEST_F(SyncEngineSync, ASyncReadsTheSavedScreensWhenItHasNone)
{
    SyncEngine &phone = start();
    // The pairing is stored after the start, so the engine does not know it yet. The sync has to
    // load the screens along with the token; the sealed body shows that it found the screen's key
    // too.
    paired({"a"}, {"a"});
    meetings(1);
    ASSERT_FALSE(phone.isPaired());
    http.enqueue(ok(std::string(plainOk)));

    EXPECT_TRUE(runTask(phone.sync(false)));

    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(phone.screens().size(), 1u);
    EXPECT_TRUE(lastPush().contains("sealed"));
}

TEST_F(SyncEngineSync, AChangeOfWhatIsSharedIsSavedAndSynced)
{
    paired({"a"}, {});
    meetings(1);
    SyncEngine &phone = start();

    // Setting equal settings posts no sync, which is why no reply is queued for this part.
    phone.setShare(phone.share());
    time.runPosted();
    EXPECT_TRUE(http.requests().empty());

    http.enqueue(ok(std::string(plainOk)));
    // The new settings are saved within the call, before the posted sync runs, so that sync
    // already pushes the hidden title.
    phone.setShare({.hideTitles = true});
    EXPECT_EQ(defaults->get<bool>("shareHideTitles"), true);
    EXPECT_TRUE(http.requests().empty()) << "the sync runs as a task of its own";
    time.runPosted();
    ASSERT_EQ(requestsTo("/api/push").size(), 1u);
    EXPECT_EQ(lastPush()["events"][0]["title"], "Meeting");
    // The changed settings are announced before anything the sync itself changes.
    EXPECT_EQ(told.front(), Property::share);
}

} // namespace
