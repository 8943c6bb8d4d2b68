/*
 * Checks how PictureControl turns quality rungs, the soft start and the captured frame count into
 * the parameters of an RTC sender, and what it logs on the way. A test prepares options and passes
 * them to begin(), which builds the control and attaches the fake sender. It then calls apply() or
 * restartLadder() for a rung, or second() once for each simulated second. Results are read back
 * from the sender's current parameters, its count of writes and the recorded messages.
 */
#include <gtest/gtest.h>

#include "TolvoStream/session/PictureControl.h"
#include "support/CaseName.h"
#include "support/SessionFakes.h"

namespace {

using testCases::PrintTo;

// A control over a fake sender that has begun a run, its log recorded.
class Control : public testing::Test
{
protected:
    void begin(SessionOptions options)
    {
        // Kept in a member so that the options outlive this call. Building the control here rather
        // than in the constructor lets a test change the options or the sender first.
        m_options = std::move(options);
        control.emplace(m_options,
                        [this](std::string_view message) { messages.emplace_back(message); });
        control->begin(sender);
    }

    // Needs at least one encoding, as front() on an empty list is undefined; the test that clears
    // the encodings doesn't call this.
    const rtc::Encoding &encoding() const { return sender->current.encodings.front(); }

    std::shared_ptr<fakeRtc::Sender> sender = std::make_shared<fakeRtc::Sender>("screen");
    std::optional<PictureControl> control;
    std::vector<std::string> messages;

private:
    SessionOptions m_options{"ROOM"};
};

// What one rung should write under the 8 Mbps limit. The bitrates are shares of that limit: 60%
// gives 4,800,000, then 50%, 35% and 20%.
struct RungCase
{
    std::string name;
    int level;
    std::int64_t bitrateBps;
    // A divisor for width and height: 4/3 leaves three quarters of each side, 2 leaves half.
    double scaleDown;
    int displayFps; // the extra display at 30 frames a second
    int deviceFps; // a capture device at 60
    std::string rung;
};

class Rungs : public Control, public testing::WithParamInterface<RungCase>
{};

TEST_P(Rungs, SetTheFirstEncodingFromTheRungAt8Megabits)
{
    const RungCase &rung = GetParam();
    begin(SessionOptions("ROOM"));
    control->apply({rung.level, "the car is struggling"});
    EXPECT_EQ(encoding().maxBitrateBps, rung.bitrateBps);
    EXPECT_EQ(encoding().scaleResolutionDownBy, rung.scaleDown);
    EXPECT_EQ(encoding().maxFramerate, rung.displayFps);
    EXPECT_EQ(messages,
              std::vector<std::string>{"automatic: the car is struggling; now " + rung.rung});
}

TEST_P(Rungs, GiveACaptureDeviceItsFrameRateToTheLastRung)
{
    const RungCase &rung = GetParam();
    // Only the frame rate and the end of the message differ from the display's case; the bitrate
    // is expected to be the same at 60 frames a second as at 30.
    SessionOptions options("ROOM");
    options.source = SessionOptions::Source::device("usb-1");
    options.framesPerSecond = 60;
    begin(options);
    control->apply({rung.level, "steady for 30 seconds"});
    EXPECT_EQ(encoding().maxFramerate, rung.deviceFps);
    EXPECT_EQ(encoding().maxBitrateBps, rung.bitrateBps);
    EXPECT_EQ(messages,
              std::vector<std::string>{"automatic: steady for 30 seconds; now " + rung.rung
                                       + ", at up to " + std::to_string(rung.deviceFps)
                                       + " frames a second"});
}

INSTANTIATE_TEST_SUITE_P(
    PictureControl,
    Rungs,
    testing::Values(
        RungCase{"Full", 0, 8'000'000, 1, 30, 60, "full quality"},
        RungCase{"LowerBitrate", 1, 4'800'000, 1, 30, 60, "full size, lower bitrate"},
        RungCase{"ThreeQuarters", 2, 4'000'000, 4.0 / 3.0, 30, 60, "three quarters size"},
        RungCase{"Half", 3, 2'800'000, 2, 30, 60, "half size"},
        RungCase{"HalfAt20", 4, 1'600'000, 2, 20, 30, "half size, 20 frames a second"}),
    CaseName());

TEST_F(Control, TheSoftShareScalesTheBitrate)
{
    SessionOptions options("ROOM");
    options.megabits = 3;
    options.softStart = true;
    begin(options);
    EXPECT_EQ(encoding().maxBitrateBps, 1'200'000) << "the run begins at 40% of 3 Mbps";
    control->apply({1, "start"});
    EXPECT_EQ(encoding().maxBitrateBps, 720'000); // 0.6 × 3 × 0.4 × 1,000,000
}

// Each second judges the motion from the frames captured (two busy seconds start it, three quiet
// ones settle it), then steps the soft start.
TEST_F(Control, SoftStartHoldsWhileStillAndStepsUpWhileMoving)
{
    SessionOptions options("ROOM");
    options.softStart = true;
    begin(options);
    // Rung 2 halves the 8 Mbps limit to 4,000,000, and the table's bitrates are the soft share of
    // that: 0.4 gives 1,600,000 and 0.6 gives 2,400,000.
    control->restartLadder(2, "start");

    struct Second
    {
        int captured; // of 30 a second
        double soft;
        std::optional<std::int64_t> bitrateBps; // none: not written
        std::vector<std::string> messages;
    };

    const std::string moving = "motion: the picture is moving; keeping it smooth before sharp";
    const std::string settled = "motion: the picture has settled; keeping it sharp before smooth";
    // The second busy second brings the moving verdict and the first step at once. Each further
    // busy second adds 0.2 until the share is 1.0, after which nothing is written. The third quiet
    // second drops it straight back to 0.4 instead of stepping down.
    const std::vector<Second> seconds{
        {0, 0.4, std::nullopt, {}},
        {30, 0.4, std::nullopt, {}},
        {30, 0.6, 2'400'000, {moving}},
        {30, 0.8, 3'200'000, {}},
        {30, 1.0, 4'000'000, {"soft start: the bitrate is back to all of its limit"}},
        {30, 1.0, std::nullopt, {}},
        {0, 1.0, std::nullopt, {}},
        {0, 1.0, std::nullopt, {}},
        {0,
         0.4,
         1'600'000,
         {settled, "soft start: holding the bitrate at 40% of its limit until the picture moves"}},
    };
    for (const Second &second : seconds) {
        messages.clear();
        // Emptied so that a bitrate found after second() must have been written by it; without
        // this, an old value would look like a new write.
        sender->current.encodings.front().maxBitrateBps.reset();
        control->second(second.captured);
        // Compared with a tolerance because repeated steps of 0.2 are not exact in floating point.
        EXPECT_NEAR(control->soft(), second.soft, 1e-9);
        EXPECT_EQ(encoding().maxBitrateBps, second.bitrateBps);
        EXPECT_EQ(messages, second.messages);
    }
}

TEST_F(Control, FollowingMotionSetsThePreferenceAndTellsTheVerdict)
{
    begin(SessionOptions("ROOM"));
    control->second(30);
    // A verdict is returned in the second it is reached: true for moving, false for settled. The
    // soft start is off here, so the motion lines are the only messages.
    EXPECT_EQ(control->second(30), true);
    EXPECT_EQ(sender->current.degradationPreference, rtc::DegradationPreference::maintainFramerate);
    control->second(0);
    control->second(0);
    EXPECT_EQ(control->second(0), false);
    EXPECT_EQ(sender->current.degradationPreference,
              rtc::DegradationPreference::maintainResolution);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "motion: the picture is moving; keeping it smooth before sharp",
                  "motion: the picture has settled; keeping it sharp before smooth"}));
}

TEST_F(Control, WithoutASenderNothingIsSetOrSaid)
{
    SessionOptions options("ROOM");
    options.softStart = true;
    begin(options);
    control->end();
    // Counted after end(), so that writes made by begin() or end() don't matter. The fixture still
    // holds the sender and can see a late write.
    const int writes = sender->writes;
    control->apply({3, "start"});
    control->second(30);
    // Two busy seconds would give a moving verdict with a sender attached; here there is none, and
    // the soft share stays at its starting 0.4.
    EXPECT_EQ(control->second(30), std::nullopt) << "no verdict followed";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(control->soft(), 0.4);
    EXPECT_EQ(sender->writes, writes);
}

TEST_F(Control, ASenderWithoutEncodingsIsWrittenBackAndTheRungSaid)
{
    // Cleared before begin(), so the control never sees an encoding. apply() must still hand the
    // parameters back once and log the rung, without touching a first encoding that isn't there.
    sender->current.encodings.clear();
    begin(SessionOptions("ROOM"));
    const int writes = sender->writes;
    control->apply({1, "start"});
    EXPECT_EQ(sender->writes, writes + 1);
    EXPECT_EQ(messages, std::vector<std::string>{"automatic: start; now full size, lower bitrate"});
}

} // namespace
