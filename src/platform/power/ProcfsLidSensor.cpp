/*
 * Looks through the lid folders in name order and reports the first state it can parse, or nothing
 * when none gives one.
 */
#include "ProcfsLidSensor.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "SysfsText.h"

ProcfsLidSensor::ProcfsLidSensor(std::filesystem::path root)
    : m_folder(std::move(root) / "proc/acpi/button/lid")
{}

std::optional<bool> ProcfsLidSensor::lidClosed() const
{
    std::error_code error;
    std::vector<std::filesystem::path> lids;
    // With a missing folder the iterator sets the error and equals the end, so the loop is
    // skipped.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, error)) {
        lids.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the choice among several lids repeatable.
    std::sort(lids.begin(), lids.end());
    // "state:      open" or "state:      closed"; the first lid that reads either answers.
    for (const auto &lid : lids) {
        const std::string state = readKernelText(lid / "state").value_or("");
        constexpr std::string_view label = "state:";
        if (!state.starts_with(label)) {
            continue;
        }
        const auto start = state.find_first_not_of(" \t", label.size());
        // A label with nothing after it leaves an empty value, and the next lid is tried.
        const std::string value = start == std::string::npos ? "" : state.substr(start);
        if (value == "closed" || value == "open") {
            return value == "closed";
        }
    }
    return std::nullopt;
}
