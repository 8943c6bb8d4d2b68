#include "TrayShell.h"

#include <QGuiApplication>
#include <QMetaObject>

#include "MenuBarImage.h"
#include "MenuWindow.h"
#include "PendrowelDisplay/model/Model.h"

TrayShell::TrayShell(Model &model)
    : m_model(model)
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    // The program lives in the tray: closing Settings or Set-up must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    showRunning();
    connect(&m_model, &Model::changed, this, &TrayShell::showRunning);
    connect(&m_icon,
            &QSystemTrayIcon::activated,
            this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A click that follows the last one quickly enough is told as a double click
                // alone, its press withheld: open, shut and open again is three clicks all the
                // same.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    toggleMenu();
                }
            });
    connect(&m_model, &Model::windowShown, this, [this] {
        if (m_popup) {
            m_popup->hide();
        }
    });
    // Shown without a tray only where one may appear later and take it: elsewhere the toolkit
    // has nowhere to put it.
    const bool trayMayAppear = !m_trayAvailable && watchForTray();
    if (m_trayAvailable || trayMayAppear) {
        m_icon.show();
    }
    if (!m_trayAvailable) {
        m_window = std::make_unique<MenuWindow>(m_model, MenuWindow::Style::window);
        connect(m_window.get(), &MenuWindow::closed, this, &TrayShell::menuClosed);
        m_window->show();
    }
}

TrayShell::~TrayShell() = default;

void TrayShell::showRunning()
{
    const bool running = m_model.running();
    if (m_shownRunning == running) {
        return;
    }
    m_shownRunning = running;
    MenuBarImage image = menuBarImage(running);
    m_icon.setIcon(image.image);
    m_icon.setToolTip(image.description);
}

MenuWindow &TrayShell::popup()
{
    if (!m_popup) {
        m_popup = std::make_unique<MenuWindow>(m_model, MenuWindow::Style::popup, [this] {
            return m_icon.geometry();
        });
    }
    return *m_popup;
}

void TrayShell::toggleMenu()
{
    popup().setVisible(!popup().isVisible());
}

void TrayShell::openMenu()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    popup().show();
    popup().raise();
    popup().activateWindow();
}

void TrayShell::menuClosed()
{
    if (!m_trayAvailable) {
        m_model.quit();
    }
}

bool TrayShell::watchForTray()
{
    // On X11 the toolkit's platform layer announces a tray's arrival; elsewhere nothing does, and
    // the menu stays a window. The layer is a QObject whose class only the toolkit's private
    // headers declare, hence the cast and the connection by name.
    auto *platform = reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface());
    if (!platform
        || platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0) {
        return false;
    }
    connect(platform, SIGNAL(systemTrayWindowChanged(QScreen *)), this, SLOT(trayChanged()));
    return true;
}

void TrayShell::trayChanged()
{
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    // The icon docks in the tray and opens the menu from now on: the window that stood in for
    // it goes, without ending the program.
    if (m_trayAvailable && m_window) {
        m_window->hide();
        m_window.reset();
    }
}
