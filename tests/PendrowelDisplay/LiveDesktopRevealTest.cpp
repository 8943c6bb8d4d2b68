/*
 * Checks how a file is revealed and how alerts behave, against a real session bus and Qt's own
 * event loop. Revealing first asks the file manager over D-Bus, then opens the containing folder,
 * and at last shows an alert with the path; each test takes away one more of these. A bus stub, a
 * URL handler and an event filter catch what would reach the desktop, and the tests wait for their
 * signals because the answers come later. The bus must have no file manager of its own, and the
 * moc include at the end is needed because classes with Q_OBJECT are defined here.
 */
#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "PendrowelDisplay/live/LiveDesktop.h"

namespace {

// Stands in for the desktop's file manager on the session bus.
class FileManagerStub : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:

    // Exported as the D-Bus method of the same name, so its name and argument types have to stay
    // as the caller sends them.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_EMIT shown(uris, startupId);
    }

Q_SIGNALS:
    void shown(const QStringList &uris, const QString &startupId);
};

// Takes the file URLs the desktop would open, instead of the desktop's opener.
class FileOpener : public QObject
{
    Q_OBJECT

public Q_SLOTS:

    // Called by its name, given as a string in the fixture, so renaming it breaks the handler
    // without a compile error.
    void open(const QUrl &url) { Q_EMIT opened(url); }

Q_SIGNALS:
    void opened(const QUrl &url);
};

// Generous: a safety net only, the waits end on the awaited event.
constexpr int eventLimitMs = 20000;

// Nothing creates this file. The space in its name makes the tests cover the encoding in URLs.
const std::filesystem::path logFile = "/home/owner/Library/Logs/Pendrowel Display.log";

class LiveDesktopReveal : public ::testing::Test
{
protected:
    LiveDesktopReveal()
    {
        // Holds for the whole process, so it is undone after each test. The destructor does that
        // while the opener still exists.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    }

    ~LiveDesktopReveal() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    FileOpener opener;
    LiveDesktop desktop;
};

TEST_F(LiveDesktopReveal, AsksTheFileManagerToShowTheFile)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private session bus";
    // A connection of its own, so that the request crosses the bus as it would to another program.
    // Its name is used to close it below.
    QDBusConnection stubBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub"));
    FileManagerStub stub;
    // The object goes up before the service name, so a caller that finds the name finds the object
    // as well.
    ASSERT_TRUE(stubBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                       &stub,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(stubBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // Both spies have to be listening before the call, or a signal could be missed.
    QSignalSpy shown(&stub, &FileManagerStub::shown);
    QSignalSpy opened(&opener, &FileOpener::opened);

    desktop.reveal(logFile);

    ASSERT_TRUE(shown.wait(eventLimitMs));
    // The first front is the first signal and the second its first argument, the list of URIs,
    // where the space has become %20.
    EXPECT_EQ(shown.front().front().toStringList(),
              QStringList{QStringLiteral("file:///home/owner/Library/Logs/"
                                         "Pendrowel%20Display.log")});
    // The answer comes back; nothing falls back to the opener.
    stubBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    stubBus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stub"));
    // The name has left the bus, so this request fails and the folder is opened instead.
    desktop.reveal(logFile);
    ASSERT_TRUE(opened.wait(eventLimitMs));
    EXPECT_EQ(opened.size(), 1) << "only the second reveal, which no file manager answered";
}

TEST_F(LiveDesktopReveal, WithoutAFileManagerOpensTheFolder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private session bus";
    QSignalSpy opened(&opener, &FileOpener::opened);
    desktop.reveal(logFile);
    ASSERT_TRUE(opened.wait(eventLimitMs));
    // The folder that holds the log, not the log itself.
    EXPECT_EQ(opened.front().front().toUrl(),
              QUrl::fromLocalFile(QStringLiteral("/home/owner/Library/Logs")));
}

// Notes the texts of the first alert shown, and whether they can be selected, then closes it.
class AlertWatcher : public QObject
{
public:
    // Filters the events of the whole application, because the alert is made inside reveal and the
    // test has no pointer to it.
    AlertWatcher() { qApp->installEventFilter(this); }

    ~AlertWatcher() override { qApp->removeEventFilter(this); }

    QStringList texts;
    // One label that cannot be selected turns this false. With no labels it would stay true, so
    // the test first asserts that there are texts.
    bool selectable = true;
    QEventLoop closed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && texts.isEmpty()) {
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->text().isEmpty()) {
                    texts << label->text();
                    selectable =
                        selectable && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
                }
            }
            // Closes the alert on the next turn of the event loop, not in the middle of its own
            // show event. Tied to the box, the timer does nothing if the box is gone by then.
            QTimer::singleShot(0, box, [this, box] {
                box->accept();
                closed.quit();
            });
        }
        // Lets the event go on to the box, which still has to show itself.
        return false;
    }
};

// A desktop with no file manager and no opener for folders: the owner still learns where the
// file is, in text that can be copied.
TEST_F(LiveDesktopReveal, WithNothingToOpenTheFolderAnAlertGivesThePath)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private session bus";
    // Takes the place of the usual opener and reports failure, which leaves the alert as the last
    // resort.
    LiveDesktop opensNothing([](const QUrl &) { return false; });
    AlertWatcher alert;
    // If no alert comes, this ends the loop below and the empty list of texts reports it.
    QTimer::singleShot(eventLimitMs, &alert.closed, &QEventLoop::quit);

    opensNothing.reveal(logFile);
    alert.closed.exec();

    ASSERT_FALSE(alert.texts.isEmpty()) << "no alert";
    EXPECT_TRUE(
        alert.texts.join(QLatin1Char('\n')).contains(QString::fromStdString(logFile.native())))
        << alert.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alert.selectable);
}

TEST(LiveDesktopAlert, ADestructiveChoiceIsNeverTheDefaultAndEscapeCancels)
{
    LiveDesktop desktop;

    // Filled while the alert is up and read after it has closed. The texts are copied, as the
    // buttons may not outlive the alert.
    struct Seen
    {
        QString defaultButton;
        QString escapeButton;
        QMessageBox::ButtonRole unlinkRole = QMessageBox::InvalidRole;
    } seen;

    // Runs inside the alert's own event loop, once it is up.
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.defaultButton = box->defaultButton()->text();
        seen.escapeButton = box->escapeButton()->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Unlink")) {
                seen.unlinkRole = box->buttonRole(button);
            }
        }
        // Comes last, since Escape closes the alert that the lines above look into.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The destructive and cancel values are places in the list of buttons, 0 for Unlink and 1 for
    // Cancel, and the result is counted the same way, so Escape gives 1.
    const int chosen = desktop.runAlert({.message = "Unlink this computer?",
                                         .informativeText = "This computer forgets your cars.",
                                         .buttons = {"Unlink", "Cancel"},
                                         .destructive = 0,
                                         .cancel = 1});
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("Cancel"));
    EXPECT_EQ(seen.escapeButton, QStringLiteral("Cancel"));
    EXPECT_EQ(seen.unlinkRole, QMessageBox::DestructiveRole);
}

} // namespace

#include "LiveDesktopRevealTest.moc"
