#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The desktop around the application: the browser, modal alerts, the file manager, the display
// settings and the application's end.
class Desktop
{
public:
    struct Alert
    {
        std::string message;
        std::string informativeText;
        // The first is the default, unless it is the destructive one; empty: the system's "OK".
        std::vector<std::string> buttons;
        std::optional<std::size_t> destructive{}; // drawn as destroying something
        std::optional<std::size_t> cancel{}; // what Escape and closing the alert choose
    };

    virtual ~Desktop() = default;

    virtual void openURL(const std::string &url) = 0;
    // Brings the application forward and runs the alert modally (timers go on meanwhile); the
    // index of the chosen button.
    virtual int runAlert(const Alert &alert) = 0;
    // Shows the file selected in the file manager, or else opens its folder.
    virtual void reveal(const std::filesystem::path &file) = 0;
    // Opens the desktop's display arrangement settings; false when this desktop has none to open.
    virtual bool openDisplaySettings() = 0;
    // Ends the application once control returns to its event loop.
    virtual void terminate() = 0;
};
