#pragma once

#include <coroutine>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A result that arrives at most once, awaited by coroutines on the main thread. The first `fire`
// wins, later ones are refused, so an event and a time-out can race for it. A one-shot that is
// dropped before it fired resumes its waiters with an empty optional ("dropped"), so nobody is
// left hanging and each caller decides what that means. Waiters resume inside the call that
// fires or drops it. The value is handed out, not kept: the last waiter to resume takes it (the
// others get copies), so a trigger that outlives the wait holds no copy of a large result.
template<class T>
class OneShot
{
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
        std::size_t resuming = 0; // waiters resumed by the fire that have not read the value yet
    };

    // Takes its own reference: a resumed waiter may destroy every other holder of the state,
    // including the callable that is firing it.
    static bool finish(std::shared_ptr<State> state, std::optional<T> result)
    {
        if (state->done) {
            return false;
        }
        state->done = true;
        state->value = std::move(result);
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
        state->resuming = waiters.size();
        for (auto waiter : waiters) {
            waiter.resume();
        }
        return true;
    }

public:
    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {}

        bool await_ready() const noexcept { return m_state->done; }

        void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }

        std::optional<T> await_resume() const
        {
            if (m_state->resuming > 1) {
                --m_state->resuming;
                return m_state->value;
            }
            m_state->resuming = 0;
            return std::exchange(m_state->value, std::nullopt);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    OneShot() = default;
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;
    OneShot(OneShot &&) noexcept = default;
    OneShot &operator=(OneShot &&) = delete;

    ~OneShot()
    {
        if (m_state) {
            finish(m_state, std::nullopt);
        }
    }

    // False when the one-shot has already fired or was dropped.
    bool fire(T value) { return finish(m_state, std::move(value)); }

    bool isDone() const { return m_state->done; }

    // A copyable callable that fires this one-shot; safe to call after the one-shot is gone.
    auto trigger() const
    {
        return [state = m_state](T value) {
            return finish(state, std::move(value));
        };
    }

    Awaiter wait() const { return Awaiter(m_state); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
