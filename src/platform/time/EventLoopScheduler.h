#pragma once

#include <memory>

#include "core/Scheduler.h"

// The real scheduler on the Qt event loop of the main thread, its timers on timerfds.
class EventLoopScheduler final : public Scheduler
{
public:
    EventLoopScheduler();
    ~EventLoopScheduler() override;

    void post(Work work) override;
    Timer schedule(TimerSpec spec) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
