#pragma once

#include <memory>
#include <string>

#include "platform/power/KeepAwake.h"

// Keeps the displays awake through the desktop's screen saver service
// (org.freedesktop.ScreenSaver on the session bus). Holds nothing where there is no session bus
// or no such service. Main thread only.
class ScreenSaverKeepAwake final : public KeepAwake
{
public:
    // Shown by the desktop as the one who holds the displays awake.
    explicit ScreenSaverKeepAwake(std::string applicationName);

    std::unique_ptr<Hold> hold(const std::string &reason) override;

private:
    std::string m_applicationName;
};
