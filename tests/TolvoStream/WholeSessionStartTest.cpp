#include <cstdint>
#include <iostream>

#include <gtest/gtest.h>

#include "TolvoStream/session/ComputerName.h"
#include "TolvoStream/start/Verification.h"
#include "WholeSessionFixture.h"
#include "core/Base64.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

std::string greetingName()
{
    const std::string name = computerName();
    return name.empty() ? "Computer" : name;
}

// A paired car screen: it proves itself with its secret, the session goes live without asking
// the owner, the test picture on the extra display reaches the page's video, and the car is
// greeted with this computer's name.
TEST_F(WholeSession, APairedScreenProvesItselfAndShowsTheTestPicture)
{
    const Bytes secret(verification::secretSize, 0x5a);
    harness.openPairedReceiver(room, base64Encode(secret));
    StreamSession::Options options = this->options();
    options.screenSecrets = {Bytes(verification::secretSize, 0x11), secret};
    options.testPicture = true;
    make(options);

    beginStart();
    ASSERT_EQ(finishStart(), std::nullopt);
    EXPECT_EQ(session->numbers().verifiedBy, "pairing secret");
    EXPECT_TRUE(checkNumbersAsked.empty());

    const Json state = harness.waitForReceiver("r.picture.latest !== null", 45s);
    EXPECT_EQ(state["car"]["proof"], "proved");
    EXPECT_EQ(heard(state, "hello"), greetingName());
    EXPECT_EQ(heard(state, "touchOk"), false);
    const std::vector<std::string> greeting{"auth", "sasOk", "touchOk", "hello", "viewAsk"};
    const std::vector<std::string> keys = heardKeys(state);
    ASSERT_GE(keys.size(), greeting.size());
    EXPECT_EQ(std::vector(keys.begin(), keys.begin() + greeting.size()), greeting);

    const std::int64_t start = milliseconds(startedAt);
    std::cout << "[ measured ] from start() to the first frame shown by the page: "
              << state["picture"]["firstFrameAt"].get<double>() - start << " ms\n";

    // The bar code read from the page's video carries the time the picture was drawn: after the
    // start, and before the page showed the frame, as far as the page knows the drawing clock.
    const Json clock = harness.measurePicture("start");
    const Json measured = harness.waitForReceiver("r.picture.latest !== null", 45s);
    const Json &latest = measured["picture"]["latest"];
    EXPECT_GE(latest["drawn"].get<double>(), start);
    EXPECT_LE(latest["drawn"].get<double>(),
              latest["shown"].get<double>() + clock["uncertaintyMs"].get<double>())
        << "the page's clock is " << clock["offsetMs"] << " ms off the drawing clock";
}

struct OwnerCase
{
    std::string name;
    bool ownerSays;
    std::optional<std::string> failure;
};

class OwnerCompares : public WholeSession, public testing::WithParamInterface<OwnerCase>
{};

// A screen that was never paired: the page shows the check number, the owner is asked with the
// same number, and the owner's answer decides whether anything is sent.
TEST_P(OwnerCompares, TheCheckNumber)
{
    harness.openReceiver(room);
    ownerSays = GetParam().ownerSays;
    make(options());

    beginStart();
    EXPECT_EQ(finishStart(), GetParam().failure);

    const Json state = harness.waitForReceiver("r.car.checkNumber");
    EXPECT_EQ(checkNumbersAsked, std::vector<std::string>{state["car"]["checkNumber"]});
    EXPECT_EQ(heard(state, "auth"), nullptr);
    if (GetParam().failure) {
        EXPECT_EQ(heard(state, "sasOk"), nullptr);
        EXPECT_EQ(heard(state, "hello"), nullptr);
        EXPECT_EQ(state["picture"]["firstFrameAt"], nullptr);
    } else {
        EXPECT_EQ(session->numbers().verifiedBy, "check number");
        const std::vector<std::string> keys = heardKeys(state);
        const std::vector<std::string> greeting{"sasAsk", "sasOk", "touchOk", "hello"};
        ASSERT_GE(keys.size(), greeting.size());
        EXPECT_EQ(std::vector(keys.begin(), keys.begin() + greeting.size()), greeting);
        harness.waitForReceiver("r.picture.firstFrameAt !== null", 45s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WholeSession,
    OwnerCompares,
    testing::Values(
        OwnerCase{"OwnerSaysYes", true, std::nullopt},
        OwnerCase{"OwnerSaysNo", false, "the check number was not confirmed, so nothing was sent"}),
    CaseName());

// An answer whose fingerprint a party in the middle changed: the DTLS check fails the
// connection, and the start ends at that, without waiting out the channel's time-out.
TEST_F(WholeSession, ATamperedAnswerFailsTheStartAtOnce)
{
    harness.openReceiver(room);
    harness.script("answer-poll", {{"tamperFingerprint", true}});
    make(options());

    beginStart();
    EXPECT_EQ(finishStart(),
              "the connection did not open. The receiver may be on a network that blocks it.");
    const auto took = Clock::now() - startedAt;
    EXPECT_TRUE(logged("connection: failed"));

    const Json state = harness.receiverState();
    EXPECT_EQ(state["car"]["heard"], Json::array());
    EXPECT_EQ(state["picture"]["firstFrameAt"], nullptr);
    std::cout << "[ measured ] from start() to the failure of the tampered connection: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

} // namespace
