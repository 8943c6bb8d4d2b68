#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "core/SerialQueue.h"
#include "platform/capture/X11CaptureConnection.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/capture/X11Capturer.h"
#include "platform/display/X11Fixture.h"
#include "support/Arrivals.h"
#include "support/CaseName.h"
#include "support/ProbeWindow.h"
#include "support/XConnectionCutter.h"

namespace {

using testCases::PrintTo;

// Keeps what a stream hands on, with copies of its pictures: a sink that held the stream's own
// pictures would soon leave it none to read into.
class RecordingSink final : public CaptureSink
{
public:
    void didOutputSample(const CaptureSample &sample) override
    {
        CaptureSample kept = sample;
        if (kept.image) {
            kept.image = copyOf(*kept.image);
        }
        samples.add(kept);
    }

    void didStop(const std::string &reason) override { stops.add(reason); }

    Arrivals<CaptureSample> samples;
    Arrivals<std::string> stops;
};

bool complete(const CaptureSample &sample)
{
    return sample.image && sample.attachments
        && std::get<std::int64_t>(*sample.attachments->front().status) == frameStatus::complete;
}

bool idle(const CaptureSample &sample)
{
    return !sample.image && sample.attachments
        && std::get<std::int64_t>(*sample.attachments->front().status) == frameStatus::idle;
}

// A display of 640 × 366 points, a monitor of 1280 × 732 pixels right of the main screen,
// captured at its own size ten times a second; the pointer rests on the main screen.
class X11StreamFixture : public X11Fixture
{
protected:
    static constexpr XvfbDesktop::Rect monitor{1920, 0, 1280, 732};

    explicit X11StreamFixture(XvfbDesktop::Layout layout)
        : X11Fixture(layout)
    {}

    std::unique_ptr<CaptureStream> makeStream(DisplayId id)
    {
        auto stream = service.makeStream(id, {1280, 732, {1, 10}, true, 3}, sink);
        stream->addScreenOutput(queue);
        return stream;
    }

    // The first picture handed on after the first `seen` samples; null when none comes. Callers
    // count the samples before they change the screen: the picture may be taken before the
    // change's own call returns.
    std::shared_ptr<const PixelBuffer> pictureAfter(std::size_t seen)
    {
        std::shared_ptr<const PixelBuffer> picture;
        sink.samples.waitUntil([&](const std::vector<CaptureSample> &samples) {
            const auto found = std::find_if(samples.begin() + seen, samples.end(), complete);
            picture = found == samples.end() ? nullptr : found->image;
            return picture != nullptr;
        });
        return picture;
    }

    // Waits for a complete picture after the next few idle ones: a still screen has settled.
    void settle()
    {
        ASSERT_TRUE(sink.samples.waitUntil([](const auto &samples) {
            return samples.size() >= 3 && idle(samples.back()) && idle(samples[samples.size() - 2]);
        }));
    }

    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    X11CaptureService service{*server};
    RecordingSink sink;
    SerialQueue queue{"test.capture"};
};

class X11Stream : public X11StreamFixture, public testing::WithParamInterface<DesktopCase>
{
protected:
    X11Stream()
        : X11StreamFixture(GetParam().layout)
    {}
};

TEST_P(X11Stream, SendsAPictureFirstAndThenReportsAStillScreenIdle)
{
    const ProbeWindow painted(monitor, 0x3366CC);
    const auto stream = makeStream(display->displayID());
    stream->startCapture();
    settle();

    const auto samples = sink.samples.values();
    ASSERT_TRUE(complete(samples.front()));
    EXPECT_EQ(samples.front().image->width(), 1280);
    EXPECT_EQ(nv12At(*samples.front().image, 640, 366).y, 100);
    EXPECT_EQ(std::count_if(samples.begin(), samples.end(), complete), 1);
    EXPECT_GT(samples.back().displayTime.value, samples.front().displayTime.value);
    EXPECT_EQ(samples.front().displayTime.timescale, 1'000'000'000);
}

TEST_P(X11Stream, OnlyDrawingInsideTheDisplayMakesANewPicture)
{
    const auto stream = makeStream(display->displayID());
    stream->startCapture();
    settle();

    const std::size_t before = sink.samples.size();
    const ProbeWindow elsewhere({200, 200, 300, 300}, 0xFF0000);
    ASSERT_TRUE(sink.samples.waitForMore(3));
    const auto afterElsewhere = sink.samples.values();
    EXPECT_TRUE(std::all_of(afterElsewhere.begin() + before, afterElsewhere.end(), idle));

    const std::size_t seen = sink.samples.size();
    const ProbeWindow inside({2000, 100, 300, 300}, 0xFFFFFF);
    const auto picture = pictureAfter(seen);
    ASSERT_TRUE(picture);
    EXPECT_EQ(nv12At(*picture, 200, 120).y, 235);
}

// Each sample's kind and time after `from`, for a failure's message.
std::string timeline(const std::vector<CaptureSample> &samples, const CaptureSample &from)
{
    std::string text = "samples (ms after the still report):";
    for (const CaptureSample &sample : samples) {
        text += complete(sample) ? " picture " : idle(sample) ? " idle " : " other ";
        text += std::to_string((sample.displayTime.value - from.displayTime.value) / 1'000'000);
    }
    return text;
}

// The interval bounds how often pictures come, not how late: after a still interval, a drawing is
// taken as it lands rather than at the next tick, an interval on.
TEST_P(X11Stream, ADrawingAfterAStillIntervalIsTakenAsItLands)
{
    constexpr std::int64_t intervalSeconds = 5;
    const auto stream =
        service.makeStream(display->displayID(), {1280, 732, {intervalSeconds, 1}, true, 3}, sink);
    stream->addScreenOutput(queue);
    stream->startCapture();
    // The first picture at once, an idle report an interval later.
    ASSERT_TRUE(sink.samples.waitUntil([](const auto &samples) { return samples.size() >= 2; }));
    const CaptureSample stillReport = sink.samples.values()[1];
    ASSERT_TRUE(idle(stillReport));

    const ProbeWindow inside({2000, 100, 300, 300}, 0xFFFFFF);
    ASSERT_TRUE(pictureAfter(2));
    const CaptureSample taken = sink.samples.values()[2];
    ASSERT_TRUE(complete(taken));
    EXPECT_LT(taken.displayTime.value - stillReport.displayTime.value,
              intervalSeconds * 1'000'000'000)
        << timeline(sink.samples.values(), stillReport);
}

TEST_P(X11Stream, APointerMovingOverAStillPictureMakesPicturesWithThePointerIn)
{
    if (GetParam().layout != XvfbDesktop::Layout::whole) {
        GTEST_SKIP() << "the pointer cannot go onto our display here";
    }
    const ProbeWindow painted(monitor, 0xFFFFFF);
    const auto stream = makeStream(display->displayID());
    stream->startCapture();
    settle();

    std::size_t seen = sink.samples.size();
    desktop.warpPointer({monitor.x + 400, monitor.y + 300});
    const auto withPointer = pictureAfter(seen);
    ASSERT_TRUE(withPointer);
    int drawn = 0;
    for (int y = 290; y < 310; ++y) {
        for (int x = 390; x < 410; ++x) {
            drawn += nv12At(*withPointer, x, y).y != 235 ? 1 : 0;
        }
    }
    EXPECT_GT(drawn, 0) << "no pointer around its position";

    seen = sink.samples.size();
    desktop.warpPointer({100, 100}); // leaving the display changes the picture too
    const auto without = pictureAfter(seen);
    ASSERT_TRUE(without);
    EXPECT_EQ(nv12At(*without, 400, 300).y, 235);
}

TEST_P(X11Stream, ReportsAStopWhenTheMonitorIsDeleted)
{
    const auto stream = makeStream(display->displayID());
    stream->startCapture();
    settle();

    desktop.deleteMonitor(monitorName(*display));
    ASSERT_TRUE(sink.stops.waitUntil([](const auto &reasons) { return !reasons.empty(); }));
    EXPECT_EQ(sink.stops.values(), std::vector<std::string>{"the display was removed"});
}

TEST_P(X11Stream, ABrokenConnectionIsReportedAndTheProcessGoesOn)
{
    XConnectionCutter cutter;
    X11CaptureService throughCutter(*server, {cutter.displayName()});
    auto stream =
        throughCutter.makeStream(display->displayID(), {1280, 732, {1, 10}, true, 3}, sink);
    stream->addScreenOutput(queue);
    stream->startCapture();
    settle();

    cutter.cut();
    ASSERT_TRUE(sink.stops.waitUntil([](const auto &reasons) { return !reasons.empty(); }));
    EXPECT_EQ(sink.stops.values(),
              std::vector<std::string>{"the connection to the X server broke"});
    stream.reset();
    EXPECT_TRUE(service.shareableContent().error == std::nullopt) << "other connections live on";
}

TEST_P(X11Stream, TheContentListsEveryDisplayInPoints)
{
    const ShareableContent content = service.shareableContent();
    EXPECT_EQ(content.error, std::nullopt);
    ASSERT_EQ(content.displays.size(), 2u);
    // The server lists the monitors that clients set before its own.
    const auto ours =
        std::find_if(content.displays.begin(), content.displays.end(), [&](const auto &listed) {
            return listed.id == display->displayID();
        });
    ASSERT_NE(ours, content.displays.end());
    EXPECT_EQ(ours->widthPoints, 640);
    EXPECT_EQ(ours->heightPoints, 366);

    X11CaptureService nowhere(*server, {":9999"});
    EXPECT_EQ(nowhere.shareableContent().error, "no X server answers at \":9999\"");
}

// The capture one tick at a time, as its thread drives it.
class X11CapturerTicks : public X11StreamFixture
{
protected:
    X11CapturerTicks()
        : X11StreamFixture(XvfbDesktop::Layout::whole)
    {}

    std::unique_ptr<X11Capturer> makeCapturer(int pixelsWide = 1280, int pixelsHigh = 732)
    {
        auto connection = X11CaptureConnection::open("");
        EXPECT_TRUE(connection) << connection.reason();
        return std::make_unique<X11Capturer>(
            *std::move(connection),
            display->displayID(),
            StreamConfiguration{pixelsWide, pixelsHigh, {1, 10}, true, 3});
    }

    // The next picture the capturer reads, once what changed reached it; null when none comes.
    static std::shared_ptr<const PixelBuffer> nextPicture(X11Capturer &capturer)
    {
        const auto safety = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < safety) {
            const X11Capturer::Tick tick = capturer.tick();
            if (tick.stopped) {
                return nullptr;
            }
            if (tick.sample && tick.sample->image) {
                return tick.sample->image;
            }
            capturer.waitForActivity(std::chrono::steady_clock::now()
                                         + std::chrono::milliseconds(100),
                                     -1);
        }
        return nullptr;
    }
};

// An encoder busy with one picture and the next waiting for it: the capture reads no third, however
// the screen changes, and takes the newest picture as soon as one is let go.
TEST_F(X11CapturerTicks, ReadsNothingWhileConsumersWorkOnAsManyPicturesAsCanBeAhead)
{
    const auto capturer = makeCapturer();
    const X11Capturer::Tick first = capturer->tick();
    ASSERT_TRUE(first.sample && first.sample->image);
    std::vector<std::shared_ptr<const void>> claims;
    for (int claim = 0; claim < X11Capturer::claimedAtMost; ++claim) {
        claims.push_back(first.sample->image->claim());
    }

    const ProbeWindow drawn({2000, 100, 300, 300}, 0xFFFFFF);
    // Idle reports until the drawing reaches the capture; the tick after it is the one that counts.
    const auto safety = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    X11Capturer::Tick held;
    do {
        capturer->waitForActivity(std::chrono::steady_clock::now() + std::chrono::milliseconds(100),
                                  -1);
        held = capturer->tick();
    } while (held.sample && !held.sample->image && std::chrono::steady_clock::now() < safety);
    EXPECT_FALSE(held.stopped);
    EXPECT_FALSE(held.sample) << "a picture was read while the consumers could take none";

    claims.pop_back();
    const X11Capturer::Tick taken = capturer->tick();
    ASSERT_TRUE(taken.sample && taken.sample->image);
    EXPECT_EQ(nv12At(*taken.sample->image, 200, 120).y, 235);
}

struct PictureSize
{
    std::string name;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

class X11CapturerRows : public X11CapturerTicks, public testing::WithParamInterface<PictureSize>
{};

// Between pictures the capture reads only the rows drawn in, and the pointer's: each picture is
// still the whole display as a capture started afresh reads it.
TEST_P(X11CapturerRows, APictureOfTheRowsDrawnInIsTheWholeDisplay)
{
    const int wide = GetParam().pixelsWide;
    const int high = GetParam().pixelsHigh;
    const auto capturer = makeCapturer(wide, high);
    ASSERT_TRUE(nextPicture(*capturer));

    std::vector<std::unique_ptr<ProbeWindow>> drawings;
    std::shared_ptr<const PixelBuffer> picture;
    for (const auto &[rect, rgb] : {std::pair{XvfbDesktop::Rect{2000, 100, 300, 40}, 0xFFFFFFu},
                                    std::pair{XvfbDesktop::Rect{1950, 600, 40, 7}, 0x3366CCu},
                                    std::pair{XvfbDesktop::Rect{2600, 690, 200, 42}, 0xCC3333u}}) {
        drawings.push_back(std::make_unique<ProbeWindow>(rect, rgb));
        picture = nextPicture(*capturer);
        ASSERT_TRUE(picture);
    }
    // The pointer over the display and away again: where it was is the display once more.
    desktop.warpPointer({monitor.x + 400, monitor.y + 300});
    ASSERT_TRUE(nextPicture(*capturer));
    desktop.warpPointer({100, 100});
    picture = nextPicture(*capturer);
    ASSERT_TRUE(picture);

    const auto afresh = makeCapturer(wide, high);
    const std::shared_ptr<const PixelBuffer> whole = nextPicture(*afresh);
    ASSERT_TRUE(whole);
    EXPECT_EQ(firstDifference(*picture, *whole), "");
}

INSTANTIATE_TEST_SUITE_P(X11CaptureStream,
                         X11CapturerRows,
                         testing::Values(PictureSize{"AtTheDisplaysSize", 1280, 732},
                                         PictureSize{"ScaledToHalf", 640, 366}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(X11CaptureStream,
                         X11Stream,
                         testing::ValuesIn(desktopCases()),
                         CaseName());

struct StartFailure
{
    std::string name;
    std::string displayName;
    bool ownDisplay = true;
    StreamConfiguration configuration;
    std::string reason;
};

std::vector<StartFailure> startFailures()
{
    const StreamConfiguration fine{1280, 732, {1, 10}, true, 3};
    return {
        {"NoServer", ":9999", true, fine, "no X server answers at \":9999\""},
        {"NotAMonitor", "", false, fine, "the display to capture is not on the X screen"},
        {"NoPictureSize",
         "",
         true,
         {0, 732, {1, 10}, true, 3},
         "the capture's picture size is not positive"},
        {"NoFrameRate",
         "",
         true,
         {1280, 732, {1, 0}, true, 3},
         "the capture's frame rate is not positive"},
    };
}

class X11StreamStart : public X11StreamFixture, public testing::WithParamInterface<StartFailure>
{
protected:
    X11StreamStart()
        : X11StreamFixture(XvfbDesktop::Layout::whole)
    {}
};

TEST_P(X11StreamStart, FailsWithTheReason)
{
    const StartFailure &failure = GetParam();
    X11CaptureService at(*server, {failure.displayName});
    const DisplayId id = failure.ownDisplay ? display->displayID() : 1;
    const auto stream = at.makeStream(id, failure.configuration, sink);
    stream->addScreenOutput(queue);
    try {
        stream->startCapture();
        FAIL() << "started";
    } catch (const CaptureError &error) {
        EXPECT_EQ(error.description(), failure.reason);
    }
    stream->stopCapture();
}

INSTANTIATE_TEST_SUITE_P(X11CaptureStream,
                         X11StreamStart,
                         testing::ValuesIn(startFailures()),
                         CaseName());

} // namespace
