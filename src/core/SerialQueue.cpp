/*
 * Runs a worker thread over two stores guarded by one mutex: a FIFO of posted items and a multimap
 * of timers ordered by deadline. Callers add to either under the lock and then wake the thread.
 * The loop in run() takes posted work first and a due timer only when none is left. It lets go of
 * the lock while an item runs, so that work may itself post, schedule or cancel.
 */
#include "SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>

#include <pthread.h>

#include "Log.h"

namespace {

// pthread_setname_np refuses a longer name instead of cutting it.
constexpr std::size_t maxThreadNameLength = 15;

// "app.audio.capture" gives "capture"; a label without a dot is used whole.
std::string threadName(const std::string &label)
{
    const auto dot = label.rfind('.');
    const std::string last = dot == std::string::npos ? label : label.substr(dot + 1);
    return last.substr(0, maxThreadNameLength);
}

// An exception leaving the thread function would end the process, so it stops here and the next
// item still runs.
void runLogged(const SerialQueue::Work &work, const std::string &label)
{
    try {
        work();
    } catch (const std::exception &error) {
        qCWarning(lcCore, "work on queue %s failed: %s", label.c_str(), error.what());
    } catch (...) {
        qCWarning(lcCore, "work on queue %s failed", label.c_str());
    }
}

} // namespace

// Shared with the timer handles, which may be cancelled after the queue is gone.
struct SerialQueue::Shared
{
    using Deadline = std::chrono::steady_clock::time_point;

    struct Timed
    {
        std::uint64_t id = 0;
        Duration interval{};
        Work work;
    };

    std::mutex mutex;
    // The _any variant has waits that take a stop token, so request_stop() wakes the thread
    // without a notify.
    std::condition_variable_any wake;
    std::deque<Work> work;
    std::multimap<Deadline, Timed> timed;
    std::uint64_t nextTimedId = 1;
    bool timedChanged = false; // tells a waiting thread to look at the deadlines again

    // Searches by id through the whole map, which is ordered by deadline. The thread is not woken:
    // at the old deadline it finds the timer gone and waits again.
    void cancel(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        std::erase_if(timed, [id](const auto &entry) { return entry.second.id == id; });
    }

    void run(std::stop_token stop, const std::string &label);
};

SerialQueue::SerialQueue(std::string label)
    : m_label(std::move(label))
    , m_shared(std::make_shared<Shared>())
    , m_thread(
          [shared = m_shared, label = m_label](std::stop_token stop) { shared->run(stop, label); })
{}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->timed.clear();
    }
    m_thread.request_stop();
    // A thread cannot join itself.
    if (isCurrent()) {
        // The last owner let go from work on this very queue: the thread ends by itself once that
        // work returns, keeping the shared state it needs.
        m_thread.detach();
        return;
    }
    m_thread.join();
}

void SerialQueue::post(Work work)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->work.push_back(std::move(work));
    }
    m_shared->wake.notify_one();
}

void SerialQueue::postSync(Work work)
{
    // Waiting here for the queue's own thread would never end.
    if (isCurrent()) {
        work();
        return;
    }
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    // Captured by reference because a packaged_task cannot be copied, as std::function requires.
    // The task stores what the work throws and get() rethrows it to the caller, so runLogged()
    // sees no exception.
    post([&task] { task(); });
    done.get();
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

Timer SerialQueue::schedule(Duration delay, Duration interval, Work work)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        id = m_shared->nextTimedId++;
        m_shared->timed.emplace(std::chrono::steady_clock::now() + delay,
                                Shared::Timed{id, interval, std::move(work)});
        // The new timer may be due before the one the thread is waiting for; the flag ends that
        // wait so the earliest deadline is read afresh.
        m_shared->timedChanged = true;
    }
    m_shared->wake.notify_one();
    // The weak pointer lets a handle outlive the queue without keeping its state alive; cancelling
    // then does nothing.
    return Timer([id, weak = std::weak_ptr<Shared>(m_shared)] {
        if (auto shared = weak.lock()) {
            shared->cancel(id);
        }
    });
}

void SerialQueue::Shared::run(std::stop_token stop, const std::string &label)
{
    pthread_setname_np(pthread_self(), threadName(label).c_str());

    std::unique_lock lock(mutex);
    const auto woken = [this] {
        return !work.empty() || timedChanged;
    };
    while (true) {
        // Cleared under the lock before the deadlines are read, so a timer added during a later
        // wait or run sets it again.
        timedChanged = false;
        if (!work.empty()) {
            Work next = std::move(work.front());
            work.pop_front();
            lock.unlock();
            runLogged(next, label);
            lock.lock();
            continue;
        }
        // Stands after the posted work and before the timers: on a stop, posted items are still
        // run, due timers are not.
        if (stop.stop_requested()) {
            return;
        }
        if (timed.empty()) {
            wake.wait(lock, stop, woken);
            continue;
        }
        // A copy: wait_until holds on to its deadline while others change the timers.
        const Deadline next = timed.begin()->first;
        if (next > std::chrono::steady_clock::now()) {
            wake.wait_until(lock, stop, next, woken);
            continue;
        }
        auto due = timed.extract(timed.begin());
        const Timed &entry = due.mapped();
        if (entry.interval.count() > 0) {
            // Put back before the work runs, so that a cancel from inside the run finds it. The
            // next deadline counts from the last one, not from now: a 100 ms timer due at 100 and
            // run at 105 is next due at 200.
            timed.emplace(due.key() + entry.interval, entry);
        }
        const Work dueWork = entry.work;
        lock.unlock();
        runLogged(dueWork, label);
        lock.lock();
    }
}
