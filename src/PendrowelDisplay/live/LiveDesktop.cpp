/*
 * Carries out what the program asks of the desktop, from alerts to opening files and settings.
 * Revealing a file goes through up to three stages: the file manager on the session bus, then the
 * parent folder through the opener given to the constructor, then an alert that shows the path.
 * The bus answers asynchronously, so the later stages may run after reveal has returned.
 */
#include "LiveDesktop.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "ApplicationTexts.h"
#include "core/Placeholders.h"

LiveDesktop::LiveDesktop()
    : LiveDesktop(&QDesktopServices::openUrl)
{}

LiveDesktop::LiveDesktop(FolderOpener openFolder)
    : m_openFolder(std::move(openFolder))
{}

void LiveDesktop::openURL(const std::string &url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

int LiveDesktop::runAlert(const Alert &alert)
{
    QMessageBox box;
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // Kept in the order of alert.buttons, because the answer is an index into that list while Qt
    // arranges the buttons by role.
    std::vector<QAbstractButton *> buttons;
    for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
        // The destructive index is tested first, so a button named by both indices gets
        // DestructiveRole.
        const QMessageBox::ButtonRole role = index == alert.destructive
            ? QMessageBox::DestructiveRole
            : index == alert.cancel ? QMessageBox::RejectRole
                                    : QMessageBox::AcceptRole;
        buttons.push_back(box.addButton(QString::fromStdString(alert.buttons[index]), role));
    }
    if (buttons.empty()) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        // Return never destroys anything: a destructive first button leaves the default to
        // the cancel button.
        const std::size_t preferred =
            alert.destructive == 0u && alert.cancel && *alert.cancel < buttons.size()
            ? *alert.cancel
            : 0;
        // With destructive 0 and cancel 2 of three buttons, the default is button 2; with
        // destructive 1, it is button 0.
        box.setDefaultButton(static_cast<QPushButton *>(buttons[preferred]));
    }
    // Escape and closing the window then count as a click on this button, so the answer is its
    // index.
    if (alert.cancel && *alert.cancel < buttons.size()) {
        box.setEscapeButton(buttons[*alert.cancel]);
    }
    // This follows the setting of the texts, because the box creates the informative text's label
    // only then.
    for (QLabel *text : box.findChildren<QLabel *>()) {
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QApplication::setActiveWindow(&box);
    box.raise();
    box.exec(); // a nested event loop: timers and other work go on meanwhile
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index]) {
            return static_cast<int>(index);
        }
    }
    // Reached when no listed button was clicked: an alert without buttons of its own answers 0 for
    // its Ok.
    return buttons.empty() ? 0 : -1;
}

void LiveDesktop::reveal(const std::filesystem::path &file)
{
    // A call without an answer in this time finishes with an error, which leads to openFolderOf.
    constexpr int answerLimitMs = 5000;
    const QString path = QString::fromStdString(file.native());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(file);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("ShowItems"));
    // ShowItems expects URIs, not paths: a space in the file's name goes out as %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Answered later: the window that asked goes on meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimitMs));
    // The lambda copies the path, since the caller's reference may be gone by then, but holds this
    // object by pointer: it must still exist when the answer comes.
    QObject::connect(watcher,
                     &QDBusPendingCallWatcher::finished,
                     watcher,
                     [this, file](QDBusPendingCallWatcher *answered) {
                         answered->deleteLater();
                         if (answered->isError()) {
                             openFolderOf(file);
                         }
                     });
}

void LiveDesktop::openFolderOf(const std::filesystem::path &file)
{
    if (m_openFolder(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().native())))) {
        return;
    }
    // The empty button list gives the alert a single Ok, so its answer carries no choice and is
    // dropped.
    runAlert({.message = std::string(applicationtexts::fileNotShown),
              .informativeText = fillIn(applicationtexts::fileIsHere, {{"file", file.native()}}),
              .buttons = {}});
}

bool LiveDesktop::openDisplaySettings()
{
    const QString controlCentre =
        QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    // False tells the caller that nothing was opened; a failed start below gives the same answer.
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
