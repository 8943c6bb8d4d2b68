#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "MutterBus.h"

// What the compositor's signals tell the main thread, recorded on the bus thread; `changed` wakes
// whoever waits for news. Guarded by `mutex`.
struct MutterEvents
{
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::uint32_t> streamNodes; // stream path: PipeWire node
    std::set<std::string> closedSessions;
    bool busClosed = false;
    std::uint64_t layoutChanges = 0;

    bool isClosed(const std::string &session)
    {
        return busClosed || closedSessions.contains(session);
    }

    // Takes the mutex, and wakes the waiters when the signal is news. True when it closed a
    // session.
    bool record(const MutterBus::Signal &signal);
    void recordBusClosed();
};
