/*
 * Turns a process id and a display number into a monitor name and back. Text that is not exactly
 * prefix, id, dash and number parses to nothing.
 */
#include "OwnMonitorName.h"

#include <cerrno>
#include <charconv>

#include <signal.h>

namespace {

constexpr std::string_view prefix = "PENDROWEL-";

// The whole text must be digits: from_chars stops at the x of "12x" without an error, so the end
// is compared too.
template<class Number>
std::optional<Number> readNumber(std::string_view digits)
{
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() == '-' || error != std::errc()
        || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string OwnMonitorName::text() const
{
    return std::string(prefix) + std::to_string(pid) + '-' + std::to_string(number);
}

std::optional<OwnMonitorName> OwnMonitorName::parse(std::string_view name)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    // From "PENDROWEL-412-3" the text "412-3" is left here, giving pid 412 and number 3.
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto pid = readNumber<int>(name.substr(0, dash));
    const auto number = readNumber<std::uint32_t>(name.substr(dash + 1));
    if (!pid || *pid <= 0 || !number) {
        return std::nullopt;
    }
    return OwnMonitorName{*pid, *number};
}

bool processIsAlive(int pid)
{
    // Signal 0 only tests for existence; an id of 0 or below would address process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}
