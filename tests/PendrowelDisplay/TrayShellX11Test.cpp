// The program's tray shell on a private X server, in the two trays of Linux desktops: the X tray,
// where a panel along the top edge (trayer) docks its icon and xdotool clicks it, and the
// StatusNotifier tray of KDE (and of GNOME with its AppIndicator extension), where the icon is an
// object on the session bus that the desktop's watcher learns of and the desktop activates. The
// windows' places are read back from the server. The shell runs as its own process on simulated
// model services (tray-shell-probe).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include "PendrowelDisplay/views/MenuView.h"
#include "support/LookUntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

const QString menuTitle = QStringLiteral("Pendrowel Display");
const QString settingsTitle = QStringLiteral("Pendrowel Display Settings");
constexpr int panelHeight = 24;

// Runs a command to its end; its output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct Shown
{
    QString id;
    QRect geometry; // on the screen
};

// The mapped windows that meet every one of xdotool's search `criteria`.
std::vector<Shown> windowsWhere(const QStringList &criteria)
{
    std::vector<Shown> shown;
    const QStringList ids = run(QStringLiteral("xdotool"),
                                QStringList{QStringLiteral("search"),
                                            QStringLiteral("--all"),
                                            QStringLiteral("--onlyvisible")}
                                    + criteria)
                                .value_or(QString())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const std::optional<QString> shell =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!shell) {
            continue; // gone in between
        }
        QRect geometry;
        for (const QString &line : shell->split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X="))) {
                geometry.moveLeft(value);
            } else if (line.startsWith(QLatin1String("Y="))) {
                geometry.moveTop(value);
            } else if (line.startsWith(QLatin1String("WIDTH="))) {
                geometry.setWidth(value);
            } else if (line.startsWith(QLatin1String("HEIGHT="))) {
                geometry.setHeight(value);
            }
        }
        shown.push_back({id, geometry});
    }
    return shown;
}

// XDestroyImage is a macro, so it cannot be a deleter itself.
struct ImageDeleter
{
    void operator()(XImage *image) const { XDestroyImage(image); }
};

using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// The test's own connection to the server, for what xdotool does not do.
class Server
{
public:
    Server()
        : m_display(XOpenDisplay(nullptr), XCloseDisplay)
    {}

    bool isOpen() const { return m_display != nullptr; }

    // A tray manager holds the tray selection of the first screen.
    bool hasTray() const
    {
        const Atom selection = XInternAtom(m_display.get(), "_NET_SYSTEM_TRAY_S0", False);
        return XGetSelectionOwner(m_display.get(), selection) != None;
    }

    // The pixels on the screen in `area`, row by row.
    std::vector<unsigned long> pixels(const QRect &area) const
    {
        Display *display = m_display.get();
        const ImagePtr image(XGetImage(display,
                                       DefaultRootWindow(display),
                                       area.x(),
                                       area.y(),
                                       static_cast<unsigned>(area.width()),
                                       static_cast<unsigned>(area.height()),
                                       AllPlanes,
                                       ZPixmap));
        std::vector<unsigned long> values;
        for (int y = 0; image && y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                values.push_back(XGetPixel(image.get(), x, y));
            }
        }
        return values;
    }

    // Asks the window to close, as a window manager's close button does.
    void close(const QString &id) const
    {
        Display *display = m_display.get();
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id.toULong();
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
        XSync(display, False);
    }

private:
    std::unique_ptr<Display, int (*)(Display *)> m_display;
};

// The X tray's cases leave the session bus out: with no desktop's tray service on it the toolkit
// docks the icon in the X tray.
QProcessEnvironment withoutSessionBus()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return environment;
}

class TrayShellOnX11 : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isOpen()) << "no X server"; }

    void TearDown() override
    {
        // Each stopped by its own process.
        for (QProcess *process : {&shell, &tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void startTray()
    {
        tray.setProcessEnvironment(withoutSessionBus());
        tray.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"),
                    QStringLiteral("top"),
                    QStringLiteral("--align"),
                    QStringLiteral("center"),
                    QStringLiteral("--widthtype"),
                    QStringLiteral("request"),
                    QStringLiteral("--height"),
                    QString::number(panelHeight)});
        ASSERT_TRUE(tray.waitForStarted()) << "trayer did not start";
        ASSERT_TRUE(lookUntil([this] { return server.hasTray(); })) << "trayer took no tray";
    }

    void startShell()
    {
        shell.setProcessEnvironment(shellEnvironment);
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell.start(QStringLiteral(PENDROWEL_TRAY_SHELL_PROBE), {});
        ASSERT_EQ(nextLine(), "ready");
    }

    // The shell's next line of output; empty when it ends or says nothing in time.
    std::string nextLine()
    {
        if (!shell.canReadLine()) {
            QEventLoop loop;
            QObject::connect(&shell, &QProcess::readyReadStandardOutput, &loop, [&] {
                if (shell.canReadLine()) {
                    loop.quit();
                }
            });
            QObject::connect(&shell, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(20s, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return shell.canReadLine() ? shell.readLine().trimmed().toStdString() : std::string();
    }

    void order(const char *line)
    {
        shell.write(QByteArray(line) + '\n');
        shell.waitForBytesWritten();
    }

    std::string ask(const char *question)
    {
        order(question);
        return nextLine();
    }

    // The titles of the shell's shown windows, as it answers; empty when it has ended.
    std::string shownTitles() { return ask("tell windows"); }

    // The one shown window titled exactly `title`; on the test's own server only the shell
    // makes such windows.
    static std::optional<Shown> only(const QString &title)
    {
        const std::vector<Shown> shown =
            windowsWhere({QStringLiteral("--name"),
                          QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')});
        return shown.size() == 1 ? std::optional(shown.front()) : std::nullopt;
    }

    // The icon once docked in the panel.
    QRect dockedIcon()
    {
        std::optional<Shown> icon;
        // The icon's window has no title of its own: it is the shell's window in the panel.
        const bool docked = lookUntil([&] {
            icon.reset();
            for (const Shown &window :
                 windowsWhere({QStringLiteral("--pid"), QString::number(shell.processId())})) {
                if (window.geometry.bottom() < panelHeight && !window.geometry.isEmpty()) {
                    icon = window;
                }
            }
            return icon.has_value();
        });
        return docked ? icon->geometry : QRect();
    }

    std::optional<Shown> menu() { return only(menuTitle); }

    // `times` clicks in a row at the centre of `at`.
    void click(const QRect &at, int times = 1)
    {
        const QPoint point = at.center();
        ASSERT_TRUE(run(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"),
                         QString::number(point.x()),
                         QString::number(point.y()),
                         QStringLiteral("click"),
                         QStringLiteral("--repeat"),
                         QString::number(times),
                         QStringLiteral("1")}));
    }

    std::optional<Shown> openMenu(const QRect &icon)
    {
        click(icon);
        std::optional<Shown> shown;
        lookUntil([&] { return (shown = menu()).has_value(); });
        return shown;
    }

    // Where the popup belongs: centred on the icon, its top 6 points below it.
    static QPoint under(const QRect &icon)
    {
        return {qRound(icon.x() + icon.width() / 2.0 - MenuView::width / 2.0),
                icon.y() + icon.height() + 6};
    }

    Server server;
    QProcess tray;
    QProcess shell;
    QProcessEnvironment shellEnvironment = withoutSessionBus();
};

TEST_F(TrayShellOnX11, TheIconDocksAndShowsWhetherASessionIsLive)
{
    startTray();
    startShell();
    const QRect icon = dockedIcon();
    ASSERT_FALSE(icon.isEmpty()) << "the icon never docked";
    const std::vector<unsigned long> idle = server.pixels(icon);
    EXPECT_EQ(ask("tell tooltip"), "tooltip Pendrowel Display");

    order("running on");
    EXPECT_TRUE(lookUntil([&] { return server.pixels(icon) != idle; }))
        << "the icon did not change for a live session";
    EXPECT_EQ(ask("tell tooltip"), "tooltip Pendrowel Display, live");

    order("running off");
    EXPECT_TRUE(lookUntil([&] { return server.pixels(icon) == idle; }))
        << "the icon did not come back when the session ended";
    EXPECT_EQ(ask("tell tooltip"), "tooltip Pendrowel Display");
}

TEST_F(TrayShellOnX11, AClickOpensThePopupUnderTheIconAndTheNextClosesIt)
{
    startTray();
    startShell();
    const QRect icon = dockedIcon();
    ASSERT_FALSE(icon.isEmpty());

    const std::optional<Shown> shown = openMenu(icon);
    ASSERT_TRUE(shown) << "no popup after the click";
    EXPECT_EQ(shown->geometry.topLeft(), under(icon));
    EXPECT_EQ(shown->geometry.width(), MenuView::width);

    click(icon);
    EXPECT_TRUE(lookUntil([&] { return !menu(); })) << "the second click left the popup open";
    EXPECT_EQ(shownTitles(), "windows") << "the click that closed the popup opened it again";

    EXPECT_TRUE(openMenu(icon)) << "a third click opened nothing";
}

// With the popup open, a click on the icon closes it and the next opens it again, however quickly
// it follows: the toolkit tells that second click as a double click alone.
TEST_F(TrayShellOnX11, TwoClicksInQuickSuccessionCloseThePopupAndOpenItAgain)
{
    startTray();
    startShell();
    const QRect icon = dockedIcon();
    ASSERT_FALSE(icon.isEmpty());
    // The two clicks make a double click however slowly the machine sends them; the popup opens
    // without a click, so that the first of them starts the double click.
    order("long double clicks");
    order("open menu");
    ASSERT_TRUE(lookUntil([&] { return menu().has_value(); })) << "no popup";
    ASSERT_EQ(ask("tell showings"), "showings 1");

    click(icon, 2);
    EXPECT_TRUE(lookUntil([&] { return ask("tell showings") == "showings 2"; }))
        << "the second click opened nothing";
    EXPECT_TRUE(lookUntil([&] { return menu().has_value(); })) << "the popup did not stay open";
}

TEST_F(TrayShellOnX11, OpeningTheCodeEntryGrowsThePopupDownwards)
{
    startTray();
    startShell();
    const std::optional<Shown> before = openMenu(dockedIcon());
    ASSERT_TRUE(before);

    order("code entry");
    std::optional<Shown> after;
    ASSERT_TRUE(lookUntil([&] {
        after = menu();
        return after && after->geometry.height() != before->geometry.height();
    })) << "the popup kept its height";
    EXPECT_GT(after->geometry.height(), before->geometry.height());
    EXPECT_EQ(after->geometry.topLeft(), before->geometry.topLeft()) << "its top moved";
}

TEST_F(TrayShellOnX11, AResizedScreenPlacesThePopupAgain)
{
    startTray();
    startShell();
    const QRect icon = dockedIcon();
    ASSERT_TRUE(openMenu(icon));
    // The corrections that follow a showing run out first, so that only the screen's change can
    // place the popup again. A slow machine can only make the check weaker, never fail it.
    QEventLoop showingSettles;
    QTimer::singleShot(2s, &showingSettles, &QEventLoop::quit);
    showingSettles.exec();

    for (const QStringList &arguments : {QStringList{QStringLiteral("--newmode"),
                                                     QStringLiteral("6000x3000"),
                                                     QStringLiteral("0"),
                                                     QStringLiteral("6000"),
                                                     QStringLiteral("6001"),
                                                     QStringLiteral("6002"),
                                                     QStringLiteral("6003"),
                                                     QStringLiteral("3000"),
                                                     QStringLiteral("3001"),
                                                     QStringLiteral("3002"),
                                                     QStringLiteral("3003")},
                                         QStringList{QStringLiteral("--addmode"),
                                                     QStringLiteral("screen"),
                                                     QStringLiteral("6000x3000")},
                                         QStringList{QStringLiteral("--output"),
                                                     QStringLiteral("screen"),
                                                     QStringLiteral("--mode"),
                                                     QStringLiteral("6000x3000")}}) {
        ASSERT_TRUE(run(QStringLiteral("xrandr"), arguments))
            << arguments.join(QLatin1Char(' ')).toStdString();
    }
    // The panel centres itself on the smaller screen and the icon moves with it, while the popup
    // stays inside the screen: only the screen's change can place it again.
    QRect moved;
    ASSERT_TRUE(lookUntil([&] { return (moved = dockedIcon()) != icon && !moved.isEmpty(); }));
    std::optional<Shown> shown;
    EXPECT_TRUE(lookUntil([&] {
        shown = menu();
        return shown && shown->geometry.topLeft() == under(moved);
    })) << "the popup stayed at "
        << (shown ? shown->geometry.x() : -1);
}

TEST_F(TrayShellOnX11, SettingsTakeThePlaceOfThePopupAndClosingThemLeavesTheProgram)
{
    startTray();
    startShell();
    ASSERT_TRUE(openMenu(dockedIcon()));

    order("settings");
    EXPECT_TRUE(lookUntil([&] { return only(settingsTitle) && !menu(); }))
        << "the popup stayed over the Settings window";
    order("close settings");
    EXPECT_TRUE(lookUntil([&] { return !only(settingsTitle); }));
    EXPECT_EQ(shownTitles(), "windows") << "the program ended with its last window";

    order("quit");
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shell.exitCode(), 0);
}

TEST_F(TrayShellOnX11, WithoutATrayTheMenuIsAWindowAndClosingItEndsTheProgram)
{
    startShell();
    std::optional<Shown> window;
    ASSERT_TRUE(lookUntil([&] { return (window = menu()).has_value(); })) << "no menu window";
    EXPECT_EQ(window->geometry.width(), MenuView::width);

    server.close(window->id);
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shell.exitCode(), 0);
}

// The window that stood in for the tray goes by itself once the icon docks, and the program stays:
// one menu, from the icon.
TEST_F(TrayShellOnX11, ATrayThatAppearsLaterTakesTheIconAndTheMenu)
{
    startShell();
    ASSERT_TRUE(lookUntil([&] { return menu().has_value(); }));

    startTray();
    const QRect icon = dockedIcon();
    ASSERT_FALSE(icon.isEmpty()) << "the icon never docked";
    EXPECT_TRUE(lookUntil([&] { return !menu(); })) << "the menu's window stayed beside the tray";
    EXPECT_EQ(shownTitles(), "windows") << "the program ended with the menu's window";

    const std::optional<Shown> shown = openMenu(icon);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->geometry.topLeft(), under(icon));
}

// The desktop's StatusNotifier watcher, standing in on the test's private session bus: it keeps
// the services of the items that register and says that a host shows them.
class StandInWatcher final : public QDBusVirtualObject
{
public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString path = QStringLiteral("/StatusNotifierWatcher");

    // The toolkit reads the watcher's properties through an interface built from this.
    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name='org.kde.StatusNotifierWatcher'>"
            "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
            "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
            "<property name='ProtocolVersion' type='i' access='read'/>"
            "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            items.append(message.arguments().value(0).toString());
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            QVariant value;
            if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
                value = true;
            } else if (name == QLatin1String("ProtocolVersion")) {
                value = 0;
            } else if (name == QLatin1String("RegisteredStatusNotifierItems")) {
                value = items;
            } else {
                connection.send(message.createErrorReply(QDBusError::UnknownProperty, name));
                return true;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

    QStringList items;
};

class TrayShellOnStatusNotifier : public TrayShellOnX11
{
protected:
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

    void SetUp() override
    {
        TrayShellOnX11::SetUp();
        ASSERT_TRUE(bus.isConnected()) << "no session bus";
        ASSERT_TRUE(bus.registerVirtualObject(StandInWatcher::path, &watcher));
        ASSERT_TRUE(bus.registerService(StandInWatcher::service));
        shellEnvironment = QProcessEnvironment::systemEnvironment();
    }

    void TearDown() override
    {
        TrayShellOnX11::TearDown();
        bus.unregisterService(StandInWatcher::service);
        bus.unregisterObject(StandInWatcher::path);
    }

    // The service of the shell's icon once it registered with the watcher; empty when it did not.
    QString registeredItem()
    {
        lookUntil([&] { return !watcher.items.isEmpty(); });
        return watcher.items.value(0);
    }

    QDBusMessage callItem(const QString &item,
                          const QString &interface,
                          const QString &member,
                          const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(item, itemPath, interface, member);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, 10000);
    }

    // One property of the icon, as the desktop's tray reads it.
    QVariant property(const QString &item, const char *name)
    {
        const QDBusMessage reply = callItem(item,
                                            QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("Get"),
                                            {itemInterface, QString::fromLatin1(name)});
        return reply.arguments().isEmpty()
            ? QVariant()
            : reply.arguments().front().value<QDBusVariant>().variant();
    }

    // Reads an array of pictures, (width, height, ARGB bytes) each, into one run of bytes.
    static QByteArray pictures(const QDBusArgument &argument)
    {
        QByteArray all;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> width >> height >> bytes;
            argument.endStructure();
            all += QByteArray::number(width) + 'x' + QByteArray::number(height) + bytes;
        }
        argument.endArray();
        return all;
    }

    QByteArray iconPictures(const QString &item)
    {
        return pictures(property(item, "IconPixmap").value<QDBusArgument>());
    }

    // The tooltip's title: the second text of (icon name, pictures, title, description).
    QString tooltipTitle(const QString &item)
    {
        const QDBusArgument tooltip = property(item, "ToolTip").value<QDBusArgument>();
        QString iconName;
        QString title;
        tooltip.beginStructure();
        tooltip >> iconName;
        pictures(tooltip);
        tooltip >> title;
        return title;
    }

    // The desktop's tray activates the icon on a click, at the pointer.
    void activate(const QString &item, QPoint at)
    {
        ASSERT_TRUE(
            run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        const QDBusMessage reply =
            callItem(item, itemInterface, QStringLiteral("Activate"), {at.x(), at.y()});
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    StandInWatcher watcher;
};

TEST_F(TrayShellOnStatusNotifier, TheIconRegistersAndShowsWhetherASessionIsLive)
{
    startShell();
    const QString item = registeredItem();
    ASSERT_FALSE(item.isEmpty()) << "the icon never registered with the watcher";
    EXPECT_EQ(shownTitles(), "windows") << "a window stands in for the tray";
    EXPECT_EQ(property(item, "Status").toString().toStdString(), "Active");
    EXPECT_EQ(tooltipTitle(item).toStdString(), "Pendrowel Display");
    const QByteArray idle = iconPictures(item);
    EXPECT_FALSE(idle.isEmpty()) << "no picture of the icon";

    order("running on");
    EXPECT_TRUE(
        lookUntil([&] { return tooltipTitle(item) == QStringLiteral("Pendrowel Display, live"); }));
    EXPECT_NE(iconPictures(item), idle) << "the icon did not change for a live session";
}

// Such a tray tells nowhere where the icon is: the popup hangs from the edge nearest the pointer,
// centred on it.
TEST_F(TrayShellOnStatusNotifier, ActivatingTheIconOpensThePopupAtThePointerAndAgainClosesIt)
{
    startShell();
    const QString item = registeredItem();
    ASSERT_FALSE(item.isEmpty());
    const QPoint pointer(700, 3);

    activate(item, pointer);
    std::optional<Shown> shown;
    ASSERT_TRUE(lookUntil([&] { return (shown = menu()).has_value(); })) << "no popup";
    EXPECT_EQ(shown->geometry.topLeft(), under(QRect(pointer.x(), 0, 0, 0)));

    activate(item, pointer);
    EXPECT_TRUE(lookUntil([&] { return !menu(); })) << "the second activation left it open";
}

} // namespace
