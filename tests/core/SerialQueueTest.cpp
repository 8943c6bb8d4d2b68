/*
 * Runs a serial queue on its real thread and checks order, blocking posts, shutdown and timers.
 * Work runs one piece at a time, so state touched just by queued work needs no lock, while state
 * shared with the test thread is guarded by a mutex, an atomic or postSync(). Timing is real here,
 * so the tests assert order and counts rather than exact moments.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "core/SerialQueue.h"

using namespace std::chrono_literals;

namespace {

TEST(SerialQueue, RunsWorkFromManyThreadsOneAtATimeInPostOrderPerThread)
{
    SerialQueue queue("test.order");
    constexpr int perThread = 500;
    std::vector<int> seen[2];
    std::atomic<int> running = 0;
    bool overlapped = false;
    {
        // The threads join at the end of this block, so the 1000 posts are made before the
        // postSync() below.
        std::jthread producers[2];
        for (int p = 0; p < 2; ++p) {
            producers[p] = std::jthread([&, p] {
                for (int i = 0; i < perThread; ++i) {
                    queue.post([&, p, i] {
                        // fetch_add returns the count before it, so anything but 0 means that
                        // another piece of work was still running.
                        overlapped |= running.fetch_add(1) != 0;
                        seen[p].push_back(i);
                        running.fetch_sub(1);
                    });
                }
            });
        }
    }
    // Empty work as a barrier: it runs after what was posted earlier, and the vectors can then be
    // read from this thread.
    queue.postSync([] {});
    EXPECT_FALSE(overlapped);
    for (const auto &values : seen) {
        ASSERT_EQ(values.size(), std::size_t(perThread));
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

TEST(SerialQueue, PostSyncWaitsRunsInlineOnTheQueueAndPassesOnFailures)
{
    SerialQueue queue("app.pendrowel.device.video");
    bool ran = false;
    bool nestedRanInline = false;
    queue.postSync([&] {
        ran = true;
        bool inner = false;
        queue.postSync([&] { inner = true; }); // would deadlock unless run in place
        nestedRanInline = inner;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(nestedRanInline);
    // The exception is thrown on the queue thread and must reach the caller.
    EXPECT_THROW(queue.postSync([] { throw std::runtime_error("boom"); }), std::runtime_error);

    // Linux limits a thread name to 15 characters and a terminating null. The label is longer, and
    // the thread carries its part after the last dot.
    char name[16] = {};
    queue.postSync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
    EXPECT_STREQ(name, "video");
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DestructionRunsWhatWasPostedAndDropsTimers)
{
    std::atomic<int> posted = 0;
    std::atomic<int> timed = 0;
    Timer outliving;
    {
        SerialQueue queue("test.drain");
        std::mutex gate;
        std::unique_lock hold(gate);
        queue.post([&] { std::lock_guard wait(gate); });
        for (int i = 0; i < 10; ++i) {
            queue.post([&] { ++posted; });
        }
        // Due in an hour, so the destructor has to drop it instead of waiting for it.
        outliving = queue.schedule(1h, 0ns, [&] { ++timed; });
        hold.unlock();
    }
    // The destructor returns after the ten pieces of work have run.
    EXPECT_EQ(posted, 10);
    EXPECT_EQ(timed, 0);
    outliving.cancel(); // the handle outlives its queue safely
}

TEST(SerialQueue, TimedWorkRunsOnTheQueueAndAnEarlierDeadlineWakesIt)
{
    SerialQueue queue("test.timed");
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;
    const auto record = [&](int value) {
        std::lock_guard lock(mutex);
        order.push_back(value);
        changed.notify_all();
    };
    // The late timer is scheduled first, so the queue sleeps toward it when the early one arrives.
    const Timer late = queue.schedule(50ms, 0ns, [&] { record(2); });
    const Timer early = queue.schedule(1ms, 0ns, [&] { record(1); });
    int repeats = 0;
    Timer repeating;
    {
        // The run cancels its own handle on the queue thread: it must not see the handle before
        // this thread has finished storing it.
        std::lock_guard lock(mutex);
        // Counts its runs under the mutex and cancels itself in the third, so order receives a
        // single 3 and repeats stays at 3.
        repeating = queue.schedule(1ms, 1ms, [&] {
            std::lock_guard inRun(mutex);
            if (++repeats == 3) {
                repeating.cancel();
                order.push_back(3);
                changed.notify_all();
            }
        });
    }
    std::unique_lock lock(mutex);
    // Ends when 1, 2 and 3 have been recorded; the 10 s limit turns a lost wake-up into a failure
    // instead of a hang. Whether 2 or 3 comes last is left open.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return order.size() == 3; }));
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(std::ranges::count(order, 2), 1);
    EXPECT_EQ(repeats, 3);
}

} // namespace
