#pragma once

#include <functional>

#include "SettingsTab.h"

// What the Settings window keeps of its own, apart from the app model. It lives as long as the
// window's view; the window is kept when closed, so all of it outlives a close.
struct SettingsState
{
    SettingsTab tab = SettingsTab::display;
    bool openAtLogin = false; // read from the login item when the view is made
    bool confirmUnlink = false; // the unlink confirmation is up
    bool choosingSource = false; // the list of picture sources is open
    std::function<void()> changed; // brings the view in line after a change here
};
