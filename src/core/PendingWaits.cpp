/*
 * Keeps outstanding waits under keys that count up, and ends leftovers through the main thread's
 * event loop.
 */
#include "PendingWaits.h"

#include <utility>

#include "core/MainThread.h"

PendingWaits::Key PendingWaits::add(Abandon abandon)
{
    const Key key = m_next++;
    m_waits.emplace(key, std::move(abandon));
    return key;
}

void PendingWaits::complete(Key key)
{
    m_waits.erase(key);
}

void PendingWaits::abandonAll()
{
    // The map is emptied before anything is posted, so a later complete for these keys finds
    // nothing.
    for (auto &[key, abandon] : std::exchange(m_waits, {})) {
        postToMain(std::move(abandon));
    }
}
