#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

// The waits an owner has handed out and must end when it closes. Each wait leaves as soon as it
// completes, so an owner that lives for hours holds only what is still outstanding. Closing ends
// the waits from the event loop, never inside the closing call: whoever awaited them resumes after
// the closer has finished, not in the middle of it. Main thread only.
class PendingWaits
{
public:
    using Key = std::uint64_t;
    using Abandon = std::function<void()>;

    PendingWaits() = default;
    PendingWaits(const PendingWaits &) = delete;
    PendingWaits &operator=(const PendingWaits &) = delete;

    // `abandon` ends the wait when the owner closes first.
    Key add(Abandon abandon);
    // The wait ended on its own; a key already gone is ignored.
    void complete(Key key);
    // Every outstanding wait is ended by a queued call to the main thread.
    void abandonAll();

    std::size_t size() const { return m_waits.size(); }

private:
    Key m_next = 0;
    std::map<Key, Abandon> m_waits;
};
