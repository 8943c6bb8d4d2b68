#pragma once

#include <filesystem>

#include "LidSensor.h"

// Reads the ACPI lid button's state under <root>/proc/acpi/button/lid; the root is "/" except
// in tests.
class ProcfsLidSensor final : public LidSensor
{
public:
    explicit ProcfsLidSensor(std::filesystem::path root = "/");

    std::optional<bool> lidClosed() const override;

private:
    std::filesystem::path m_folder;
};
