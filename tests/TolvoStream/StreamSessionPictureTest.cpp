/*
 * Changes the picture setting of a session and checks what reaches the ladder, the capture and the
 * owner. A level is clamped and applied without touching the capture, whereas a new scale stops
 * the capture and starts another at the new pixel size. The other tests interrupt that path: a
 * refit already running, a restart that fails, a stop in the middle, a device as source, and a
 * session that is not running.
 */
#include "SessionFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

class Picture : public SessionFixture
{};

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
    // Counted after the session went live, so exactly one more stream means one restart, and an
    // equal count means none.
    const std::size_t streams = captures.made.size();
    finish(session->setPicture(setting.scale, setting.level, false));

    EXPECT_EQ(session->numbers().level, setting.levelSet);
    EXPECT_EQ(owner.events.back(), "change");
    EXPECT_TRUE(owner.messages().back().starts_with("automatic: picture setting changed; now "));
    EXPECT_EQ(parts->watch.scale(), setting.scale);
    if (setting.capturedAt) {
        ASSERT_EQ(captures.made.size(), streams + 1);
        EXPECT_EQ(captures.made.back().configuration.pixelsWide, setting.capturedAt->first);
        EXPECT_EQ(captures.made.back().configuration.pixelsHigh, setting.capturedAt->second);
        // The video source must be told the same size as the capture, or the two would disagree
        // about the frames.
        EXPECT_EQ(videoSource->formats.back(),
                  (fakeRtc::VideoSource::Format{setting.capturedAt->first,
                                                setting.capturedAt->second,
                                                30}));
    } else {
        EXPECT_EQ(captures.made.size(), streams);
    }
    EXPECT_FALSE(parts->watch.refitting());
}

// The ladder's levels run from 0 to 4, so 9 becomes 4 and -1 becomes 0. Scale 2 doubles the
// 1280x732 points to 2560x1464 pixels.
INSTANTIATE_TEST_SUITE_P(StreamSession,
                         PictureSetting,
                         testing::Values(SettingCase{"SameScale", 1, 2, 2, std::nullopt},
                                         SettingCase{"LevelAboveTheLadder", 1, 9, 4, std::nullopt},
                                         SettingCase{"LevelBelowTheLadder", 1, -1, 0, std::nullopt},
                                         SettingCase{"NewScale", 2, 1, 1, std::pair{2560, 1464}}),
                         CaseName());

// A new scale needs a capture restart, and the running refit is already driving the capture, so
// the scale stays at 1. The level needs no restart and takes effect at once.
TEST_F(Picture, ANewSettingDuringARefitChangesTheLadderButNotTheScale)
{
    live(defaults());
    listDisplay(1600, 900);
    QCoro::Task<> refitting = parts->watch.refit(1600, 900);
    ASSERT_TRUE(parts->watch.refitting());
    finish(session->setPicture(2, 3, true));
    EXPECT_EQ(parts->watch.scale(), 1);
    EXPECT_EQ(session->numbers().level, 3);
    finish(std::move(refitting));
}

// A failed restart is logged but does not end the session, and the level is applied regardless.
TEST_F(Picture, AFailedRestartForANewScaleIsSaidAndTheLadderStillSet)
{
    live(defaults());
    captures.faults.startFails = "no stream";
    finish(session->setPicture(2, 1, true));
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{
                  "could not restart the capture for the new picture setting: no stream",
                  "automatic: picture setting changed; now full size, lower bitrate"}));
    EXPECT_FALSE(parts->watch.refitting());
    EXPECT_TRUE(session->isRunning());
}

// While the capture stops for a new scale, the owner stops the session and lets it go: the
// setting ends there, without starting a capture for a session that has stopped.
TEST_F(Picture, AStopWhileTheCaptureStopsForANewScaleEndsTheSetting)
{
    live(defaults());
    const std::size_t streams = captures.made.size();
    // Runs inside setPicture(), between stopping the old capture and starting the new one.
    // Resetting the pointer also means that the setting cannot rely on the owner to keep the
    // session alive when it resumes.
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
    EXPECT_EQ(parts->watch.scale(), 1);
}

// The session was made but never started, which counts as stopped: no event, and the level stays
// at 0.
TEST_F(Picture, ASettingOnAStoppedSessionDoesNothing)
{
    make(defaults());
    finish(session->setPicture(2, 3, false));
    EXPECT_TRUE(owner.events.empty());
    EXPECT_EQ(session->numbers().level, 0);
}

} // namespace
