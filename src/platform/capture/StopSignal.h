#pragma once

#include <functional>
#include <stop_token>

// A descriptor that becomes readable once a stop is requested, so that a thread waiting in poll()
// for other descriptors wakes for the stop too. When the system has no descriptor to spare it is
// -1, which poll() passes over: the stop is then noticed when the wait ends by itself.
class StopSignal
{
public:
    explicit StopSignal(const std::stop_token &stop);

    int descriptor() const { return m_descriptor.value; }

private:
    struct Descriptor
    {
        int value;
        ~Descriptor();
    };

    Descriptor m_descriptor;
    // After the descriptor, so that it is gone before the descriptor closes.
    std::stop_callback<std::function<void()>> m_onStop;
};
