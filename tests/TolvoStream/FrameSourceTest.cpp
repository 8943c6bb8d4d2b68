#include <thread>

#include <gtest/gtest.h>

#include "TolvoStream/FrameCounter.h"
#include "TolvoStream/FrameSource.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;

namespace {

// A picture is only ever passed along; its contents play no part.
class Still final : public PixelBuffer
{
public:
    Format format() const override { return Format::nv12; }

    int width() const override { return 2; }

    int height() const override { return 2; }

    const std::uint8_t *plane(int) const override { return m_bytes; }

    int stride(int) const override { return 2; }

private:
    std::uint8_t m_bytes[6] = {};
};

// Records what reaches the video source, from whichever thread.
class RecordingSource final : public rtc::VideoSource
{
public:
    struct Delivery
    {
        const PixelBuffer *pixels;
        std::int64_t stampNs;
    };

    void adaptOutputFormat(int, int, int) override {}

    void onFrame(const rtc::VideoFrame &frame) override
    {
        std::lock_guard lock(m_mutex);
        m_deliveries.push_back({frame.buffer.get(), frame.timestampNs});
    }

    std::vector<Delivery> deliveries()
    {
        std::lock_guard lock(m_mutex);
        return m_deliveries;
    }

private:
    std::mutex m_mutex;
    std::vector<Delivery> m_deliveries;
};

class FrameSourceTest : public testing::Test
{
protected:
    std::vector<std::int64_t> stamps()
    {
        std::vector<std::int64_t> result;
        for (const auto &delivery : sink->deliveries()) {
            result.push_back(delivery.stampNs);
        }
        return result;
    }

    VirtualTime time;
    std::shared_ptr<RecordingSource> sink = std::make_shared<RecordingSource>();
    std::shared_ptr<FrameSource> source = FrameSource::create(sink, time, time);
    std::shared_ptr<const PixelBuffer> picture = std::make_shared<Still>();
};

TEST_F(FrameSourceTest, FramesEvery33MillisecondsAreNeverRepeated)
{
    source->startKeepAlive();
    for (int frame = 0; frame < 90; ++frame) {
        source->push(picture);
        time.advance(33ms);
    }
    EXPECT_EQ(sink->deliveries().size(), 90u);
}

TEST_F(FrameSourceTest, AStillPictureIsRepeatedOnceATickFromTheFirstTickAfter950Milliseconds)
{
    source->startKeepAlive();
    time.advance(100ms);
    source->push(picture); // at 0.1 s: the tick at 1 s is only 0.9 s later
    time.advance(900ms);
    EXPECT_EQ(stamps(), (std::vector<std::int64_t>{100'000'000}));
    time.advance(3s);
    EXPECT_EQ(
        stamps(),
        (std::vector<std::int64_t>{100'000'000, 2'000'000'000, 3'000'000'000, 4'000'000'000}));
    for (const auto &delivery : sink->deliveries()) {
        EXPECT_EQ(delivery.pixels, picture.get()) << "the producer's buffer, not a copy";
    }
}

TEST_F(FrameSourceTest, APushHalfASecondBeforeATickPutsTheRepeatOffToTheNextTick)
{
    source->startKeepAlive();
    time.advance(1500ms); // ticks at 1 s with nothing to send
    source->push(picture);
    time.advance(500ms);
    EXPECT_EQ(sink->deliveries().size(), 1u) << "no repeat at 2 s";
    time.advance(1s);
    EXPECT_EQ(sink->deliveries().size(), 2u) << "a repeat at 3 s";
}

TEST_F(FrameSourceTest, NothingIsRepeatedBeforeTheFirstPushOrAfterTheLastPictureIsForgotten)
{
    source->startKeepAlive();
    source->startKeepAlive(); // one timer all the same
    time.advance(3s);
    EXPECT_TRUE(sink->deliveries().empty());
    source->push(picture);
    source->forgetLast();
    time.advance(3s);
    EXPECT_EQ(sink->deliveries().size(), 1u);
    source->push(picture);
    source->stopKeepAlive();
    time.advance(3s);
    EXPECT_EQ(sink->deliveries().size(), 2u);
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(FrameSourceTest, AGoneVideoSourceGetsNothingAndNothingFails)
{
    source->startKeepAlive();
    source->push(picture);
    sink.reset();
    source->push(picture);
    time.advance(3s);
}

// Two producers and the keep-alive at once: whatever the interleaving, the stamps reach the
// video source in increasing order.
TEST_F(FrameSourceTest, StampsIncreaseAtTheSinkWithTwoProducersAndTheKeepAlive)
{
    source->startKeepAlive();
    source->push(picture);
    std::atomic<bool> running = true;
    std::vector<std::jthread> producers;
    for (int producer = 0; producer < 2; ++producer) {
        producers.emplace_back([&] {
            for (int frame = 0; frame < 500; ++frame) {
                source->push(picture);
            }
        });
    }
    std::jthread ticking([&] {
        while (running) {
            time.advance(1s); // every tick finds the picture still: 1 s passed since any push
        }
    });
    for (auto &producer : producers) {
        producer.join();
    }
    running = false;
    ticking.join();

    const std::vector<std::int64_t> delivered = stamps();
    EXPECT_GE(delivered.size(), 1001u);
    for (std::size_t i = 1; i < delivered.size(); ++i) {
        ASSERT_LT(delivered[i - 1], delivered[i]) << "at delivery " << i;
    }
}

TEST(FrameCounter, TakingGivesTheFramesSinceTheLastTakeAndStartsAgain)
{
    FrameCounter counter;
    for (int i = 0; i < 7; ++i) {
        counter.count();
    }
    EXPECT_EQ(counter.take(), 7);
    EXPECT_EQ(counter.take(), 0);
    counter.count();
    EXPECT_EQ(counter.take(), 1);
}

} // namespace
