#include "EventLoopScheduler.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include "core/SerialQueue.h"

namespace {

timespec toTimespec(std::chrono::nanoseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

// A main-thread timer on a timerfd, so that a wait can run on CLOCK_BOOTTIME (through sleep)
// as well as on CLOCK_MONOTONIC, with one mechanism for both.
class FdTimer : public QObject
{
public:
    FdTimer(const Scheduler::TimerSpec &spec, QObject *parent)
        : QObject(parent)
        , m_fd(timerfd_create(spec.base == Scheduler::TimeBase::continuous ? CLOCK_BOOTTIME
                                                                           : CLOCK_MONOTONIC,
                              TFD_NONBLOCK | TFD_CLOEXEC))
        , m_once(spec.interval.count() <= 0)
        , m_work(spec.work)
    {
        if (m_fd < 0) {
            throw std::system_error(errno, std::generic_category(), "timerfd_create");
        }
        // A zero it_value disarms a timerfd: a due-now timer waits one nanosecond instead.
        const auto delay = std::max(spec.delay, std::chrono::nanoseconds(1));
        const itimerspec setting{.it_interval = m_once ? timespec{} : toTimespec(spec.interval),
                                 .it_value = toTimespec(delay)};
        timerfd_settime(m_fd, 0, &setting, nullptr);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { fire(); });
    }

    ~FdTimer() override { close(m_fd); }

    void stop()
    {
        m_notifier->setEnabled(false);
        deleteLater();
    }

private:
    void fire()
    {
        std::uint64_t expirations = 0;
        if (read(m_fd, &expirations, sizeof expirations) != sizeof expirations) {
            return;
        }
        if (m_once) {
            stop();
        }
        // A copy: the work may cancel this timer, or the scheduler may be torn down inside it.
        const Scheduler::Work work = m_work;
        work();
    }

    int m_fd;
    bool m_once;
    Scheduler::Work m_work;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

struct EventLoopScheduler::Private
{
    QObject context; // owns the main-thread timers; posted work dies with it
};

EventLoopScheduler::EventLoopScheduler()
    : d(std::make_unique<Private>())
{}

EventLoopScheduler::~EventLoopScheduler() = default;

void EventLoopScheduler::post(Work work)
{
    QMetaObject::invokeMethod(&d->context, std::move(work), Qt::QueuedConnection);
}

Timer EventLoopScheduler::schedule(TimerSpec spec)
{
    if (spec.queue) {
        if (spec.base != TimeBase::uptime) {
            throw std::invalid_argument("serial queues run timers on the uptime clock only");
        }
        return spec.queue->schedule(spec.delay, spec.interval, std::move(spec.work));
    }
    QPointer<FdTimer> timer = new FdTimer(spec, &d->context);
    return Timer([timer] {
        if (timer) {
            timer->stop();
        }
    });
}
