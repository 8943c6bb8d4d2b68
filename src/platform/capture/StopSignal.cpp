#include "StopSignal.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int newEventDescriptor()
{
    const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    return descriptor;
}

} // namespace

StopSignal::StopSignal(const std::stop_token &stop)
    : m_descriptor{newEventDescriptor()}
    , m_onStop(stop, [descriptor = m_descriptor.value] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(descriptor, &one, sizeof one);
    })
{}

StopSignal::Descriptor::~Descriptor()
{
    close(value);
}
