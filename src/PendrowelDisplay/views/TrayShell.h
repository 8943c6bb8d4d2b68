#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QSystemTrayIcon>

class MenuWindow;
class Model;

// The program as the desktop meets it: an icon in the system tray, showing whether a session is
// live, whose click opens and closes the menu in a popup under it. Where there is no tray at
// launch the menu opens at once as an ordinary window, and closing that window ends the program
// while there is still no tray, since nothing else could bring the menu back. Where the platform
// announces trays (X11), a tray that appears later takes the icon and the window closes. Main
// thread only; the model outlives it.
class TrayShell final : public QObject
{
    Q_OBJECT

public:
    explicit TrayShell(Model &model);
    ~TrayShell() override;

    TrayShell(const TrayShell &) = delete;
    TrayShell &operator=(const TrayShell &) = delete;

    const QSystemTrayIcon &icon() const { return m_icon; }

    // Opens the menu and brings it forward, as a second launch of the program asks.
    void openMenu();

private Q_SLOTS:
    // A tray came or went on some screen.
    void trayChanged();

private:
    void showRunning();
    // The popup, made on first use.
    MenuWindow &popup();
    void toggleMenu();
    void menuClosed();
    // Whether the platform announces a tray that appears later; connects to it when so.
    bool watchForTray();

    Model &m_model;
    QSystemTrayIcon m_icon;
    bool m_trayAvailable;
    std::optional<bool> m_shownRunning; // what the icon shows; nothing before the first
    std::unique_ptr<MenuWindow> m_popup;
    std::unique_ptr<MenuWindow> m_window; // the menu as a window, made when there is no tray
};
