/*
 * Runs the MacLinker coroutines against a fake transport and virtual time, with notes that are
 * really sealed and opened. A test queues its replies first, in the order of the calls, since the
 * transport answers at once and run() expects the task to be finished. It then looks at the
 * outcome, at the requests that were sent, or at both. Where a note or a status is asked for, the
 * outcome is doubly optional: the outer level says that the coroutine returned, the inner one
 * whether anything was found.
 */
#include <gtest/gtest.h>

#include "MacLinkerTestSupport.h"
#include "core/Base64.h"
#include "platform/crypto/Random.h"
#include "support/CaseName.h"
#include "support/FakeHttpTransport.h"
#include "support/NestedJson.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using MacLink::Channel::Note;

// The members are public because the case tables below build their replies from a fixture handed
// to them.
class MacLinkerNotes : public testing::Test
{
public:
    template<class T>
    Ended<T> run(QCoro::Task<T> task)
    {
        Ended<T> ended;
        // record() fills ended, a local of this function, so the task has to be complete before
        // run() returns.
        const QCoro::Task<> running = record(std::move(task), ended);
        EXPECT_TRUE(ended.done) << "the fake transport answers at once";
        return ended;
    }

    // A note the phone sealed `age` ago.
    std::string phoneNote(std::string_view kind,
                          std::chrono::seconds age,
                          std::optional<MacLink::Names> names = std::nullopt,
                          std::optional<std::vector<std::string>> screens = std::nullopt) const
    {
        // The time of sealing counts as the note's time, so an old note is made by sealing in the
        // past and not by moving the clock.
        return MacLink::Channel::seal(kind, channel, names, screens, time.wallNow() - age);
    }

    Json ready(const std::string &sealed) const
    {
        return {{"status", "ready"}, {"sealed", sealed}};
    }

    Json requestBody(std::size_t index) const
    {
        return Json::parse(http.requests().at(index).body);
    }

    VirtualTime time;
    FakeHttpTransport http;
    MacLinker::Platform platform{http, time, time, "https://pendrowel.example"};
    Bytes channel = crypto::randomBytes(32);
};

TEST_F(MacLinkerNotes, HearReadsTheMailboxWhateverTheStatus)
{
    const std::string sealed = phoneNote("start", 5s);
    // A 500 with a readable body is still read: hear() judges the reply by its content, unlike
    // status() further down, which insists on 200.
    http.enqueue(reply(500, ready(sealed)));

    const auto heard = run(MacLinker::hear(platform, channel));

    ASSERT_NE(heard.value, std::nullopt);
    ASSERT_NE(*heard.value, std::nullopt);
    EXPECT_EQ((*heard.value)->kind, "start");
    EXPECT_EQ(*heard.value, MacLink::Channel::open(sealed, channel, time.wallNow(), 90));
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].url, "https://pendrowel.example/api/link/hear");
    EXPECT_EQ(requestBody(0), (Json{{"id", MacLink::Channel::mailbox(channel)}}));
    EXPECT_EQ(http.requests()[0].inactivityTimeout, 10s);
}

struct HearCase
{
    std::string name;
    // A function and not a ready reply, because the table is built before the fixture exists and
    // the note needs that fixture's key and clock.
    std::function<HttpOutcome<HttpResponse>(const MacLinkerNotes &)> answer;
};

class MacLinkerHearsNothing : public MacLinkerNotes, public testing::WithParamInterface<HearCase>
{};

TEST_P(MacLinkerHearsNothing, WhenNoRecentNoteOpens)
{
    http.enqueue(GetParam().answer(*this));
    const auto heard = run(MacLinker::hear(platform, channel));
    // The outer value must be there: hearing nothing, even with the server unreachable, is an
    // ordinary result and not a failure of the task.
    ASSERT_NE(heard.value, std::nullopt);
    EXPECT_EQ(*heard.value, std::nullopt);
}

// 91 s is just over the limit of 90. The note sent with the status "empty" is 1 s old and would
// open, and so would the one ahead of the 17 nested arrays: there the status alone and the nesting
// alone get the reply refused.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    MacLinkerHearsNothing,
    testing::Values(HearCase{"noteOf91Seconds",
                             [](const MacLinkerNotes &notes) {
                                 return reply(200, notes.ready(notes.phoneNote("start", 91s)));
                             }},
                    HearCase{"notReady",
                             [](const MacLinkerNotes &notes) {
                                 return reply(200,
                                              Json{{"status", "empty"},
                                                   {"sealed", notes.phoneNote("start", 1s)}});
                             }},
                    HearCase{"sealedNotText",
                             [](const MacLinkerNotes &) {
                                 return reply(200, Json{{"status", "ready"}, {"sealed", 1}});
                             }},
                    HearCase{"underAnotherKey",
                             [](const MacLinkerNotes &notes) {
                                 const std::string other =
                                     MacLink::Channel::seal("start",
                                                            crypto::randomBytes(32),
                                                            {},
                                                            {},
                                                            notes.time.wallNow());
                                 return reply(200, notes.ready(other));
                             }},
                    HearCase{"nestedTooDeep",
                             [](const MacLinkerNotes &notes) {
                                 return replyText(200,
                                                  R"({"status":"ready","sealed":")"
                                                      + notes.phoneNote("start", 1s) + R"(","x":)"
                                                      + nestedJson::arrays(17) + "}");
                             }},
                    HearCase{"notJson",
                             [](const MacLinkerNotes &) {
                                 return replyText(200, "ready");
                             }},
                    HearCase{"unreachable",
                             [](const MacLinkerNotes &) {
                                 return unreachable();
                             }}),
    CaseName());

TEST_F(MacLinkerNotes, HearNamesReadsTheLatestNamesNoteOfAMonth)
{
    const MacLink::Names names = {{"car-a", "Family car"}};
    // A names note of 30 days is accepted, while one of 31 days and 1 s is refused further down,
    // so names stay readable far longer than the 90 s of a start note.
    http.enqueue(
        reply(200, ready(phoneNote("names", 30 * 24h, names, std::vector<std::string>{"car-a"}))));

    const auto heard = run(MacLinker::hearNames(platform, channel));

    ASSERT_NE(heard.value, std::nullopt);
    ASSERT_NE(*heard.value, std::nullopt);
    EXPECT_EQ((*heard.value)->names, names);
    EXPECT_EQ((*heard.value)->screens, std::vector<std::string>{"car-a"});
    EXPECT_EQ(requestBody(0), (Json{{"id", MacLink::Channel::namesMailbox(channel)}}));
}

TEST_F(MacLinkerNotes, HearNamesPassesMissingNamesAsEmptyAndMissingScreensAsNone)
{
    // The first reply lacks names and has an empty screens list, the second has names and lacks
    // the list. Missing names become an empty map, but a missing list stays nullopt, so a caller
    // can tell it from a list with no screens.
    http.enqueue(
        reply(200, ready(phoneNote("names", 1s, std::nullopt, std::vector<std::string>{}))));
    http.enqueue(reply(200, ready(phoneNote("names", 1s, MacLink::Names{{"a", "A"}}))));

    const auto withoutNames = run(MacLinker::hearNames(platform, channel));
    const auto withoutScreens = run(MacLinker::hearNames(platform, channel));

    ASSERT_TRUE(withoutNames.value && *withoutNames.value);
    EXPECT_EQ((*withoutNames.value)->names, MacLink::Names{});
    EXPECT_EQ((*withoutNames.value)->screens, std::vector<std::string>{});
    ASSERT_TRUE(withoutScreens.value && *withoutScreens.value);
    EXPECT_EQ((*withoutScreens.value)->screens, std::nullopt);
}

TEST_F(MacLinkerNotes, HearNamesIgnoresOtherKindsAndOlderNotes)
{
    // The first note is recent but of the wrong kind, the second of the right kind but 1 s over 31
    // days: either is enough to be ignored.
    http.enqueue(reply(200, ready(phoneNote("start", 1s))));
    http.enqueue(reply(200, ready(phoneNote("names", 31 * 24h + 1s, MacLink::Names{}))));

    EXPECT_EQ(*run(MacLinker::hearNames(platform, channel)).value, std::nullopt);
    EXPECT_EQ(*run(MacLinker::hearNames(platform, channel)).value, std::nullopt);
}

TEST_F(MacLinkerNotes, SayLeavesASealedNoteInTheStatusMailbox)
{
    // The failing reply must not keep say() from finishing; what is checked is the request it
    // sent.
    http.enqueue(replyText(500, "down"));

    run(MacLinker::say(platform, "sending", channel));

    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].url, "https://pendrowel.example/api/link/say");
    EXPECT_EQ(http.requests()[0].inactivityTimeout, 10s);
    const Json body = requestBody(0);
    EXPECT_EQ(body["id"], MacLink::Channel::statusMailbox(channel));
    // Virtual time has not moved since the sealing, so the note is 0 s old and meets even a limit
    // of 0.
    const auto note =
        MacLink::Channel::open(body["sealed"].get<std::string>(), channel, time.wallNow(), 0);
    ASSERT_NE(note, std::nullopt);
    EXPECT_EQ(note->kind, "sending");
    EXPECT_EQ(note->names, std::nullopt);
    EXPECT_EQ(note->screens, std::nullopt);
}

TEST_F(MacLinkerNotes, KeysThatCannotSealSendNothing)
{
    // No reply is queued because no request may go out: neither 31 bytes nor none can seal, and
    // say() has to give up before it reaches the transport.
    run(MacLinker::say(platform, "sending", Bytes(31, 1)));
    run(MacLinker::say(platform, "sending", Bytes{}));
    EXPECT_TRUE(http.requests().empty());
}

// Any key names its mailboxes, an empty one too; what comes back cannot open under it.
TEST_F(MacLinkerNotes, AnEmptyKeyIsAskedAboutUnderItsMailbox)
{
    http.enqueue(reply(200, Json{{"status", "ready"}, {"sealed", "AAAA"}}));
    http.enqueue(reply(200, Json{{"removed", true}}));

    EXPECT_EQ(*run(MacLinker::hear(platform, Bytes{})).value, std::nullopt);
    const auto status = run(MacLinker::status(platform, Bytes{}));

    ASSERT_EQ(http.requests().size(), 2u);
    // hear() and status() ask about the same mailbox, the one under "id" and the other under
    // "mac". Writing the text out pins how a mailbox is named.
    EXPECT_EQ(requestBody(0), (Json{{"id", "Fj3XgK-XPr1i2bQW48rZgA"}}));
    EXPECT_EQ(requestBody(1), (Json{{"mac", "Fj3XgK-XPr1i2bQW48rZgA"}}));
    ASSERT_TRUE(status.value && *status.value);
    EXPECT_TRUE((*status.value)->removed);
}

struct StatusCase
{
    std::string name;
    HttpOutcome<HttpResponse> answer;
    std::optional<bool> removed; // none: no answer
};

class MacLinkerStatus : public MacLinkerNotes, public testing::WithParamInterface<StatusCase>
{};

TEST_P(MacLinkerStatus, CountsOnlyAnObjectWithStatus200)
{
    http.enqueue(GetParam().answer);

    const auto status = run(MacLinker::status(platform, channel));

    ASSERT_NE(status.value, std::nullopt);
    EXPECT_EQ(status.value->has_value(), GetParam().removed.has_value());
    // Both must be checked before either is dereferenced, since a mismatch reported by the EXPECT
    // above does not end the test.
    if (*status.value && GetParam().removed) {
        EXPECT_EQ((*status.value)->removed, *GetParam().removed);
    }
    EXPECT_EQ(http.requests()[0].url, "https://pendrowel.example/api/display/status");
    EXPECT_EQ(requestBody(0), (Json{{"mac", MacLink::Channel::mailbox(channel)}}));
}

// Only a real true counts as removed: "yes" and a missing key both read as false. Having no answer
// is kept apart from that, as with status 201, a body that is no object, or no connection. The
// deeply nested body does say removed, yet it is refused whole and gives no answer.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    MacLinkerStatus,
    testing::Values(StatusCase{"removed", reply(200, Json{{"removed", true}}), true},
                    StatusCase{"kept", reply(200, Json{{"removed", false}}), false},
                    StatusCase{"status201", reply(201, Json{{"removed", true}}), std::nullopt},
                    StatusCase{"removedNotABoolean", reply(200, Json{{"removed", "yes"}}), false},
                    StatusCase{"emptyObject", replyText(200, "{}"), false},
                    StatusCase{"notAnObject", replyText(200, "[true]"), std::nullopt},
                    StatusCase{"notJson", replyText(200, "removed"), std::nullopt},
                    StatusCase{"nestedTooDeep",
                               replyText(200,
                                         R"({"removed":true,"x":)"
                                             + nestedJson::arrays(nestedJson::stackBreakingLevels)
                                             + "}"),
                               std::nullopt},
                    StatusCase{"unreachable", unreachable(), std::nullopt}),
    CaseName());

} // namespace
