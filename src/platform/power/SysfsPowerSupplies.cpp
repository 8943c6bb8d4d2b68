/*
 * Builds one record per supply folder, each attribute from its own small file, and sorts the
 * records by name because directory order is unspecified.
 */
#include "SysfsPowerSupplies.h"

#include <algorithm>
#include <system_error>

#include "SysfsText.h"

SysfsPowerSupplies::SysfsPowerSupplies(std::filesystem::path root)
    : m_folder(std::move(root) / "sys/class/power_supply")
{}

std::optional<std::vector<PowerSupply>> SysfsPowerSupplies::read() const
{
    std::error_code error;
    std::filesystem::directory_iterator entries(m_folder, error);
    // Checked before the loop so that a missing folder is not taken for a computer without
    // supplies.
    if (error) {
        return std::nullopt;
    }
    std::vector<PowerSupply> supplies;
    for (const auto &entry : entries) {
        const std::filesystem::path folder = entry.path();
        const auto type = readKernelText(folder / "type");
        if (!type) {
            continue; // not a supply, or gone meanwhile
        }
        // Missing files fall back to defaults: an empty optional never equals "1", so online is
        // false, and it differs from "Device", so powersComputer is true.
        supplies.push_back({
            .name = folder.filename().string(),
            .type = *type,
            .online = readKernelText(folder / "online") == "1",
            .present = readKernelText(folder / "present").value_or("1") != "0",
            .powersComputer = readKernelText(folder / "scope") != "Device",
        });
    }
    std::sort(supplies.begin(), supplies.end(), [](const auto &a, const auto &b) {
        return a.name < b.name;
    });
    return supplies;
}
