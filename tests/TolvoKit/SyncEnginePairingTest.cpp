/*
 * Exercises how a SyncEngine accepts a pairing request, confirms it and completes it against
 * scripted HTTP answers. A request fills pending values; confirming, or a direct call to pair,
 * posts the code to /api/session/complete, stores the returned token and the screen's secret, and
 * goes on to a push. Answers are queued in the order the engine will ask for them: the completion
 * first, then the push or the request that undoes the screen. The checks compare the engine's own
 * view with the keychain, the store and the recorded requests, so a value held in only one place
 * shows up. Later tests cover how screens are named and how a rename reaches a linked Mac.
 */
#include "PhoneEngineFixture.h"
#include "TolvoKit/MacLinkChannel.h"
#include "TolvoKit/PhoneTexts.h"
#include "platform/crypto/X25519.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Authorization = CalendarStore::Authorization;

class SyncEnginePairing : public PhoneEngineTest
{
protected:
    // Runs before each test body, so the engine that start() gives finds full calendar access from
    // the beginning.
    void SetUp() override { calendar.status = Authorization::fullAccess; }

    // A car screen's pairing link with its secret, on the service's host.
    static std::string pairingLink(const std::string &code, const Bytes &secret)
    {
        // The secret follows the '#', in the URL fragment, which HTTP clients do not send to the
        // host. Code ABCDEFGH gives the path /p/ABCDEFGH, with the secret in the URL-safe base64
        // alphabet.
        return std::string(origin) + "/p/" + code + "#s=" + base64UrlEncode(secret);
    }

    // A Mac's link text, as its QR code shows it.
    static std::string macLinkText()
    {
        // Each call makes a new ID and a new key, so a test that compares links has to keep the
        // text of one call instead of calling again.
        return MacLink::link(origin,
                             MacLink::newID(),
                             crypto::X25519PrivateKey::generate().publicKey(),
                             std::string("Studio"));
    }

    static std::string screenJson(const std::string &id)
    {
        // The id is pasted in unescaped, so it must hold no quote or backslash. Id "a" gives an
        // object whose "id" is "a" and whose "paired" is the fixed time.
        return R"({"id":")" + id + R"(","paired":"2025-12-01T10:00:00Z"})";
    }

    // The service's answer to a completed pairing of screen `id`, listing `ids`.
    static HttpResponse completed(const std::string &id, const std::vector<std::string> &ids)
    {
        std::string screens;
        for (const std::string &listed : ids) {
            // The comma is written only when something is already there: {"a","b"} gives two
            // objects with one comma between them, and an empty list gives "screens":[].
            screens += (screens.empty() ? "" : ",") + screenJson(listed);
        }
        return ok(R"({"ok":true,"pushToken":"new-token","screenId":")" + id + R"(","screens":[)"
                  + screens + "]}");
    }

    static constexpr std::string_view pushed = R"({"ok":true})";
    // 32 bytes is the length the engine accepts for a screen secret; the SyncEngineSecretLength
    // cases show 31 and 33 being turned down.
    static inline const Bytes scannedSecret = Bytes(32, 0x5A);
};

TEST_F(SyncEnginePairing, AMacLinkWhileUnpairedAsksForACarFirst)
{
    SyncEngine &phone = start();
    // Leaves a code pending before the Mac link arrives. The engine normalizes it, dropping the
    // hyphen and raising the case, so "abcd-efgh" is held as ABCDEFGH.
    phone.requestPairing("abcd-efgh");

    phone.requestPairing(macLinkText());

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkNeedsScannedCar));
    EXPECT_EQ(phone.pendingMacLink(), std::nullopt);
    EXPECT_EQ(phone.pendingCode(), "ABCDEFGH") << "the other kind's pending value stays";
}

TEST_F(SyncEnginePairing, AMacLinkWithoutAScannedScreenAsksForACarFirst)
{
    // The first list names the screens and the second those that have a key. A screen without a
    // key was not scanned, so being paired is not enough to accept a Mac link.
    paired({"typed"}, {});
    SyncEngine &phone = start();

    phone.requestPairing(macLinkText());

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::macLinkNeedsScannedCar));
    EXPECT_EQ(phone.pendingMacLink(), std::nullopt);
}

TEST_F(SyncEnginePairing, AMacLinkWithAScannedScreenIsPending)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    // Leaves no code behind for the later check to find, and the accepted link must end without an
    // error whatever this request reported.
    phone.requestPairing("nonsense");
    const std::string text = macLinkText();

    phone.requestPairing(" " + text + "\n");

    // The expected value is parsed from the bare text, so equality shows that the surrounding
    // space and line break were dropped before parsing.
    EXPECT_EQ(phone.pendingMacLink(), MacLink::parse(text, MacLink::hosts(origin)));
    EXPECT_EQ(phone.lastError(), std::nullopt);
    EXPECT_EQ(phone.pendingCode(), std::nullopt);
}

TEST_F(SyncEnginePairing, ATypedCodeIsPendingWithoutASecret)
{
    SyncEngine &phone = start();
    // The link carries the same code that is typed next, so only the secret can tell the two
    // requests apart. Were it left over, the typed code would be confirmed with a secret nobody
    // scanned for it.
    phone.requestPairing(pairingLink("ABCDEFGH", scannedSecret));

    phone.requestPairing("abcd-efgh");

    EXPECT_EQ(phone.pendingCode(), "ABCDEFGH");
    EXPECT_EQ(phone.pendingSecret(), std::nullopt) << "the typed code replaced the link's secret";
    EXPECT_EQ(phone.lastError(), std::nullopt);

    // Also eight characters without the hyphen, and different from the accepted code only in its
    // last one, so the 0 is what fails and not the length. A refused text sets the error but
    // leaves the earlier pending code in place.
    phone.requestPairing("abcd-efg0");
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::notAPairingCode));
    EXPECT_EQ(phone.pendingCode(), "ABCDEFGH");
}

TEST_F(SyncEnginePairing, ConfirmingTheLinksCodeUsesItsSecret)
{
    SyncEngine &phone = start();
    // The link spells the code with a hyphen while the confirmation below does not; the secret is
    // used only if both are compared in their normalized form.
    phone.requestPairing(pairingLink("ABCD-EFGH", scannedSecret));
    EXPECT_EQ(phone.pendingSecret(), scannedSecret);
    http.enqueue(completed("a", {"a"}));
    http.enqueue(ok(std::string(pushed)));

    runTask(phone.confirmPairing("ABCDEFGH"));

    EXPECT_EQ(bodyOf(requestsTo("/api/session/complete").at(0))["code"], "ABCDEFGH");
    // The secret is filed under the screenId of the reply, because the phone does not know the
    // screen's id until the service answers.
    EXPECT_EQ(store().screenSecret("a"), scannedSecret);
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "new-token");
    EXPECT_TRUE(phone.isPaired());
    EXPECT_TRUE(phone.endToEnd());
    ASSERT_EQ(requestsTo("/api/push").size(), 1u);
    // With a key for its only screen, the phone sends "sealed"; the tests that pair without a
    // secret find "events" in the same place.
    EXPECT_TRUE(bodyOf(requestsTo("/api/push")[0]).contains("sealed"));
    EXPECT_FALSE(phone.isPairing());
    EXPECT_EQ(phone.pendingCode(), std::nullopt);
    EXPECT_EQ(phone.pendingSecret(), std::nullopt);
}

TEST_F(SyncEnginePairing, ConfirmingAnotherCodePairsItWithoutTheSecret)
{
    SyncEngine &phone = start();
    phone.requestPairing(pairingLink("ABCDEFGH", scannedSecret));
    http.enqueue(completed("b", {"b"}));
    http.enqueue(ok(std::string(pushed)));

    // The pending secret belongs to the screen that showed ABCDEFGH. Using it for the screen
    // behind BCDEFGHJ would seal pushes with a key that screen does not have, so it is dropped and
    // the pairing goes on in plain form.
    runTask(phone.confirmPairing("BCDEFGHJ"));

    EXPECT_EQ(bodyOf(requestsTo("/api/session/complete").at(0))["code"], "BCDEFGHJ");
    EXPECT_TRUE(phone.isPaired());
    EXPECT_EQ(keychain().get("screenKey.b"), std::nullopt);
    EXPECT_FALSE(phone.endToEnd());
    EXPECT_TRUE(bodyOf(requestsTo("/api/push").at(0)).contains("events")) << "plain";
    EXPECT_EQ(phone.pendingSecret(), std::nullopt);
}

TEST_F(SyncEnginePairing, ASecondPairingWhileOneRunsIsRefused)
{
    SyncEngine &phone = start();
    http.enqueueDeferred();
    // The deferred answer keeps this pairing open. The call itself runs the task as far as its
    // wait for the network, which is why isPairing is already true on the next line.
    auto first = phone.pair(pairingLink("ABCDEFGH", scannedSecret), std::nullopt);
    EXPECT_TRUE(phone.isPairing());

    runTask(phone.pair("BCDE-FGHJ", std::nullopt));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::stillConnecting));
    // Still only the first pairing's request: the second is refused before it reaches the network,
    // and its refusal must not reset the flag held by the first.
    EXPECT_EQ(http.requests().size(), 1u);
    EXPECT_TRUE(phone.isPairing());

    // A confirmation uses up the pending values even when the pairing is refused.
    phone.requestPairing(pairingLink("BCDEFGHJ", Bytes(32, 1)));
    runTask(phone.confirmPairing("BCDEFGHJ"));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::stillConnecting));
    EXPECT_EQ(phone.pendingCode(), std::nullopt);
    EXPECT_EQ(phone.pendingSecret(), std::nullopt);
    EXPECT_EQ(http.requests().size(), 1u);

    // The slot for the push has to exist before the completion is released, since the release
    // resumes the pairing and it goes straight on to its sync.
    http.enqueueDeferred();
    http.release(completed("a", {"a"}));
    EXPECT_TRUE(phone.isPairing()) << "held through the sync";
    http.release(ok(std::string(pushed)));
    runTask(std::move(first));
    EXPECT_FALSE(phone.isPairing());
    // The two refusals above had set stillConnecting; the first pairing's success clears it.
    EXPECT_EQ(phone.lastError(), std::nullopt);
    EXPECT_EQ(store().screenSecret("a"), scannedSecret);
}

TEST_F(SyncEnginePairing, AReplyWithoutScreensStillPairsAndSyncs)
{
    paired({"a"}, {"a"}, "old-token");
    SyncEngine &phone = start();
    // The reply has a token but neither screenId nor screens. The token is replaced, while the
    // known screen list and the key of "a" have to stay as they were.
    http.enqueue(ok(R"({"ok":true,"pushToken":"new-token"})"));
    http.enqueue(ok(std::string(pushed)));

    runTask(phone.pair("BCDEFGHJ", std::nullopt));

    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "new-token");
    EXPECT_TRUE(phone.isPaired());
    ASSERT_EQ(phone.screens().size(), 1u);
    EXPECT_EQ(phone.screens()[0].id, "a");
    EXPECT_EQ(store().screenSecret("a"), secretOf("a"));
    // The push already carries the new token, so the token must be stored before the sync begins.
    EXPECT_EQ(bearerOf(requestsTo("/api/push").at(0)), "Bearer new-token");
}

TEST_F(SyncEnginePairing, ATypedRepairingDeletesTheOldKeyAndPushesPlainly)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    ASSERT_TRUE(phone.endToEnd());
    // The service answers with the same id the phone already holds a key for. A typed code brings
    // no secret, so the old key no longer matches what was agreed; keeping it would seal pushes
    // for a screen that was paired without one.
    http.enqueue(completed("a", {"a"}));
    http.enqueue(ok(std::string(pushed)));

    runTask(phone.pair("abcd-efgh", std::nullopt));

    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
    EXPECT_FALSE(phone.endToEnd());
    const Json push = bodyOf(requestsTo("/api/push").at(0));
    EXPECT_TRUE(push.contains("events"));
    EXPECT_FALSE(push.contains("sealed"));
    EXPECT_FALSE(phone.lastSendSealed());
}

TEST_F(SyncEnginePairing, ARefusedPairingChangesNothing)
{
    paired({"a"}, {"a"});
    SyncEngine &phone = start();
    // A 401 here rejects the new code and says nothing about the token already held. That differs
    // from a 401 to a removal or a disconnect, which ends the pairing.
    http.enqueue(HttpResponse{401, ""});

    runTask(phone.pair("abcd-efgh", std::nullopt));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::unauthorized));
    EXPECT_TRUE(phone.isPaired()) << "the pairing held already stays";
    EXPECT_EQ(keychain().get(PhoneStore::pushTokenAccount), "device-token");
    EXPECT_EQ(store().screenSecret("a"), secretOf("a"));
    EXPECT_FALSE(phone.isPairing());
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(SyncEnginePairing, ATokenThatCannotBeStoredLeavesThePhoneUnpaired)
{
    SyncEngine &phone = start();
    // Makes the keychain refuse the token alone. Without a token the phone could make no later
    // call, so the new screen and its secret must not be kept either.
    secrets.failingAdds.insert(std::string(PhoneStore::pushTokenAccount));
    http.enqueue(completed("a", {"a"}));

    runTask(phone.pair(pairingLink("ABCDEFGH", scannedSecret), std::nullopt));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::pairingNotSaved));
    EXPECT_FALSE(phone.isPaired());
    EXPECT_FALSE(phone.isPairing());
    EXPECT_TRUE(phone.screens().empty());
    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
    EXPECT_EQ(http.requests().size(), 1u) << "no sync";
}

// One way the undo can end: the service's answer to the removal request and the text the owner
// then sees.
struct SecretNotStoredCase
{
    std::string name;
    HttpResponse removal;
    std::string_view text;
};

class SyncEngineSecretNotStored : public SyncEnginePairing,
                                  public testing::WithParamInterface<SecretNotStoredCase>
{};

TEST_P(SyncEngineSecretNotStored, UndoesTheScreenAndSaysSo)
{
    SyncEngine &phone = start();
    // Only the screen's key fails here; the token is accepted. The service already lists "a" by
    // then, so the phone has to ask for its removal instead of just forgetting it.
    secrets.failingAdds.insert("screenKey.a");
    http.enqueue(completed("a", {"a"}));
    http.enqueue(GetParam().removal);

    runTask(phone.pair(pairingLink("ABCDEFGH", scannedSecret), std::nullopt));

    ASSERT_EQ(requestsTo("/api/device/screen/remove").size(), 1u);
    EXPECT_EQ(bodyOf(requestsTo("/api/device/screen/remove")[0]), (Json{{"id", "a"}}));
    EXPECT_EQ(phone.lastError(), std::string(GetParam().text));
    EXPECT_TRUE(requestsTo("/api/push").empty()) << "no sync";
    EXPECT_FALSE(phone.isPairing());
    // Runs the work left on the event loop, so that a sync put off until later would be caught as
    // well as an immediate one.
    time.runPosted();
    EXPECT_TRUE(requestsTo("/api/push").empty()) << "nor one later";
}

// A confirmed removal and a refused one give different texts, because after the 429 the service
// still lists a screen the phone has no key for.
INSTANTIATE_TEST_SUITE_P(
    Removal,
    SyncEngineSecretNotStored,
    testing::Values(SecretNotStoredCase{"removed",
                                        ok(R"({"ok":true,"screens":[]})"),
                                        phoneTexts::screenKeyNotSavedScreenRemoved},
                    SecretNotStoredCase{"notRemoved", refused(429), phoneTexts::screenKeyNotSaved}),
    CaseName());

// A missing deviceToken means that the phone was never paired. The keys are the exact set expected
// in the request body, so an extra field fails the test as much as a missing one.
struct TokenCase
{
    std::string name;
    std::optional<std::string> deviceToken;
    std::optional<std::string> notificationToken;
    std::set<std::string> keys;
};

class SyncEnginePairingTokens : public SyncEnginePairing,
                                public testing::WithParamInterface<TokenCase>
{};

// A token kept before any pairing goes with the next one, whether or not the phone already
// has a device token.
TEST_P(SyncEnginePairingTokens, EachStoredTokenGoesWithThePairing)
{
    const TokenCase &tokens = GetParam();
    if (tokens.deviceToken) {
        paired({"a"}, {}, *tokens.deviceToken);
    }
    if (tokens.notificationToken) {
        // Written before start(), as a token left by an earlier run would be.
        defaults->set(PhoneStore::apnsTokenKey, *tokens.notificationToken);
    }
    SyncEngine &phone = start();
    phone.setApnsEnv("sandbox");
    http.enqueue(completed("a", {"a"}));
    http.enqueue(ok(std::string(pushed)));

    runTask(phone.pair("ABCDEFGH", std::nullopt));

    const Json body = bodyOf(requestsTo("/api/session/complete").at(0));
    std::set<std::string> keys;
    for (const auto &[key, value] : body.items()) {
        keys.insert(key);
    }
    EXPECT_EQ(keys, tokens.keys);
    EXPECT_EQ(body["apnsEnv"], "sandbox");
    EXPECT_EQ(body["mode"], "push");
    // An absent field reads as a null Json, which equals the expected null when no token was
    // stored. A field sent as an explicit null would pass here too, but the comparison of key sets
    // above rules it out.
    EXPECT_EQ(body.value("pushToken", Json()),
              (tokens.deviceToken ? Json(*tokens.deviceToken) : Json()))
        << "absent or the stored one";
    EXPECT_EQ(body.value("apnsToken", Json()),
              (tokens.notificationToken ? Json(*tokens.notificationToken) : Json()));
}

// The four cases are the combinations of the two optional tokens. The apnsEnv field is expected in
// each of them, even where there is no notification token to go with it.
INSTANTIATE_TEST_SUITE_P(
    Table,
    SyncEnginePairingTokens,
    testing::Values(
        TokenCase{"neither", std::nullopt, std::nullopt, {"code", "mode", "apnsEnv"}},
        TokenCase{"deviceOnly", "device", std::nullopt, {"code", "mode", "apnsEnv", "pushToken"}},
        TokenCase{"notificationOnly",
                  std::nullopt,
                  "apns",
                  {"code", "mode", "apnsEnv", "apnsToken"}},
        TokenCase{"both", "device", "apns", {"code", "mode", "apnsEnv", "pushToken", "apnsToken"}}),
    CaseName());

TEST_F(SyncEnginePairing, ScreensAreNamedByTheOwnerOrByPosition)
{
    paired({"a"}, {});
    SyncEngine &one = start();
    // A lone screen gets no number; numbers start once there is more than one to tell apart.
    EXPECT_EQ(one.name(one.screens()[0]), "Car screen");

    paired({"a", "b", "c"}, {});
    store().saveScreenNames({{"c", "Van"}});
    SyncEngine &three = start();
    EXPECT_EQ(three.name(three.screens()[0]), "Car screen 1");
    EXPECT_EQ(three.name(three.screens()[1]), "Car screen 2");
    // The owner's name takes the place of the positional one. Screens "a" and "b" are numbered by
    // their place in the list, 1 and 2.
    EXPECT_EQ(three.name(three.screens()[2]), "Van");
    // This id is not in the list, so it has no position and falls back to the unnumbered name.
    EXPECT_EQ(three.name({.id = "gone", .paired = "2025-12-01T10:00:00Z"}), "Car screen");
}

TEST_F(SyncEnginePairing, RenamingCleansStoresAndTellsTheMacs)
{
    paired({"a", "b"}, {"a"});
    store().saveScreenNames({{"a", "Garage"}, {"b", "Van"}});
    const Bytes channel(32, 7);
    // The Mac's id is derived from its channel key, and the same id is part of the keychain
    // account, so the engine can find the key from the saved Mac.
    const std::string macId = MacLink::Channel::mailbox(channel);
    keychain().set(base64Encode(channel), "macChannel." + macId);
    store().saveMacs({LinkedMac(macId, "Studio")});
    SyncEngine &phone = start();

    // A name of blanks only counts as no name: the entry is erased, not stored empty, and the
    // screen falls back to its positional name.
    phone.rename("a", "   ");
    EXPECT_EQ(phone.screenNames(), (MacLink::Names{{"b", "Van"}}));

    // Thirteen characters, then 37 x's, make 50. The 38 that are kept fit this order: drop the
    // line break (49 left), cut to 40, then trim the two leading blanks. Trimming before the cut
    // would leave 30 x's, not 28.
    const std::string fifty = "  Family\ncar " + std::string(37, 'x');
    ASSERT_EQ(fifty.size(), 50u);
    phone.rename("b", fifty);
    const std::string kept = "Familycar " + std::string(28, 'x');
    EXPECT_EQ(phone.screenNames(), (MacLink::Names{{"b", kept}}));
    EXPECT_EQ(store().screenNames(), phone.screenNames());
    EXPECT_TRUE(http.requests().empty()) << "the names go once the rename is done";

    // Two answers, because the renames are announced separately and not merged into one note.
    http.enqueue(ok(R"({"ok":true})"));
    http.enqueue(ok(R"({"ok":true})"));
    time.runPosted();
    const std::vector<HttpRequest> said = requestsTo("/api/link/say");
    ASSERT_EQ(said.size(), 2u) << "one names note per rename";
    // The second note belongs to the second rename and must hold the final names. Opening it with
    // the channel key from above shows that it was sealed for this Mac.
    const Json body = bodyOf(said[1]);
    EXPECT_EQ(body["id"], MacLink::Channel::namesMailbox(channel));
    const auto note =
        MacLink::Channel::open(body["sealed"].get<std::string>(), channel, time.wallNow(), 90);
    ASSERT_NE(note, std::nullopt);
    EXPECT_EQ(note->names, (MacLink::Names{{"b", kept}}));
}

struct UnsendableReplyToken
{
    std::string name;
    std::string token;
};

class SyncEngineUnsendableReplyToken : public SyncEnginePairing,
                                       public testing::WithParamInterface<UnsendableReplyToken>
{};

// A device token that could never be sent back (it goes into a header as it stands) is no
// pairing: kept, it would fail every later call, and the pairing could not be undone.
TEST_P(SyncEngineUnsendableReplyToken, IsNotSavedAsThePairing)
{
    SyncEngine &phone = start();
    // Built by the JSON writer and not by pasting text, so that line breaks and other control
    // characters are escaped. Pasted raw, they would make the reply invalid JSON, and the test
    // would no longer reach the token check.
    http.enqueue(ok(writeCompact(Json{{"ok", true},
                                      {"pushToken", GetParam().token},
                                      {"screenId", "a"},
                                      {"screens", Json::array({*parseJson(screenJson("a"))})}})));

    runTask(phone.pair(pairingLink("ABCD2345", scannedSecret), std::nullopt));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::pairingNotSaved));
    EXPECT_FALSE(phone.isPaired());
    EXPECT_FALSE(phone.isPairing());
    EXPECT_TRUE(phone.screens().empty());
    // Neither the token nor the scanned secret was written, though the secret itself was valid.
    EXPECT_TRUE(secrets.items.empty());
    EXPECT_EQ(http.requests().size(), 1u) << "no sync follows";
}

// Each value breaks the rule in its own way: nothing at all, a blank inside, a line break that
// would begin another header, a tab, bytes above ASCII, and 0x7F, which is ASCII but a control
// character.
INSTANTIATE_TEST_SUITE_P(Tokens,
                         SyncEngineUnsendableReplyToken,
                         testing::Values(UnsendableReplyToken{"empty", ""},
                                         UnsendableReplyToken{"space", "device token"},
                                         UnsendableReplyToken{"lineBreak",
                                                              "token\r\nX-Injected: 1"},
                                         UnsendableReplyToken{"tab", "tab\there"},
                                         UnsendableReplyToken{"notAscii", "caf\xC3\xA9"},
                                         UnsendableReplyToken{"delete", "del\x7F"}),
                         CaseName());

struct SecretLength
{
    std::string name;
    std::size_t bytes;
};

class SyncEngineSecretLength : public SyncEnginePairing,
                               public testing::WithParamInterface<SecretLength>
{};

// A screen secret must be 32 bytes to seal for that screen; any other is not kept, and the
// screen is undone rather than left with a key every sync would fail on.
TEST_P(SyncEngineSecretLength, OfAnotherLengthIsNotStored)
{
    SyncEngine &phone = start();
    http.enqueue(completed("a", {"a"}));
    http.enqueue(ok(R"({"ok":true,"screens":[]})"));

    // The secret is passed directly, not through a link. With 0 bytes it is present but empty,
    // which is not the same as nullopt: nullopt pairs in plain form, while an empty secret is
    // refused and the screen undone.
    runTask(phone.pair("ABCD2345", Bytes(GetParam().bytes, 0x5A)));

    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::screenKeyNotSavedScreenRemoved));
    ASSERT_EQ(requestsTo("/api/device/screen/remove").size(), 1u);
    EXPECT_EQ(bodyOf(requestsTo("/api/device/screen/remove")[0]), (Json{{"id", "a"}}));
    EXPECT_TRUE(requestsTo("/api/push").empty());
    EXPECT_EQ(keychain().get("screenKey.a"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Lengths,
                         SyncEngineSecretLength,
                         testing::Values(SecretLength{"none", 0},
                                         SecretLength{"short", 31},
                                         SecretLength{"long", 33}),
                         CaseName());

} // namespace
