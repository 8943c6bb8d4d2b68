/*
 * Counts claims through tokens whose deleter calls release(), which lowers the count and signals
 * an eventfd.
 */
#include "PictureClaims.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

PictureClaims::PictureClaims()
    : m_descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

PictureClaims::~PictureClaims()
{
    if (m_descriptor >= 0) {
        close(m_descriptor);
    }
}

std::shared_ptr<const void> PictureClaims::claim()
{
    ++m_claimed;
    // The token keeps the count alive, however long the consumer holds it.
    const std::shared_ptr<PictureClaims> self = shared_from_this();
    return std::shared_ptr<const void>(self.get(), [self](const void *) { self->release(); });
}

void PictureClaims::release()
{
    // Lowered before the write, so a producer woken by the descriptor already sees the smaller
    // count.
    --m_claimed;
    if (m_descriptor >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_descriptor, &one, sizeof one);
    }
}

void PictureClaims::clearReleases()
{
    // One read resets the eventfd to zero, however many releases it has gathered.
    if (m_descriptor >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_descriptor, &count, sizeof count);
    }
}
