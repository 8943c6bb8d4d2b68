#pragma once

#include <functional>

#include "PendrowelDisplay/model/Desktop.h"

class QUrl;

// The desktop through Qt: the default browser, QMessageBox, the file manager over the session
// bus, the desktop's settings program and the application's event loop.
class LiveDesktop final : public Desktop
{
public:
    // Opens a folder the desktop's way; false when nothing could.
    using FolderOpener = std::function<bool(const QUrl &folder)>;

    LiveDesktop();
    explicit LiveDesktop(FolderOpener openFolder);

    void openURL(const std::string &url) override;
    // Every text of the alert can be selected and copied.
    int runAlert(const Alert &alert) override;
    // Asks the file manager (org.freedesktop.FileManager1) to show the file; when none answers,
    // the file's folder goes to the default opener instead, and when that cannot open it either,
    // an alert shows the file's path.
    void reveal(const std::filesystem::path &file) override;
    // GNOME's display panel, where its control centre is installed.
    bool openDisplaySettings() override;
    void terminate() override;

private:
    void openFolderOf(const std::filesystem::path &file);

    FolderOpener m_openFolder;
};
