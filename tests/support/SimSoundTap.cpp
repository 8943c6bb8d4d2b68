/*
 * Builds a chain of tap, device and reader, whose stages refer back to one system for the scripted
 * statuses and the log. Starting a reader publishes the address of its handler, and feed calls
 * through that pointer until the reader is destroyed or another one starts. Watches register the
 * address of their handler in the same way and withdraw it when dropped. The system must therefore
 * outlive what it made.
 */
#include "SimSoundTap.h"

#include <algorithm>
#include <memory>
#include <span>

class SimSoundTap::SimReader final : public TapReader
{
public:
    SimReader(SimSoundTap &system, TapPeriodHandler onPeriod)
        : m_system(system)
        , m_onPeriod(std::move(onPeriod))
    {
        m_system.log.push_back("reader");
    }

    ~SimReader() override
    {
        // Handlers are told apart by address, so destroying an older reader does not stop one that
        // started after it.
        if (m_system.m_running == &m_onPeriod) {
            m_system.m_running = nullptr;
        }
        m_system.log.push_back("reader gone");
    }

    TapStatus start() override
    {
        // A refused start changes nothing: a reader that was already running keeps receiving
        // periods.
        if (m_system.statuses.start != 0) {
            return m_system.statuses.start;
        }
        m_system.m_running = &m_onPeriod;
        m_system.log.push_back("started");
        return 0;
    }

private:
    SimSoundTap &m_system;
    TapPeriodHandler m_onPeriod;
};

class SimSoundTap::SimDevice final : public TapDevice
{
public:
    explicit SimDevice(SimSoundTap &system)
        : m_system(system)
    {
        m_system.log.push_back("device");
    }

    ~SimDevice() override { m_system.log.push_back("device gone"); }

    TapMade<TapReader> listen(TapPeriodHandler onPeriod) override
    {
        if (m_system.statuses.listen != 0) {
            return {m_system.statuses.listen};
        }
        return {0, std::make_unique<SimReader>(m_system, std::move(onPeriod))};
    }

private:
    SimSoundTap &m_system;
};

class SimSoundTap::SimTap final : public Tap
{
public:
    explicit SimTap(SimSoundTap &system)
        : m_system(system)
    {
        m_system.log.push_back("tap");
    }

    ~SimTap() override { m_system.log.push_back("tap gone"); }

    TapStatus readFormat(TapFormat &reported) override
    {
        // The format is written even when the status reports a failure, so callers have to go by
        // the status.
        reported = m_system.format;
        return m_system.statuses.format;
    }

    TapMade<TapDevice> makeDevice(const std::string &name) override
    {
        if (m_system.statuses.device != 0) {
            return {m_system.statuses.device};
        }
        m_system.names.push_back(name);
        return {0, std::make_unique<SimDevice>(m_system)};
    }

private:
    SimSoundTap &m_system;
};

TapFormat SimSoundTap::floatFormat(double rate, std::uint32_t channels, bool interleaved)
{
    // Interleaved, a frame holds a sample of each channel: 2 channels of 4 bytes make 8. Otherwise
    // each buffer carries a single channel and a frame in it is 4 bytes, whatever the channel
    // count.
    const std::uint32_t bytesPerFrame = interleaved ? 4 * channels : 4;
    return {rate,
            TapFormat::linearPcm,
            TapFormat::isFloat | TapFormat::isPacked
                | (interleaved ? 0 : TapFormat::isNonInterleaved),
            bytesPerFrame,
            1,
            bytesPerFrame,
            channels,
            32};
}

TapMade<Tap> SimSoundTap::makeTap(const std::string &name, TapMuting tapMuting)
{
    if (statuses.tap != 0) {
        return {statuses.tap};
    }
    // Muting and name are recorded after the status check, so a refused tap leaves the earlier
    // values in place.
    muting = tapMuting;
    names.push_back(name);
    return {0, std::make_unique<SimTap>(*this)};
}

bool SimSoundTap::feed(const std::vector<std::vector<float>> &buffers)
{
    if (!m_running) {
        return false;
    }
    // The views borrow the caller's samples and are valid only during the call; a handler that
    // wants the samples later has to copy them.
    const std::vector<std::span<const float>> views(buffers.begin(), buffers.end());
    (*m_running)(views);
    return true;
}

class SimSoundTap::SimWatch final : public TapWatch
{
public:
    SimWatch(const SimSoundTap &system, TapPossibleHandler onAnswer)
        : m_system(system)
        , m_onAnswer(std::move(onAnswer))
    {
        m_system.m_watches.push_back(&m_onAnswer);
    }

    ~SimWatch() override { std::erase(m_system.m_watches, &m_onAnswer); }

    SimWatch(const SimWatch &) = delete;
    SimWatch &operator=(const SimWatch &) = delete;

private:
    const SimSoundTap &m_system;
    TapPossibleHandler m_onAnswer;
};

std::unique_ptr<TapWatch> SimSoundTap::watchTapPossible(TapPossibleHandler onAnswer) const
{
    // The constructor appended the handler's address, so the last entry is this watch's. Its first
    // answer comes before the caller holds the watch.
    auto watch = std::make_unique<SimWatch>(*this, std::move(onAnswer));
    (*m_watches.back())(tapPossible);
    return watch;
}

void SimSoundTap::announce()
{
    // A handler may drop its watch while it answers.
    const std::vector<const TapPossibleHandler *> watches = m_watches;
    // The copy keeps the loop valid while handlers change m_watches, and the lookup in the live
    // list skips watches dropped meanwhile. If the first of three drops the second, the third is
    // still asked and the second's destroyed handler is not called.
    for (const TapPossibleHandler *onAnswer : watches) {
        if (std::find(m_watches.begin(), m_watches.end(), onAnswer) != m_watches.end()) {
            (*onAnswer)(tapPossible);
        }
    }
}
