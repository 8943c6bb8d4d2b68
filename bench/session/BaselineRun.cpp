#include "BaselineRun.h"

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// Room beyond the measuring time for two browsers to start, connect and close.
constexpr std::chrono::seconds safetyMargin{120};
constexpr std::chrono::seconds panelSafetyTimeout{30};
// The picture's monitor: away from the desktop's main monitor and from the extra display
// beside it.
constexpr int panelX = 0;
constexpr int panelY = 2000;
// Where the sending browser's window goes: on the X screen, beside the picture's monitor.
constexpr int senderWindowX = 6000;

// Runs the event loop until `done` holds after one of `signal`'s emissions, the process ends or
// the time-out passes; whether `done` holds.
template<class Signal>
bool waitFor(QProcess &process,
             Signal signal,
             const std::function<bool()> &done,
             std::chrono::seconds timeout)
{
    QEventLoop loop;
    QObject::connect(&process, signal, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (!done()) {
        loop.exec();
    }
    return done();
}

void end(QProcess &process)
{
    process.kill();
    process.waitForFinished();
}

// The browsers' run with the picture up; the JSON they print, or why there is none.
std::variant<Json, std::string> runBrowsers(const Json &settings, std::chrono::seconds timeout)
{
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               {QStringLiteral(PENDROWEL_SOURCE_DIR "/bench/session/page/baseline.mjs"),
                QString::fromStdString(settings.dump())});
    const auto finished = [&] {
        return node.state() == QProcess::NotRunning;
    };
    if (!waitFor(node, &QProcess::finished, finished, timeout)) {
        end(node);
        return std::string("the browsers did not finish in time");
    }
    const std::optional<Json> result =
        parseJson(node.readAllStandardOutput().trimmed().toStdString());
    if (!result || !result->is_object()) {
        return std::string("the baseline printed no figures");
    }
    return *result;
}

} // namespace

Measured measureBaseline(const BenchCase &benchCase, int warmUpSeconds, int measureSeconds)
{
    QProcess panel;
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.start(QStringLiteral(PANEL_PATH),
                {QString::number(panelX),
                 QString::number(panelY),
                 QString::number(benchCase.displayPixelsWide()),
                 QString::number(benchCase.displayPixelsHigh()),
                 QString::number(benchCase.pointsWide)});
    const auto answered = [&] {
        return panel.canReadLine();
    };
    const QList<QByteArray> words =
        waitFor(panel, &QProcess::readyReadStandardOutput, answered, panelSafetyTimeout)
        ? panel.readLine().trimmed().split(' ')
        : QList<QByteArray>();
    if (words.size() != 2 || words[0] != "shown" || words[1].toInt() <= 0) {
        end(panel);
        return {std::nullopt, "the test picture did not come up", ""};
    }
    const Json settings = {
        {"width", benchCase.pixelsWide()},
        {"height", benchCase.pixelsHigh()},
        {"fps", benchCase.fps},
        {"codec", benchCase.codec},
        {"bitrateBps", benchBitrateBps},
        // The browser's screen picker numbers the monitors in the server's order.
        {"screen", "Screen " + words[1].toStdString()},
        {"windowX", senderWindowX},
        {"warmUpS", warmUpSeconds},
        {"measureS", measureSeconds},
    };
    const auto ran =
        runBrowsers(settings, std::chrono::seconds(warmUpSeconds + measureSeconds) + safetyMargin);
    panel.closeWriteChannel(); // takes the picture and its monitor down
    panel.waitForFinished();
    if (const auto *missing = std::get_if<std::string>(&ran)) {
        return {std::nullopt, *missing, ""};
    }
    const Json &result = std::get<Json>(ran);
    if (result.contains("error")) {
        return {std::nullopt, result.at("error").dump(), ""};
    }
    return {Figures::fromJson(result),
            "",
            "encoder " + result.value("encoder", Json()).dump() + ", limited by "
                + result.value("limitation", Json()).dump()};
}
