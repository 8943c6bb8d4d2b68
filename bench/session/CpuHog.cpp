#include "CpuHog.h"

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the forked child of a threaded process: only system calls, then a loop that never ends.
[[noreturn]] void spin()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    volatile unsigned long long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}

} // namespace

CpuHog::CpuHog(int cores)
{
    for (int core = 0; core < cores; ++core) {
        const pid_t child = fork();
        if (child == 0) {
            spin();
        }
        if (child < 0) {
            stop();
            throw std::runtime_error("cannot start the CPU hog");
        }
        m_children.push_back(child);
    }
}

CpuHog::~CpuHog()
{
    stop();
}

void CpuHog::stop()
{
    for (const pid_t child : m_children) {
        kill(child, SIGKILL);
    }
    for (const pid_t child : m_children) {
        waitpid(child, nullptr, 0);
    }
    m_children.clear();
}
