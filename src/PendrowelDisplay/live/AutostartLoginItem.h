#pragma once

#include <filesystem>
#include <string>

#include "PendrowelDisplay/model/LoginItem.h"

// The login item as the desktop's autostart entry: a desktop file in the autostart folder of the
// owner's configuration ($XDG_CONFIG_HOME, else ~/.config) that runs this executable.
class AutostartLoginItem final : public LoginItem
{
public:
    static constexpr std::string_view fileName = "pendrowel-display.desktop";

    AutostartLoginItem(std::filesystem::path folder, std::filesystem::path executable);

    // The owner's autostart folder; empty when the owner has no home folder, and then the item
    // stays off.
    static std::filesystem::path standardFolder();
    // The Exec line's command: the path as one argument, quoted by the desktop file rules.
    static std::string execOf(const std::filesystem::path &executable);

    bool isEnabled() const override;
    void enable() override;
    void disable() override;

private:
    std::filesystem::path entry() const { return m_folder / fileName; }

    std::filesystem::path m_folder;
    std::filesystem::path m_executable;
};
