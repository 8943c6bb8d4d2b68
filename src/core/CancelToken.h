#pragma once

#include <stop_token>

// Asks a running operation to give up. Copies share one state, so the owner keeps one copy and
// hands others to the work it starts. Cancel on the main thread: the callbacks that wake
// cancellable waits run on the thread that cancels.
class CancelToken
{
public:
    void cancel() noexcept { m_source.request_stop(); }

    bool isCancelled() const noexcept { return m_source.stop_requested(); }

    std::stop_token stopToken() const noexcept { return m_source.get_token(); }

private:
    std::stop_source m_source;
};
