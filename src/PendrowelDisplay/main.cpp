#include <cstdio>
#include <optional>
#include <string>

#include <QApplication>
#include <QDBusConnection>
#include <QStandardPaths>

#include "PendrowelDisplay/kit/Appearance.h"
#include "PendrowelDisplay/live/ApplicationEntry.h"
#include "PendrowelDisplay/live/ApplicationTexts.h"
#include "PendrowelDisplay/live/LiveServices.h"
#include "PendrowelDisplay/live/SingleInstance.h"
#include "PendrowelDisplay/model/LogFile.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/preview/Renderer.h"
#include "PendrowelDisplay/views/ProgramFonts.h"
#include "PendrowelDisplay/views/TrayShell.h"
#include "PendrowelDisplay/views/WindowContents.h"
#include "TolvoStream/updater/Updater.h"
#include "platform/display/WindowSystem.h"
#include "platform/system/TerminationSignals.h"

namespace {

// The install command's question: the desktop entry of this bundle, on standard output.
int printApplicationEntry()
{
    const std::optional<std::filesystem::path> &bundle = Updater::runningBundle();
    const std::optional<std::string> entry =
        bundle ? ApplicationEntry::text(*bundle) : std::nullopt;
    if (!entry) {
        std::fprintf(stderr, "%s\n", std::string(applicationtexts::noEntryOutsideBundle).c_str());
        return 1;
    }
    std::fputs(entry->c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && argv[1] == ApplicationEntry::printSwitch) {
        return printApplicationEntry();
    }
    // The screenshot mode's switch is looked for before the application exists, since a render
    // chooses the platform the application is made on; the renders come once the typeface is
    // registered, before any live model exists.
    const std::optional<std::string> renderFolder = Renderer::folderFrom(argc, argv);
    std::optional<Renderer::Stage> renderStage;
    if (renderFolder) {
        renderStage.emplace();
    } else if (const std::optional<std::string> missing = missingWindowSystem()) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return 1;
    }

    QApplication application(argc, argv);
    Appearance::apply();
    ProgramFonts::registerFonts();
    if (renderFolder) {
        return Renderer::run(*renderFolder);
    }

    // Before anything touches the displays: a second copy would take the first one's display
    // for a leftover of a crash.
    const std::unique_ptr<SingleInstance> instance = SingleInstance::claim(
        QDBusConnection::sessionBus(),
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
    if (!instance) {
        return 0;
    }
    // The log writer never makes folders: the one folder it writes into is made here, at launch.
    logfile::makeStandardFolder();

    LiveServices live;
    Model model(live.services());
    registerWindowContents(model);
    TrayShell shell(model);
    QObject::connect(instance.get(), &SingleInstance::menuAsked, &shell, &TrayShell::openMenu);
    // Ctrl+C, a logout or a service manager's stop end the program as Quit does: the session
    // says goodbye and the extra display goes.
    const TerminationSignals endSignals([&model](int) { model.quit(); });
    QApplication::exec();
    return 0;
}
