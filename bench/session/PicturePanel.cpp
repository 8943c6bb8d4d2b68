// Puts the test picture up for the baseline on a monitor of its own: adds a RandR monitor of the
// given pixels to the X screen, shows the picture over it as the session shows it, prints
// "shown <n>" (the monitor is the n-th the server lists, from 1) and keeps it up until its
// standard input closes; then removes the monitor again. A process of its own, because the
// toolkit learns the X screen's monitors only as it starts.
//   bench_picture_panel <x> <y> <width> <height> <points wide>
// With --on-screen the picture covers those pixels of a screen that is already there (the
// session's extra display) and the panel prints "shown": drawn outside the session's process, the
// picture costs neither sender anything.
//   bench_picture_panel --on-screen <x> <y> <width> <height> <points wide>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSocketNotifier>

#include "TolvoStream/testpicture/TestPictureWindow.h"
#include "core/Clock.h"
#include "platform/time/EventLoopScheduler.h"

namespace {

const QString monitorName = QStringLiteral("bench-picture");
constexpr double pixelsPerMm = 96 / 25.4;

QString millimetres(int pixels)
{
    return QString::number(qRound(pixels / pixelsPerMm));
}

// What it prints, or none when it fails. Its words stay off our standard output, which
// carries only "shown".
std::optional<QString> xrandr(const QStringList &arguments)
{
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xrandr"), arguments);
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The place of the monitor in the server's list, from 1, as screen pickers number them; 0 when
// it is not listed. The list reads " 0: +*NAME 1920/508x1080/286+0+0  OUTPUT".
int listedAs(const QString &name)
{
    const QStringList lines =
        xrandr({QStringLiteral("--listmonitors")}).value_or(QString()).split(u'\n');
    int place = 0;
    for (const QString &line : lines) {
        const QStringList words = line.simplified().split(u' ');
        if (words.size() < 2 || !words[0].endsWith(u':') || !words[0].front().isDigit()) {
            continue;
        }
        ++place;
        if (QString(words[1]).remove(u'+').remove(u'*') == name) {
            return place;
        }
    }
    return 0;
}

enum class Place {
    ownMonitor,
    onScreen
};

QScreen *screenAt(QRect pixels, Place place)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (place == Place::ownMonitor ? screen->geometry() == pixels
                                       : screen->geometry().contains(pixels.center())) {
            return screen;
        }
    }
    return nullptr;
}

int showPicture(int argc, char **argv, QRect pixels, int pointsWide, Place place)
{
    QApplication app(argc, argv);
    SystemClock clock;
    EventLoopScheduler main;
    QScreen *screen = screenAt(pixels, place);
    const auto picture =
        TestPictureWindow::show({main, clock}, screen, screen ? pixels : QRect(), pointsWide, {});
    if (!picture) {
        std::fprintf(stderr, "bench_picture_panel: the toolkit shows no screen at the monitor\n");
        return 1;
    }
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (std::fread(buffer, 1, sizeof buffer, stdin) == 0) {
            app.quit();
        }
    });
    if (place == Place::ownMonitor) {
        std::printf("shown %d\n", listedAs(monitorName));
    } else {
        std::printf("shown\n");
    }
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const Place place =
        argc > 1 && std::string(argv[1]) == "--on-screen" ? Place::onScreen : Place::ownMonitor;
    char **numbers = argv + (place == Place::onScreen ? 1 : 0);
    if (argc - (numbers - argv) != 6) {
        std::fprintf(stderr,
                     "usage: bench_picture_panel [--on-screen] x y width height points-wide\n");
        return 2;
    }
    const QRect pixels(std::stoi(numbers[1]),
                       std::stoi(numbers[2]),
                       std::stoi(numbers[3]),
                       std::stoi(numbers[4]));
    if (place == Place::onScreen) {
        return showPicture(argc, argv, pixels, std::stoi(numbers[5]), place);
    }
    const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                 .arg(pixels.width())
                                 .arg(millimetres(pixels.width()))
                                 .arg(pixels.height())
                                 .arg(millimetres(pixels.height()))
                                 .arg(pixels.x())
                                 .arg(pixels.y());
    // A panel that was killed left its monitor behind.
    xrandr({QStringLiteral("--delmonitor"), monitorName});
    if (!xrandr({QStringLiteral("--setmonitor"), monitorName, geometry, QStringLiteral("none")})) {
        std::fprintf(stderr, "bench_picture_panel: xrandr refused the monitor\n");
        return 1;
    }
    const int status = showPicture(argc, argv, pixels, std::stoi(numbers[5]), place);
    xrandr({QStringLiteral("--delmonitor"), monitorName});
    return status;
}
