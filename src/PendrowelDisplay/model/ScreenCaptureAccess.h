#pragma once

#include <optional>
#include <string>

// The system's permission for this program to record the screen.
class ScreenCaptureAccess
{
public:
    virtual ~ScreenCaptureAccess() = default;

    // Asks without prompting.
    virtual bool isAllowed() const = 0;
    // Prompts the owner where the system has a prompt.
    virtual void request() = 0;

    // The address of the system's settings page that governs this permission; none where no
    // setting does.
    virtual std::optional<std::string> settingsPage() const { return std::nullopt; }
};

// On X11 any client may read the screen, and GNOME's compositor asks nothing of a program that
// runs outside a sandbox, so the answer is always yes, asking has nothing to do, and no settings
// page governs it.
class DesktopScreenCaptureAccess final : public ScreenCaptureAccess
{
public:
    bool isAllowed() const override { return true; }

    void request() override {}
};
