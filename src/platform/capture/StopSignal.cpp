/*
 * Links a stop token to an eventfd, which the stop callback writes to.
 */
#include "StopSignal.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

// If the stop was requested already, the callback runs within this constructor and the descriptor
// starts out readable.
StopSignal::StopSignal(const std::stop_token &stop)
    : m_descriptor{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)}
    , m_onStop(stop, [descriptor = m_descriptor.value] {
        if (descriptor >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = write(descriptor, &one, sizeof one);
        }
    })
{}

StopSignal::Descriptor::~Descriptor()
{
    if (value >= 0) {
        close(value);
    }
}
