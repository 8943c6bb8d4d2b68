/*
 * Gives each settings tab its visible title and its fixed key, both as views of constants that
 * last as long as the program. The switches have no default label, so a compiler can warn when a
 * new tab lacks a case; Display and any value outside the enum reach the final return.
 */
#include "SettingsTab.h"

#include "SettingsTexts.h"

std::string_view title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return settingsTexts::general;
    case SettingsTab::display:
        break;
    case SettingsTab::connection:
        return settingsTexts::connection;
    case SettingsTab::devices:
        return settingsTexts::devices;
    case SettingsTab::about:
        return settingsTexts::about;
    }
    return settingsTexts::display;
}

std::string_view key(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return "general";
    case SettingsTab::display:
        break;
    case SettingsTab::connection:
        return "connection";
    case SettingsTab::devices:
        return "devices";
    case SettingsTab::about:
        return "about";
    }
    return "display";
}
