#pragma once

#include <vector>

#include <sys/types.h>

// Keeps cores busy while it lives, as a user's compile beside the session would: one child
// process per core spinning at ordinary priority, started by the constructor and killed by PID
// in the destructor. A child dies with the benchmark too.
class CpuHog
{
public:
    explicit CpuHog(int cores);
    ~CpuHog();

    CpuHog(const CpuHog &) = delete;
    CpuHog &operator=(const CpuHog &) = delete;

private:
    void stop();

    std::vector<pid_t> m_children;
};
