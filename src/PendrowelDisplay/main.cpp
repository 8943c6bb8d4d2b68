#include <optional>
#include <string>

#include <QApplication>

#include "Appearance.h"
#include "LiveServices.h"
#include "Model.h"
#include "Renderer.h"
#include "TrayShell.h"
#include "Typeface.h"
#include "WindowContents.h"

int main(int argc, char *argv[])
{
    // The screenshot mode's switch is looked for before the application exists, since a render
    // chooses the platform the application is made on; the renders come once the typeface is
    // registered, before any live model exists.
    const std::optional<std::string> renderFolder = Renderer::folderFrom(argc, argv);
    std::optional<Renderer::Stage> renderStage;
    if (renderFolder) {
        renderStage.emplace();
    }

    QApplication application(argc, argv);
    Appearance::apply();
    Typeface::registerFonts();
    if (renderFolder) {
        return Renderer::run(*renderFolder);
    }

    LiveServices live; // makes the log folder
    Model model(live.services(), Model::Kind::live);
    registerWindowContents(model);
    TrayShell shell(model);
    QApplication::exec();
    return 0;
}
