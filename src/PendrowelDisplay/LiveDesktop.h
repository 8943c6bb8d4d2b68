#pragma once

#include "Desktop.h"

// The desktop through Qt: the default browser, QMessageBox, the file manager over the session
// bus, the desktop's settings program and the application's event loop.
class LiveDesktop final : public Desktop
{
public:
    void openURL(const std::string &url) override;
    int runAlert(const Alert &alert) override;
    // Asks the file manager (org.freedesktop.FileManager1) to show the file; when none answers,
    // the file's folder goes to the default opener instead.
    void reveal(const std::filesystem::path &file) override;
    // GNOME's display panel, where its control centre is installed.
    bool openDisplaySettings() override;
    void terminate() override;
};
