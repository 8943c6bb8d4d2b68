/*
 * Drives a FrameSource on virtual time, so that its one-second keep-alive ticks fall at exact
 * moments. Pictures go in through push(), time.advance() sets off the ticks, and a fake video
 * source at the far end notes what arrives, with its stamp and thread. Nothing is repeated unless
 * startKeepAlive() was called first. Two tests add real threads: one checks the stamps under
 * contention, the other that a blocked repeat leaves push() free. The last test covers the frame
 * counter.
 */
#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "TolvoStream/sources/FrameCounter.h"
#include "TolvoStream/sources/FrameSource.h"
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
    // An nv12 picture of 2 by 2 pixels takes 6 bytes: 4 for brightness and 2 for the one colour
    // pair they share.
    std::uint8_t m_bytes[6] = {};
};

// Records what reaches the video source, from whichever thread.
class RecordingSource final : public rtc::VideoSource
{
public:
    struct Delivery
    {
        // For comparing identity only: the pointer does not keep the buffer alive, so it must not
        // be read through.
        const PixelBuffer *pixels;
        std::int64_t stampNs;
        std::thread::id thread;
    };

    void adaptOutputFormat(int, int, int) override {}

    void onFrame(const rtc::VideoFrame &frame) override
    {
        std::lock_guard lock(m_mutex);
        m_deliveries.push_back({frame.buffer.get(), frame.timestampNs, std::this_thread::get_id()});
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
    // The 90 pushes span 2.97 s and so meet the ticks at 1 s and 2 s. The last pushes before these
    // are at 0.99 s and 1.98 s, only 10 and 20 ms earlier, far too recent for a repeat.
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
    // The tick at 2 s finds the push 1.9 s old and repeats it, and those at 3 s and 4 s do so
    // again. Each repeat is stamped with its tick's time, not with the push's.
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
    // Zero also shows that the second startKeepAlive() left no timer of its own behind.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(FrameSourceTest, AGoneVideoSourceGetsNothingAndNothingFails)
{
    source->startKeepAlive();
    source->push(picture);
    // Drops the test's reference to the sink. The push and the three ticks that follow have no
    // receiver, and all that is asked of them is to return normally.
    sink.reset();
    source->push(picture);
    time.advance(3s);
}

// Two producers and the keep-alive at once: whatever the interleaving, no two deliveries share a
// stamp, and each thread's deliveries carry increasing stamps.
TEST_F(FrameSourceTest, StampsStayUniqueAndIncreasingWithTwoProducersAndTheKeepAlive)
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
    // The ticking thread loops until this is cleared; joining it first would never return.
    running = false;
    ticking.join();

    const std::vector<RecordingSource::Delivery> delivered = sink->deliveries();
    // 1 push up front and 2 times 500 make 1001; repeats come on top, in a number that depends on
    // the scheduling.
    EXPECT_GE(delivered.size(), 1001u);
    // Order is checked within a thread only: between the giving of a stamp and its recording
    // another thread may get in first, so the list as a whole need not be sorted.
    std::map<std::thread::id, std::int64_t> lastOfThread;
    std::vector<std::int64_t> all;
    for (const auto &delivery : delivered) {
        const auto last = lastOfThread.find(delivery.thread);
        if (last != lastOfThread.end()) {
            ASSERT_LT(last->second, delivery.stampNs) << "within one thread";
        }
        lastOfThread[delivery.thread] = delivery.stampNs;
        all.push_back(delivery.stampNs);
    }
    std::ranges::sort(all);
    EXPECT_EQ(std::ranges::adjacent_find(all), all.end()) << "a stamp given twice";
}

// Holds every repeat that reaches it until the capture's next frame has arrived, or until the
// safety limit, which only a held-up capture reaches.
class HoldingSource final : public rtc::VideoSource
{
public:
    void adaptOutputFormat(int, int, int) override {}

    // Tells the two callers apart by their thread. The repeat's wait gives up the mutex, so the
    // capture's call can get in and end it. If the fresh frame were stuck behind the repeat, the
    // wait would run out after 10 s and m_repeatGaveUp would record that.
    void onFrame(const rtc::VideoFrame &) override
    {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == m_capture) {
            m_freshArrived = true;
            m_changed.notify_all();
            return;
        }
        m_repeatHeld = true;
        m_changed.notify_all();
        m_repeatGaveUp = !m_changed.wait_for(lock, 10s, [this] { return m_freshArrived; });
    }

    bool waitForHeldRepeat()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_repeatHeld; });
    }

    bool repeatGaveUp()
    {
        std::lock_guard lock(m_mutex);
        return m_repeatGaveUp;
    }

    // Clears the flag that the first push has set. Otherwise the wait in onFrame() would be over
    // before it began and the test would prove nothing.
    void expectFresh()
    {
        std::lock_guard lock(m_mutex);
        m_freshArrived = false;
    }

private:
    // The thread that constructs the object counts as the capture, so it must also be the one that
    // pushes.
    const std::thread::id m_capture = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_repeatHeld = false;
    bool m_freshArrived = false;
    bool m_repeatGaveUp = false;
};

// A repeat that is slow to hand on (the video source copies the picture) must not hold up the
// capture's next frame.
TEST(FrameSourceDelivery, ASlowRepeatDoesNotHoldUpAFreshFrame)
{
    VirtualTime time;
    const auto sink = std::make_shared<HoldingSource>();
    const auto source = FrameSource::create(sink, time, time);
    source->startKeepAlive();
    source->push(std::make_shared<Still>());
    sink->expectFresh();

    // The tick needs a thread of its own, since its repeat blocks inside onFrame() until the push
    // below.
    std::jthread ticking([&] { time.advance(1s); });
    ASSERT_TRUE(sink->waitForHeldRepeat());
    source->push(std::make_shared<Still>());
    // m_repeatGaveUp is written only when the held call ends, so the thread must finish before it
    // is read.
    ticking.join();

    EXPECT_FALSE(sink->repeatGaveUp()) << "the fresh frame waited behind the repeat";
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
