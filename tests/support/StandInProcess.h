#pragma once

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A process that only waits: a child of the test, so that the test can end and reap it, and
// which dies with the test should the test end first. Stands in for a process another one
// waits for.
class StandInProcess
{
public:
    StandInProcess()
        : m_pid(::fork())
    {
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::pause();
            ::_exit(0);
        }
    }

    ~StandInProcess() { end(); }

    StandInProcess(const StandInProcess &) = delete;
    StandInProcess &operator=(const StandInProcess &) = delete;

    pid_t pid() const { return m_pid; }

    // Kills and reaps it: afterwards no process, not even a zombie, has its pid.
    void end()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid;
};
