#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>

// The last `capacity` distinct values seen, to refuse a repeat (a replayed note's nonce) without
// growing without bound: beyond the capacity the oldest is forgotten.
template<class T>
class RecentlySeen
{
public:
    explicit RecentlySeen(std::size_t capacity)
        : m_capacity(capacity)
    {}

    // False when the value is among those kept; otherwise keeps it.
    bool add(const T &value)
    {
        if (contains(value)) {
            return false;
        }
        m_values.push_back(value);
        if (m_values.size() > m_capacity) {
            m_values.pop_front();
        }
        return true;
    }

    bool contains(const T &value) const
    {
        return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
    }

    std::size_t size() const { return m_values.size(); }

private:
    std::size_t m_capacity;
    std::deque<T> m_values;
};
