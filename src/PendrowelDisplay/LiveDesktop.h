#pragma once

#include "Desktop.h"

// The desktop through Qt: the default browser, QMessageBox, the desktop's settings program and the
// application's event loop.
class LiveDesktop final : public Desktop
{
public:
    void openURL(const std::string &url) override;
    int runAlert(const Alert &alert) override;
    // GNOME's display panel, where its control centre is installed.
    bool openDisplaySettings() override;
    void terminate() override;
};
