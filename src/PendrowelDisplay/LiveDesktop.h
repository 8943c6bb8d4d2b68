#pragma once

#include "Desktop.h"

// The desktop through Qt: the default browser, QMessageBox and the application's event loop.
class LiveDesktop final : public Desktop
{
public:
    void openURL(const std::string &url) override;
    int runAlert(const Alert &alert) override;
    void terminate() override;
};
