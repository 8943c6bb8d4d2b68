#pragma once

#include <array>
#include <string_view>

// The Settings window's tabs, in the sidebar's order.
enum class SettingsTab {
    general,
    display,
    connection,
    devices,
    about,
};

inline constexpr std::array<SettingsTab, 5> allSettingsTabs{SettingsTab::general,
                                                            SettingsTab::display,
                                                            SettingsTab::connection,
                                                            SettingsTab::devices,
                                                            SettingsTab::about};

// The tab's title, as the sidebar shows it.
std::string_view title(SettingsTab tab);

// The tab's name where it must not change with the words: its icon's drawing and the file names
// of the renders.
std::string_view key(SettingsTab tab);
