#pragma once

#include <string>
#include <vector>

// The desktop around the application: the browser, modal alerts, the display settings and the
// application's end.
class Desktop
{
public:
    struct Alert
    {
        std::string message;
        std::string informativeText;
        std::vector<std::string> buttons; // the first is the default; empty: the system's "OK"
    };

    virtual ~Desktop() = default;

    virtual void openURL(const std::string &url) = 0;
    // Brings the application forward and runs the alert modally (timers go on meanwhile); the
    // index of the chosen button.
    virtual int runAlert(const Alert &alert) = 0;
    // Opens the desktop's display arrangement settings; false when this desktop has none to open.
    virtual bool openDisplaySettings() = 0;
    // Ends the application once control returns to its event loop.
    virtual void terminate() = 0;
};
