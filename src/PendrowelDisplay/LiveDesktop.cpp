/*
 * Carries out desktop requests through Qt: opening a link, running an alert, starting the display
 * settings and ending the application. An alert holds its caller in a nested event loop, while the
 * settings program runs as a process of its own.
 */
#include "LiveDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QUrl>

void LiveDesktop::openURL(const std::string &url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

int LiveDesktop::runAlert(const Alert &alert)
{
    QMessageBox box;
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // Kept in the order given, because the box may arrange its buttons differently and
    // clickedButton() returns a pointer that has to be turned back into an index.
    std::vector<QAbstractButton *> buttons;
    for (const std::string &title : alert.buttons) {
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    }
    if (buttons.empty()) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setDefaultButton(static_cast<QPushButton *>(buttons.front()));
    }
    QApplication::setActiveWindow(&box);
    box.raise();
    box.exec(); // a nested event loop: timers and other work go on meanwhile
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index]) {
            return static_cast<int>(index);
        }
    }
    // With only the system's OK the answer is 0 however the box was closed; otherwise -1 means
    // that none of the alert's buttons was clicked.
    return buttons.empty() ? 0 : -1;
}

bool LiveDesktop::openDisplaySettings()
{
    const QString controlCentre = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (controlCentre.isEmpty()) {
        return false;
    }
    // Started on its own, without a shell, so that it outlives this program's windows.
    return QProcess::startDetached(controlCentre, {QStringLiteral("display")});
}

void LiveDesktop::terminate()
{
    QCoreApplication::quit();
}
