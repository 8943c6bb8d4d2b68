#include "SessionFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

class Picture : public SessionFixture
{
protected:
    const rtc::Encoding &encoding() const { return sender->current.encodings.front(); }
};

struct RungCase
{
    std::string name;
    int level;
    std::int64_t bitrateBps;
    double scaleDown;
    int displayFps; // the extra display at 30 frames a second
    int deviceFps; // a capture device at 60
    std::string rung;
};

class Rungs : public Picture, public testing::WithParamInterface<RungCase>
{};

TEST_P(Rungs, SetTheFirstEncodingFromTheRungAt8Megabits)
{
    const RungCase &rung = GetParam();
    live(defaults());
    probe->apply(rung.level, "the car is struggling");
    EXPECT_EQ(encoding().maxBitrateBps, rung.bitrateBps);
    EXPECT_EQ(encoding().scaleResolutionDownBy, rung.scaleDown);
    EXPECT_EQ(encoding().maxFramerate, rung.displayFps);
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{"automatic: the car is struggling; now " + rung.rung});
}

TEST_P(Rungs, GiveACaptureDeviceItsFrameRateToTheLastRung)
{
    const RungCase &rung = GetParam();
    StreamSession::Options options = defaults();
    options.source = StreamSession::Options::Source::device("usb-1");
    options.framesPerSecond = 60;
    live(options);
    probe->apply(rung.level, "steady for 30 seconds");
    EXPECT_EQ(encoding().maxFramerate, rung.deviceFps);
    EXPECT_EQ(encoding().maxBitrateBps, rung.bitrateBps);
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{"automatic: steady for 30 seconds; now " + rung.rung
                                       + ", at up to " + std::to_string(rung.deviceFps)
                                       + " frames a second"});
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    Rungs,
    testing::Values(
        RungCase{"Full", 0, 8'000'000, 1, 30, 60, "full quality"},
        RungCase{"LowerBitrate", 1, 4'800'000, 1, 30, 60, "full size, lower bitrate"},
        RungCase{"ThreeQuarters", 2, 4'000'000, 4.0 / 3.0, 30, 60, "three quarters size"},
        RungCase{"Half", 3, 2'800'000, 2, 30, 60, "half size"},
        RungCase{"HalfAt20", 4, 1'600'000, 2, 20, 30, "half size, 20 frames a second"}),
    CaseName());

TEST_F(Picture, TheSoftShareScalesTheBitrate)
{
    StreamSession::Options options = defaults();
    options.megabits = 3;
    live(options);
    probe->setSoft(0.4);
    probe->apply(1, "start");
    EXPECT_EQ(encoding().maxBitrateBps, 720'000); // 0.6 × 3 × 0.4 × 1,000,000
}

TEST_F(Picture, SoftStartHoldsWhileStillAndStepsUpWhileMoving)
{
    live(defaults());
    probe->setSoft(0.4);
    probe->setLevel(2);

    struct Step
    {
        bool moving;
        double soft;
        std::optional<std::int64_t> bitrateBps; // none: not written
        std::vector<std::string> messages;
    };

    const std::vector<Step> steps{
        {false, 0.4, std::nullopt, {}},
        {true, 0.6, 2'400'000, {}},
        {true, 0.8, 3'200'000, {}},
        {true, 1.0, 4'000'000, {"soft start: the bitrate is back to all of its limit"}},
        {true, 1.0, std::nullopt, {}},
        {false,
         0.4,
         1'600'000,
         {"soft start: holding the bitrate at 40% of its limit until the picture moves"}},
    };
    for (const Step &step : steps) {
        owner.events.clear();
        sender->current.encodings.front().maxBitrateBps.reset();
        probe->setMoving(step.moving);
        probe->softStep();
        EXPECT_NEAR(probe->soft(), step.soft, 1e-9);
        EXPECT_EQ(encoding().maxBitrateBps, step.bitrateBps);
        EXPECT_EQ(owner.messages(), step.messages);
    }
}

TEST_F(Picture, FollowingMotionSetsThePreferenceAndTheFigure)
{
    live(defaults());
    probe->follow(true);
    EXPECT_EQ(sender->current.degradationPreference, rtc::DegradationPreference::maintainFramerate);
    EXPECT_TRUE(session->numbers().moving);
    probe->follow(false);
    EXPECT_EQ(sender->current.degradationPreference,
              rtc::DegradationPreference::maintainResolution);
    EXPECT_FALSE(session->numbers().moving);
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{
                  "motion: the picture is moving; keeping it smooth before sharp",
                  "motion: the picture has settled; keeping it sharp before smooth"}));
    EXPECT_EQ(owner.count("change"), 0) << "the next statistics step carries it";
}

TEST_F(Picture, WithoutASenderNothingIsSetOrSaid)
{
    make(defaults());
    connect();
    probe->setSoft(0.4);
    probe->setMoving(true);
    probe->apply(3, "start");
    probe->follow(true);
    probe->softStep();
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(probe->soft(), 0.4);
    EXPECT_FALSE(session->numbers().moving);
}

TEST_F(Picture, ASenderWithoutEncodingsIsWrittenBackAndTheRungSaid)
{
    live(defaults());
    sender->current.encodings.clear();
    probe->apply(1, "start");
    EXPECT_EQ(sender->writes, 1);
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{"automatic: start; now full size, lower bitrate"});
}

struct SettingCase
{
    std::string name;
    int scale;
    int level;
    int levelSet;
    std::optional<std::pair<int, int>> capturedAt; // none: the capture is left alone
};

class PictureSetting : public Picture, public testing::WithParamInterface<SettingCase>
{};

TEST_P(PictureSetting, ClampsTheLevelAndRestartsTheCaptureOnlyForANewScale)
{
    const SettingCase &setting = GetParam();
    live(defaults());
    const std::size_t streams = captures.made.size();
    finish(session->setPicture(setting.scale, setting.level, false));

    EXPECT_EQ(session->numbers().level, setting.levelSet);
    EXPECT_EQ(probe->level(), setting.levelSet);
    EXPECT_EQ(owner.events.back(), "change");
    EXPECT_TRUE(owner.messages().back().starts_with("automatic: picture setting changed; now "));
    EXPECT_EQ(probe->scale(), setting.scale);
    if (setting.capturedAt) {
        ASSERT_EQ(captures.made.size(), streams + 1);
        EXPECT_EQ(captures.made.back().configuration.pixelsWide, setting.capturedAt->first);
        EXPECT_EQ(captures.made.back().configuration.pixelsHigh, setting.capturedAt->second);
        EXPECT_EQ(
            videoSource->formats.back(),
            (fakeRtc::VideoSource::Format{setting.capturedAt->first, setting.capturedAt->second, 30}));
    } else {
        EXPECT_EQ(captures.made.size(), streams);
    }
    EXPECT_FALSE(probe->refitting());
}

INSTANTIATE_TEST_SUITE_P(StreamSession,
                         PictureSetting,
                         testing::Values(SettingCase{"SameScale", 1, 2, 2, std::nullopt},
                                         SettingCase{"LevelAboveTheLadder", 1, 9, 4, std::nullopt},
                                         SettingCase{"LevelBelowTheLadder", 1, -1, 0, std::nullopt},
                                         SettingCase{"NewScale", 2, 1, 1, std::pair{2560, 1464}}),
                         CaseName());

TEST_F(Picture, ANewSettingDuringARefitChangesTheLadderButNotTheScale)
{
    live(defaults());
    listDisplay(1600, 900);
    QCoro::Task<> refitting = probe->refit(1600, 900);
    ASSERT_TRUE(probe->refitting());
    finish(session->setPicture(2, 3, true));
    EXPECT_EQ(probe->scale(), 1);
    EXPECT_EQ(session->numbers().level, 3);
    finish(std::move(refitting));
}

TEST_F(Picture, AFailedRestartForANewScaleIsSaidAndTheLadderStillSet)
{
    live(defaults());
    captures.faults.startFails = "no stream";
    finish(session->setPicture(2, 1, true));
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{
                  "could not restart the capture for the new picture setting: no stream",
                  "automatic: picture setting changed; now full size, lower bitrate"}));
    EXPECT_FALSE(probe->refitting());
    EXPECT_TRUE(session->isRunning());
}

// While the capture stops for a new scale, the owner stops the session and lets it go: the
// setting ends there, without starting a capture for a session that has stopped.
TEST_F(Picture, AStopWhileTheCaptureStopsForANewScaleEndsTheSetting)
{
    live(defaults());
    const std::size_t streams = captures.made.size();
    captures.whileStopping = [&] {
        finish(session->stop());
        session.reset();
    };
    QCoro::Task<> setting = session->setPicture(2, 1, true);
    finish(std::move(setting));
    EXPECT_EQ(captures.made.size(), streams) << "a capture started after the stop";
    EXPECT_FALSE(captures.running());
    EXPECT_EQ(owner.messages().back(), "stopped");
}

TEST_F(Picture, ACaptureDeviceNeverChangesScale)
{
    StreamSession::Options options = defaults();
    options.source = StreamSession::Options::Source::device("usb-1");
    live(options);
    finish(session->setPicture(2, 0, true));
    EXPECT_EQ(probe->scale(), 1);
}

TEST_F(Picture, ASettingOnAStoppedSessionDoesNothing)
{
    make(defaults());
    finish(session->setPicture(2, 3, false));
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(session->numbers().level, 0);
}

} // namespace
