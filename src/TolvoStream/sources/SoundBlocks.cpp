/*
 * Gathers interleaved samples across calls and hands back whole blocks; up to 959 samples stay
 * behind for the next call.
 */
#include "SoundBlocks.h"

#include <algorithm>

std::vector<SoundBlock> SoundBlocks::add(std::span<const std::int16_t> samples)
{
    m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    // Trimmed before cutting, so one call returns at most 20 blocks: 20,000 pending samples lose
    // their first 800.
    if (m_pending.size() > maxPending) {
        m_pending.erase(m_pending.begin(),
                        m_pending.end() - static_cast<std::ptrdiff_t>(maxPending));
    }
    std::vector<SoundBlock> blocks(m_pending.size() / soundBlockSamples);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::copy_n(m_pending.begin() + static_cast<std::ptrdiff_t>(i * soundBlockSamples),
                    soundBlockSamples,
                    blocks[i].begin());
    }
    m_pending.erase(m_pending.begin(),
                    m_pending.begin()
                        + static_cast<std::ptrdiff_t>(blocks.size() * soundBlockSamples));
    return blocks;
}
