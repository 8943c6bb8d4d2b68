#pragma once

#include <thread>

#include "SoundTap.h"

// Whether a tap could be made, followed on a thread of its own ("pa-watch") over one connection:
// a server answers and its default sink has a monitor to record. It answers once connected, and
// again whenever a sink or the server's settings (the default sink among them) change; no server,
// one that does not answer in time, or a lost connection answer false, once.
class PulseTapWatch final : public TapWatch
{
public:
    explicit PulseTapWatch(TapPossibleHandler onAnswer);
    ~PulseTapWatch() override;

    PulseTapWatch(const PulseTapWatch &) = delete;
    PulseTapWatch &operator=(const PulseTapWatch &) = delete;

private:
    void follow(const std::stop_token &stop);

    TapPossibleHandler m_onAnswer;
    std::jthread m_thread; // last: stopped and joined before the handler goes
};
