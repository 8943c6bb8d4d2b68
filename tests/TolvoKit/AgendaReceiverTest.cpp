// The car screen's side of the sealed agenda, written apart from this code (tests/e2e/agenda.mjs
// on Node's crypto): each paired screen opens what the phone sealed, with its own secret.
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoKit/EndToEnd.h"
#include "core/Base64.h"
#include "harness/ReceiverHarness.h"
#include "platform/crypto/Random.h"

namespace {

using namespace std::chrono;

// All tests of the suite share one harness, made before the first of them and deleted after the
// last. A test must therefore not rely on being the first to use it.
class AgendaReceiver : public testing::Test
{
protected:
    static void SetUpTestSuite() { harness = new ReceiverHarness; }

    static void TearDownTestSuite()
    {
        delete harness;
        harness = nullptr;
    }

    static ReceiverHarness *harness;
};

ReceiverHarness *AgendaReceiver::harness = nullptr;

// The extra half second must be gone in what the screen opens, which reads 08:00:00Z.
const SystemTime sentAt = SystemTime(sys_days(year(2026) / 4 / 1)) + 8h + 500ms;

// The second title holds a two-byte and a four-byte UTF-8 character, so text beyond ASCII is
// carried through sealing and opening. The all-day event runs from midnight (nine - 9h) to the
// next midnight (nine + 15h).
std::vector<AgendaEvent> agenda()
{
    const SystemTime nine = SystemTime(sys_days(year(2026) / 4 / 1)) + 9h;
    return {AgendaEvent("Standup", nine, nine + 15min, false, "https://zoom.us/j/1"),
            AgendaEvent("R\xC3\xA9vision \xF0\x9F\x9A\x97",
                        nine + 1h,
                        nine + 2h,
                        false,
                        "https://meet.google.com/abc"),
            AgendaEvent("Offsite", nine - 9h, nine + 15h, true, "https://teams.live.com/meet/1")};
}

// Builds the expected list from each event's own toJson(), in the order given, so a lost or
// reordered event shows as a difference.
Json eventsJson(const std::vector<AgendaEvent> &events)
{
    Json list = Json::array();
    for (const AgendaEvent &event : events) {
        list.push_back(event.toJson());
    }
    return list;
}

TEST_F(AgendaReceiver, EachScreenOpensThePushWithItsSecret)
{
    const EndToEnd::ScreenSecrets screens = {{"garage", crypto::randomBytes(32)},
                                             {"street", crypto::randomBytes(32)}};
    EndToEnd::SealedPush push = EndToEnd::seal(agenda(), screens, sentAt, crypto::randomBytes(32));
    // Set after sealing: tipDone is a plain field of the body beside the sealed text, and its
    // presence must not keep a screen from opening the agenda.
    push.tipDone = true;
    for (const auto &[id, secret] : screens) {
        const Json opened = harness->openAgenda(push.toJson(), id, base64Encode(secret));
        EXPECT_EQ(opened["sentAt"], "2026-04-01T08:00:00Z") << id;
        EXPECT_EQ(opened["events"], eventsJson(agenda())) << id;
    }
}

TEST_F(AgendaReceiver, AnEmptyAgendaOpensToNoEvents)
{
    // Any fixed bytes would do, but there must be 32 of them, the only secret length seal()
    // accepts.
    const Bytes secret(32, 0x5A);
    const EndToEnd::SealedPush push =
        EndToEnd::seal({}, {{"garage", secret}}, sentAt, crypto::randomBytes(32));
    EXPECT_EQ(harness->openAgenda(push.toJson(), "garage", base64Encode(secret))["events"],
              Json::array());
}

TEST_F(AgendaReceiver, AnotherScreensSecretOpensNothing)
{
    const EndToEnd::ScreenSecrets screens = {{"garage", crypto::randomBytes(32)}};
    const EndToEnd::SealedPush push =
        EndToEnd::seal(agenda(), screens, sentAt, crypto::randomBytes(32));
    // The id is one the push has an entry for, so the failure comes from the secret and not from
    // an unknown screen.
    EXPECT_THROW(
        harness->openAgenda(push.toJson(), "garage", base64Encode(crypto::randomBytes(32))),
        std::runtime_error);
}

} // namespace
