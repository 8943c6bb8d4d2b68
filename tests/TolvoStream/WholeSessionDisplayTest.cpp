#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TolvoStream/session/SessionTexts.h"
#include "TolvoStream/session/StartTexts.h"
#include "TolvoStream/start/Verification.h"
#include "WholeSessionFixture.h"
#include "core/Base64.h"
#include "platform/display/DisplayServer.h"

// What a session does with its extra display on either window system: the same tests run on an
// X server and on GNOME's compositor.
namespace {

using namespace std::chrono_literals;

class SessionOnTheDisplay : public WholeSession
{
protected:
    // Brings a session with the test picture live with a paired page, up to the page's first
    // frame of it.
    void goLiveWithThePicture(StreamSession::Options options)
    {
        const Bytes secret(verification::secretSize, 0x3c);
        harness.openPairedReceiver(room, base64Encode(secret));
        options.screenSecrets = {secret};
        options.testPicture = true;
        make(std::move(options));
        beginStart();
        ASSERT_EQ(finishStart(), std::nullopt);
        harness.waitForReceiver("r.picture.latest !== null", 45s);
    }

    // The session's extra display in global points: the one that is not the main screen.
    RectF extraDisplayBounds()
    {
        DisplayServer &displays = backends->displays();
        for (const DisplayId id : displays.onlineDisplays()) {
            if (id != displays.mainDisplay()) {
                return displays.bounds(id);
            }
        }
        return {};
    }
};

// A tap of the car lands on the test picture, at the point of the display where the car's
// fraction points. GNOME's compositor may give the press that brings the pointer onto a window
// to the window it came from: the car taps again until one lands, as a driver would.
TEST_F(SessionOnTheDisplay, ATapLandsOnTheTestPicture)
{
    StreamSession::Options options = this->options();
    options.acceptTouch = true;
    options.matchWindow = false;
    ASSERT_NO_FATAL_FAILURE(goLiveWithThePicture(options));
    EXPECT_EQ(heard(harness.receiverState(), "touchOk"), true);
    const RectF bounds = extraDisplayBounds();
    ASSERT_GT(bounds.width, 0);

    const std::regex clicked("the test picture was clicked at (\\d+),(\\d+) in the display$");
    std::optional<std::pair<double, double>> at;
    const auto click = [&] {
        for (const std::string &line : logLines) {
            if (std::smatch match; std::regex_search(line, match, clicked)) {
                at = {std::stod(match[1]), std::stod(match[2])};
                return true;
            }
        }
        return false;
    };
    for (int tap = 0; tap < 5 && !at; ++tap) {
        harness.car({{"say", "touch"}, {"value", {{"t", "down"}, {"x", 0.25}, {"y", 0.5}}}});
        harness.car({{"say", "touch"}, {"value", {{"t", "up"}, {"x", 0.25}, {"y", 0.5}}}});
        until(click, 5s);
    }
    ASSERT_TRUE(at) << "no tap reached the test picture";
    // The touch is kept a point inside the display's edges.
    EXPECT_NEAR(at->first, 1 + 0.25 * (bounds.width - 2), 2);
    EXPECT_NEAR(at->second, 1 + 0.5 * (bounds.height - 2), 2);
}

// The car's window resizes the display, which GNOME's compositor does by replacing its monitor
// and the X server by resizing it behind the toolkit's back: the test picture follows onto the
// new rectangle, and the page reads pictures drawn after the resize.
TEST_F(SessionOnTheDisplay, ThePictureFollowsTheDisplayThroughAResize)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWithThePicture(options()));
    // The page answers the session's "viewAsk" with its own window first.
    ASSERT_TRUE(until(
        [&] {
            return logged(
                "display refitted to the car's window: 1280x720 points, sending 1280x720");
        },
        45s));

    harness.car({{"say", "view"}, {"value", {{"w", 1000}, {"h", 600}}}});
    harness.waitForReceiver("r.stats.frameWidth === 1000 && r.stats.frameHeight === 600", 45s);
    const RectF bounds = extraDisplayBounds();
    EXPECT_EQ(bounds.width, 1000);
    EXPECT_EQ(bounds.height, 600);
    const std::int64_t resized = milliseconds(Clock::now());
    harness.waitForReceiver("r.picture.latest !== null && r.picture.latest.drawn > "
                                + std::to_string(resized),
                            45s);
}

// The window system takes the extra display away: the session ends by itself. The capture's stop
// and the display's removal race to the session, which gives the reason of the one it hears
// first (the capture's names screen recording, wrongly: to be mended in the session).
TEST_F(SessionOnTheDisplay, EndsWhenTheWindowSystemRemovesTheDisplay)
{
    ASSERT_NO_FATAL_FAILURE(goLiveWithThePicture(options()));

    desktop.removeExtraDisplay();
    ASSERT_TRUE(until([&] { return endedWith.has_value(); }, 30s));
    EXPECT_THAT(*endedWith,
                testing::AnyOf(std::string(startTexts::displayRemoved),
                               std::string(sessionTexts::captureEnded)));
    EXPECT_FALSE(session->isRunning());
}

} // namespace
