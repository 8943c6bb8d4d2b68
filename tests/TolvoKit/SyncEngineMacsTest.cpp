/*
 * Drives the phone's engine through linking, naming, removing, starting and hearing from Macs,
 * with a fake service and a virtual clock. Linking hands a sealed package with a new channel key
 * to the Mac showing its code; later notes are sealed with that key and go to mailboxes derived
 * from it. Tests store earlier Macs first and then start the engine, which reads them at launch.
 * Answers are queued before the request that takes them, and time moves only when a test advances
 * it.
 */
#include "PhoneEngineFixture.h"
#include "TolvoKit/MacLinkChannel.h"
#include "TolvoKit/PhoneTexts.h"
#include "platform/crypto/X25519.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using MacLink::Channel::Note;
using testCases::PrintTo;

class SyncEngineMacs : public PhoneEngineTest
{
protected:
    // A Mac showing its link code: its one-time key and what the phone reads of the code.
    struct MacShowingCode
    {
        // The test keeps the private half, so it can play the Mac and open what the phone sealed
        // for the public key in the request.
        crypto::X25519PrivateKey key = crypto::X25519PrivateKey::generate();
        MacLink::Request request;
    };

    static MacShowingCode macShowingCode(std::optional<std::string> name)
    {
        MacShowingCode mac;
        mac.request = {.id = MacLink::newID(), .macKey = mac.key.publicKey(), .name = name};
        return mac;
    }

    // A Mac linked in an earlier launch, with a channel key of its own.
    Bytes linkedMac(std::uint8_t seed, const std::string &name)
    {
        const Bytes channel(32, seed);
        // The id is derived from the channel key, so the same seed gives the same Mac and two Macs
        // in one test need different seeds.
        const std::string id = MacLink::Channel::mailbox(channel);
        keychain().set(base64Encode(channel), "macChannel." + id);
        // value() throws on nullopt, so the first call relies on a store without Macs reading as
        // an empty list.
        std::vector<LinkedMac> macs = store().loadMacs().value();
        macs.emplace_back(id, name);
        store().saveMacs(macs);
        // Without this mark the engine would take the start for the first launch of an
        // installation and wipe the keychain, the key just stored included.
        defaults->set(PhoneStore::hasLaunchedKey, true);
        return channel;
    }

    // The note of one request to the service, opened with the channel key.
    std::optional<Note> noteOf(const HttpRequest &request, const Bytes &channel) const
    {
        return MacLink::Channel::open(bodyOf(request)["sealed"].get<std::string>(),
                                      channel,
                                      time.wallNow(),
                                      90);
    }

    // The service's answer to a hear: the sealed note, or an empty mailbox.
    static HttpResponse heard(const std::optional<std::string> &sealed)
    {
        // Passing nullopt stands for a mailbox without a note, which the service answers with
        // success and the status "empty", not with an error.
        if (!sealed) {
            return ok(R"({"status":"empty"})");
        }
        return ok(writeCompact(Json{{"status", "ready"}, {"sealed", *sealed}}));
    }

    static constexpr std::string_view accepted = R"({"ok":true})";
};

TEST_F(SyncEngineMacs, ConfirmingHandsTheScannedScreensToTheMac)
{
    // Both screens are paired but only "a" has a secret. Both also get a name, so the absence of
    // "typed" from the package comes from its missing secret.
    paired({"a", "typed"}, {"a"});
    store().saveScreenNames({{"a", "Garage"}, {"typed", "Van"}});
    SyncEngine &phone = start();
    MacShowingCode mac = macShowingCode("Studio");
    phone.setPendingMacLink(mac.request);
    http.enqueue(ok(std::string(accepted)));

    runTask(phone.confirmMacLink(mac.request));

    ASSERT_EQ(requestsTo("/api/link/put").size(), 1u);
    const Json put = bodyOf(requestsTo("/api/link/put")[0]);
    EXPECT_EQ(put["id"], mac.request.id);
    // Opening takes the phone's one-time key from the body, the request's id and the Mac's private
    // key. The package holds the channel key too, so both sides can work out the same mailbox id
    // without sending it separately.
    const MacLink::Opened opened = MacLink::open(put["eph"].get<std::string>(),
                                                 put["sealed"].get<std::string>(),
                                                 mac.request.id,
                                                 mac.key);
    EXPECT_EQ(opened.screens, (MacLink::Secrets{{"a", secretOf("a")}}));
    EXPECT_EQ(opened.names, (MacLink::Names{{"a", "Garage"}}));
    // Phone and Mac arrive at the same number, so the two can be compared.
    EXPECT_EQ(phone.macLinkNumber(), opened.checkNumber);
    EXPECT_EQ(phone.pendingMacLink(), std::nullopt);
    EXPECT_EQ(phone.lastError(), std::nullopt);

    const std::string id = MacLink::Channel::mailbox(opened.channel);
    ASSERT_EQ(phone.macs().size(), 1u);
    EXPECT_EQ(phone.macs()[0].id(), id);
    EXPECT_EQ(phone.macs()[0].name, "Studio");
    EXPECT_EQ(phone.macs()[0].linked, time.wallNow());
    EXPECT_EQ(keychain().get("macChannel." + id), base64Encode(opened.channel));
    EXPECT_EQ(store().loadMacs(), phone.macs());
}

TEST_F(SyncEngineMacs, ConfirmingWithOnlyTypedScreensLinksNothing)
{
    paired({"typed"}, {});
    SyncEngine &phone = start();
    const MacShowingCode mac = macShowingCode("Studio");
    phone.setPendingMacLink(mac.request);

    runTask(phone.confirmMacLink(mac.request));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::noScannedCarToLink));
    EXPECT_EQ(phone.pendingMacLink(), std::nullopt) << "cleared anyway";
    // The link is refused before anything is sent, since no paired screen has a secret to hand
    // over.
    EXPECT_TRUE(http.requests().empty());
    EXPECT_TRUE(phone.macs().empty());
}

TEST_F(SyncEngineMacs, AMacWithoutANameIsListedAsMacAndRelinkingListsLast)
{
    paired({"a"}, {"a"});
    const Bytes earlier = linkedMac(1, "Old");
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(accepted)));

    runTask(phone.confirmMacLink(macShowingCode(std::nullopt).request));

    ASSERT_EQ(phone.macs().size(), 2u);
    EXPECT_EQ(phone.macs()[0].id(), MacLink::Channel::mailbox(earlier));
    // A code without a name still needs an entry the owner can recognise, and "Computer" is what
    // the list shows.
    EXPECT_EQ(phone.macs()[1].name, "Computer");

    // The same channel again (its id is the channel's): one entry, at the end, renamed.
    const LinkedMac first(MacLink::Channel::mailbox(earlier), "Studio", time.wallNow());
    // withMacLast removes the entry with the same id before appending, so [earlier, new] becomes
    // [new, earlier renamed] and not a list of three.
    EXPECT_EQ(withMacLast(phone.macs(), first), (std::vector{phone.macs()[1], first}));
}

TEST_F(SyncEngineMacs, AFailedHandOverOrKeyIsNoLink)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    http.enqueue(refused(500));
    runTask(phone.confirmMacLink(macShowingCode("Studio").request));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkCodeUnreachable));
    EXPECT_TRUE(phone.macs().empty());

    MacLink::Request badKey = macShowingCode("Studio").request;
    badKey.macKey = Bytes(32, 0); // a low-order point: no key can be agreed with it
    runTask(phone.confirmMacLink(badKey));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkCodeUnreachable));
    // The one request is from the first attempt. Key agreement comes before the hand-over, so the
    // bad key stops the second attempt before it reaches the service.
    EXPECT_EQ(requestsTo("/api/link/put").size(), 1u) << "nothing handed over";
    EXPECT_EQ(phone.macLinkNumber(), std::nullopt);
}

TEST_F(SyncEngineMacs, AChannelThatCannotBeKeptShowsNoNumber)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    // The channel key is made during linking, so its account name cannot be known here and the
    // failure is set by prefix.
    secrets.failingAddPrefixes.insert(std::string(PhoneStore::macChannelPrefix));
    http.enqueue(ok(std::string(accepted)));

    runTask(phone.confirmMacLink(macShowingCode("Studio").request));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkCodeUnreachable));
    // A number on show would tell the owner that the link worked, while the phone has no key to
    // talk to that Mac with.
    EXPECT_EQ(phone.macLinkNumber(), std::nullopt);
    EXPECT_TRUE(phone.macs().empty());
    EXPECT_FALSE(defaults->has(PhoneStore::linkedMacListKey));
}

// A Mac whose entry the stored list could not hold is not linked: linking it must not make the
// list unreadable and so lose the Macs linked before.
TEST_F(SyncEngineMacs, AMacTheStoredListCouldNotHoldIsNotLinked)
{
    paired({"a"}, {"a"});
    linkedMac(1, "Old");
    SyncEngine &phone = start();
    const std::vector<LinkedMac> before = phone.macs();
    http.enqueue(ok(std::string(accepted)));
    // Counted after the launch, so it includes the pairing's items and the earlier Mac's key. The
    // same count afterwards means that the refused Mac's channel key was not left without a list
    // entry.
    const std::size_t channelsBefore = secrets.items.size();

    runTask(phone.confirmMacLink(
        macShowingCode(std::string(PhoneStore::maxStoredListBytes, 'x')).request));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkCodeUnreachable));
    EXPECT_EQ(phone.macLinkNumber(), std::nullopt);
    EXPECT_EQ(phone.macs(), before);
    EXPECT_EQ(store().loadMacs(), before) << "the Macs stored before still read";
    EXPECT_EQ(secrets.items.size(), channelsBefore) << "no key is left of the refused Mac";
}

TEST_F(SyncEngineMacs, NamesGoForTheCurrentScreensOnly)
{
    paired({"b", "a"}, {"a"});
    store().saveScreenNames({{"a", "Garage"}, {"b", "Van"}, {"gone", "Old car"}});
    const Bytes channel = linkedMac(1, "Studio");
    SyncEngine &phone = start();
    http.enqueue(ok(std::string(accepted)));

    // The name is the one "b" already has, and a names note goes out all the same.
    phone.rename("b", "Van");
    time.runPosted();

    ASSERT_EQ(requestsTo("/api/link/say").size(), 1u);
    const Json body = bodyOf(requestsTo("/api/link/say")[0]);
    // Names have a mailbox of their own, so they do not displace an unlink or start note. They are
    // also the notes that carry "keep", which those two leave out.
    EXPECT_EQ(body["id"], MacLink::Channel::namesMailbox(channel));
    EXPECT_EQ(body["keep"], 2592000);
    const std::optional<Note> note = noteOf(requestsTo("/api/link/say")[0], channel);
    ASSERT_NE(note, std::nullopt);
    EXPECT_EQ(note->kind, "names");
    // "b" has no secret, yet its name is sent here, unlike at linking, where screens without a
    // secret are left out. "gone" is no longer paired and is dropped.
    EXPECT_EQ(note->names, (MacLink::Names{{"a", "Garage"}, {"b", "Van"}}));
    // The ids come out sorted, although the screens were paired as "b", "a".
    EXPECT_EQ(note->screens, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SyncEngineMacs, RemovingTellsTheMacAndForgetsIt)
{
    const Bytes studio = linkedMac(1, "Studio");
    const Bytes office = linkedMac(2, "Office");
    SyncEngine &phone = start();
    const std::string id = MacLink::Channel::mailbox(studio);
    http.enqueue(ok(std::string(accepted)));

    EXPECT_TRUE(runTask(phone.removeMac(id)));

    ASSERT_EQ(requestsTo("/api/link/say").size(), 1u);
    const Json body = bodyOf(requestsTo("/api/link/say")[0]);
    EXPECT_EQ(body["id"], id);
    EXPECT_FALSE(body.contains("keep"));
    // The note is sealed with the channel key of the Mac being removed, so that key has to be read
    // before it is deleted from the keychain.
    EXPECT_EQ(noteOf(requestsTo("/api/link/say")[0], studio)->kind, "unlink");
    EXPECT_EQ(keychain().get("macChannel." + id), std::nullopt);
    ASSERT_EQ(phone.macs().size(), 1u);
    EXPECT_EQ(phone.macs()[0].id(), MacLink::Channel::mailbox(office));
    EXPECT_EQ(store().loadMacs(), phone.macs());
    EXPECT_EQ(phone.removingMac(), std::nullopt);
}

TEST_F(SyncEngineMacs, RemovingWithTheServiceDownStillForgets)
{
    const Bytes studio = linkedMac(1, "Studio");
    SyncEngine &phone = start();
    phone.requestPairing("not a code");
    http.enqueue(HttpError{HttpError::Kind::network, "down"});

    EXPECT_TRUE(runTask(phone.removeMac(MacLink::Channel::mailbox(studio))));

    EXPECT_TRUE(phone.macs().empty());
    EXPECT_TRUE(secrets.items.empty());
    // The Mac could not be told, but the phone's side of the link is gone, so the removal counts
    // as done and the network failure is not shown.
    EXPECT_EQ(phone.lastError(), std::nullopt);
}

TEST_F(SyncEngineMacs, RemovingAnUnusableOrSecondMacIsRefused)
{
    const Bytes studio = linkedMac(1, "Studio");
    const Bytes office = linkedMac(2, "Office");
    // This key has no entry in the list and is not valid base64, so no note could be sealed with
    // it. The removal is refused and the item stays where it is.
    keychain().set("not base64", "macChannel.broken");
    SyncEngine &phone = start();
    const std::vector<LinkedMac> before = phone.macs();

    EXPECT_FALSE(runTask(phone.removeMac("broken")));
    EXPECT_FALSE(runTask(phone.removeMac("unknown")));
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(keychain().get("macChannel.broken"), "not base64");

    // The held-back answer keeps the first removal under way while the second is tried.
    http.enqueueDeferred();
    auto first = phone.removeMac(MacLink::Channel::mailbox(studio));
    EXPECT_EQ(phone.removingMac(), MacLink::Channel::mailbox(studio));
    EXPECT_FALSE(runTask(phone.removeMac(MacLink::Channel::mailbox(office))));
    // The list is unchanged while the answer is awaited; the Mac is forgotten only after the
    // attempt to tell it has ended.
    EXPECT_EQ(phone.macs(), before);
    EXPECT_EQ(http.requests().size(), 1u);

    http.release(ok(std::string(accepted)));
    EXPECT_TRUE(runTask(std::move(first)));
    ASSERT_EQ(phone.macs().size(), 1u);
    EXPECT_EQ(phone.macs()[0].id(), MacLink::Channel::mailbox(office));
}

TEST_F(SyncEngineMacs, StartingAsksEveryMacAndOneIsEnough)
{
    const Bytes studio = linkedMac(1, "Studio");
    const Bytes office = linkedMac(2, "Office");
    SyncEngine &phone = start();
    // Answers are taken in the order they are queued, and the Macs are asked in list order: Studio
    // gets the 500 and Office the network error.
    http.enqueue(refused(500));
    http.enqueue(HttpError{HttpError::Kind::network, "down"});
    EXPECT_FALSE(runTask(phone.startDisplay()));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::couldNotAskMac));

    http.enqueue(refused(500));
    http.enqueue(ok(std::string(accepted)));
    // The first Mac fails again and the second accepts, so a failure must not end the round early.
    // Success also clears the error left by the start before.
    EXPECT_TRUE(runTask(phone.startDisplay()));

    EXPECT_EQ(phone.lastError(), std::nullopt);
    EXPECT_FALSE(phone.isStartingDisplay());
    const std::vector<HttpRequest> said = requestsTo("/api/link/say");
    // Two starts with two Macs make four requests, so indexes 2 and 3 belong to the second start.
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(bodyOf(said[2])["id"], MacLink::Channel::mailbox(studio));
    EXPECT_EQ(bodyOf(said[3])["id"], MacLink::Channel::mailbox(office));
    EXPECT_FALSE(bodyOf(said[3]).contains("keep"));
    const std::optional<Note> note = noteOf(said[3], office);
    ASSERT_NE(note, std::nullopt);
    EXPECT_EQ(note->kind, "start");
    EXPECT_NE(note->nonce, noteOf(said[2], studio)->nonce);
}

TEST_F(SyncEngineMacs, StartingWithoutMacsAsksForOneEvenWhileAStartRuns)
{
    const Bytes studio = linkedMac(1, "Studio");
    SyncEngine &phone = start();
    http.enqueueDeferred();
    auto starting = phone.startDisplay();
    ASSERT_TRUE(phone.isStartingDisplay());
    // A second start is turned down quietly: it returns false but sets no error, since the first
    // is still being tried.
    EXPECT_FALSE(runTask(phone.startDisplay())) << "one start at a time";
    EXPECT_EQ(phone.lastError(), std::nullopt);

    http.enqueue(ok(std::string(accepted)));
    ASSERT_TRUE(runTask(phone.removeMac(MacLink::Channel::mailbox(studio))));
    // The check for linked Macs comes before the check for a running start; the other way round,
    // this call would fail without telling the owner what to do.
    EXPECT_FALSE(runTask(phone.startDisplay()));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::linkAMacFirst));

    http.release(ok(std::string(accepted)));
    // The start already sent ends normally, although its Mac was removed in the meantime.
    EXPECT_TRUE(runTask(std::move(starting)));
    EXPECT_FALSE(phone.isStartingDisplay());
}

TEST_F(SyncEngineMacs, AnAnswerOnTheSecondPassComesAfterThreeSeconds)
{
    const Bytes studio = linkedMac(1, "Studio");
    SyncEngine &phone = start();
    http.enqueue(heard(std::nullopt));

    auto hearing = phone.heardFromMac(10);
    EXPECT_EQ(requestsTo("/api/link/hear").size(), 1u);
    // At two seconds no second pass is due yet. The answer is queued now, so the pass at three
    // seconds finds it.
    time.advance(2s);
    http.enqueue(heard(MacLink::Channel::seal("no-screen", studio, {}, {}, time.wallNow())));
    time.advance(1s);

    EXPECT_EQ(runTask(std::move(hearing)), "no-screen");
    EXPECT_EQ(time.elapsed(), 3s);
    const std::vector<HttpRequest> heardFrom = requestsTo("/api/link/hear");
    ASSERT_EQ(heardFrom.size(), 2u);
    // The phone listens at a status mailbox, apart from the one it writes to, so it does not pick
    // up its own start or unlink notes.
    EXPECT_EQ(bodyOf(heardFrom[1]), (Json{{"id", MacLink::Channel::statusMailbox(studio)}}));
}

TEST_F(SyncEngineMacs, NoTimeAsksNobody)
{
    linkedMac(1, "Studio");
    SyncEngine &phone = start();
    EXPECT_EQ(runTask(phone.heardFromMac(0)), std::nullopt);
    EXPECT_EQ(runTask(phone.heardFromMac(-5)), std::nullopt);
    EXPECT_TRUE(http.requests().empty());
}

struct HearingTime
{
    std::string name;
    double seconds;
    bool untilCancelled; // else no pass at all
};

class SyncEngineHearingTime : public SyncEngineMacs, public testing::WithParamInterface<HearingTime>
{};

// Times no clock can count to wait until cancelled; a time that is not a number, or not above
// zero, asks nobody.
TEST_P(SyncEngineHearingTime, WaitsAsLongAsTheTimeSays)
{
    linkedMac(1, "Studio");
    SyncEngine &phone = start();
    // Passes come at 0, 3, 6 and 9 seconds, so nine seconds use up four answers. Cancelling then
    // ends a wait that would otherwise go on.
    for (int pass = 0; pass < 4; ++pass) {
        http.enqueue(heard(std::nullopt));
    }
    CancelToken cancel;

    auto hearing = phone.heardFromMac(GetParam().seconds, cancel);
    time.advance(9s);
    cancel.cancel();

    EXPECT_EQ(runTask(std::move(hearing)), std::nullopt);
    EXPECT_EQ(requestsTo("/api/link/hear").size(), GetParam().untilCancelled ? 4u : 0u);
}

// Comparisons with NaN are false, so a test for "zero or less" would let it through; the time has
// to be shown to be above zero. A 64-bit count of nanoseconds ends near 9.2e9 seconds, so
// converting 1e12 or the largest double to one would overflow.
INSTANTIATE_TEST_SUITE_P(
    Times,
    SyncEngineHearingTime,
    testing::Values(HearingTime{"notANumber", std::numeric_limits<double>::quiet_NaN(), false},
                    HearingTime{"minusInfinity", -std::numeric_limits<double>::infinity(), false},
                    HearingTime{"negative", -1e12, false},
                    HearingTime{"infinity", std::numeric_limits<double>::infinity(), true},
                    HearingTime{"beyondTheClock", 1e12, true},
                    HearingTime{"largestDouble", std::numeric_limits<double>::max(), true}),
    CaseName());

TEST_F(SyncEngineMacs, OldAndOtherNotesArePassedOver)
{
    const Bytes studio = linkedMac(1, "Studio");
    const Bytes office = linkedMac(2, "Office");
    SyncEngine &phone = start();
    // The first note is of a kind that counts as an answer, but it is two minutes old. The second
    // is fresh, but "start" is what a phone says to a Mac.
    http.enqueue(heard(MacLink::Channel::seal("sending", studio, {}, {}, time.wallNow() - 2min)));
    http.enqueue(heard(MacLink::Channel::seal("start", office, {}, {}, time.wallNow())));

    auto hearing = phone.heardFromMac(1);
    time.advance(3s);

    EXPECT_EQ(runTask(std::move(hearing)), std::nullopt);
    // One pass asks both Macs, which makes two requests. The next would come at three seconds,
    // past the one-second limit.
    EXPECT_EQ(requestsTo("/api/link/hear").size(), 2u) << "one pass: the deadline came in its wait";
}

TEST_F(SyncEngineMacs, ANoteAnswersOneCallOnly)
{
    const Bytes studio = linkedMac(1, "Studio");
    SyncEngine &phone = start();
    const std::string noScreen =
        MacLink::Channel::seal("no-screen", studio, {}, {}, time.wallNow());
    http.enqueue(heard(noScreen));
    EXPECT_EQ(runTask(phone.heardFromMac(10)), "no-screen");

    // The mailbox keeps its latest note until the Mac says another.
    http.enqueue(heard(noScreen));
    // The second call meets the old note at 0 and at 3 seconds. It is still recent then, so it is
    // passed over because an earlier call took it, not for its age. The new note arrives on the
    // pass at 6 seconds, the fourth request in all.
    http.enqueue(heard(noScreen));
    auto again = phone.heardFromMac(10);
    time.advance(3s);
    const std::string sending = MacLink::Channel::seal("sending", studio, {}, {}, time.wallNow());
    http.enqueue(heard(sending));
    time.advance(3s);
    EXPECT_EQ(runTask(std::move(again)), "sending");
    EXPECT_EQ(requestsTo("/api/link/hear").size(), 4u);
}

TEST_F(SyncEngineMacs, CancellingEndsTheWaitAtOnce)
{
    linkedMac(1, "Studio");
    SyncEngine &phone = start();
    http.enqueue(heard(std::nullopt));
    CancelToken cancel;

    auto hearing = phone.heardFromMac(60, cancel);
    time.advance(1s);
    cancel.cancel();

    EXPECT_EQ(runTask(std::move(hearing)), std::nullopt);
    // The cancel falls within the three-second pause between passes. The clock still stands at one
    // second, so the wait did not run to the end of the pause, and no further request went out.
    EXPECT_EQ(time.elapsed(), 1s);
    EXPECT_EQ(http.requests().size(), 1u);
}

} // namespace
