#pragma once

#include <filesystem>

#include "PowerSupplies.h"

// Reads <root>/sys/class/power_supply; the root is "/" except in tests.
class SysfsPowerSupplies final : public PowerSupplies
{
public:
    explicit SysfsPowerSupplies(std::filesystem::path root = "/");

    std::optional<std::vector<PowerSupply>> read() const override;

private:
    std::filesystem::path m_folder;
};
