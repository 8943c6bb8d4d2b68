#pragma once

#include <cstdio>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a run of a rendering program gave.
struct RenderRun
{
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // of the standard output
    QStringList errors; // of the standard error
};

// Runs `program` with `arguments` as a user would start it: no display platform, font set-up or
// scale factor of the test's own, so that the program has to ready itself for rendering; then
// `platform` as QT_QPA_PLATFORM when one is given.
inline RenderRun
runRenderProgram(const QString &program, const QStringList &arguments, const QString &platform = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "FONTCONFIG_FILE", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (!platform.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    RenderRun run;
    // A safety net only: a run of the renders takes seconds.
    run.finished = process.waitForFinished(10 * 60 * 1000);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    run.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Kept for the test to read, and shown as before in the test's own output.
    const QByteArray errors = process.readAllStandardError();
    std::fwrite(errors.constData(), 1, static_cast<std::size_t>(errors.size()), stderr);
    run.errors = QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}
