#include <QProcess>
#include <QStringList>

#include <unistd.h>

#include "Updater.h"
#include "UpdaterLog.h"

namespace Updater {

namespace {

// "$0" is the process to wait for and "$1" the bundle's executable: both are arguments of the
// shell, never part of the script's text.
constexpr const char *relaunchScript = "while kill -0 \"$0\" 2>/dev/null; do sleep 0.2; done; "
                                       "exec \"$1\"";

} // namespace

bool relaunch(const Path &bundle, pid_t pid)
{
    // A detached process runs in a session of its own, so it outlives this one.
    const bool started =
        QProcess::startDetached(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"),
                                 QString::fromLatin1(relaunchScript),
                                 QString::number(pid),
                                 QString::fromStdString(executableIn(bundle).native())});
    if (!started) {
        qCWarning(lcUpdater) << "the relaunch could not be started";
    }
    return started;
}

bool relaunch(const Path &bundle)
{
    return relaunch(bundle, ::getpid());
}

} // namespace Updater
