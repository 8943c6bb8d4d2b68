#include <memory>

#include <QApplication>

#include "Appearance.h"
#include "LiveServices.h"
#include "Model.h"
#include "SettingsView.h"
#include "SetupView.h"
#include "TrayShell.h"
#include "Typeface.h"

int main(int argc, char *argv[])
{
    // Screenshot mode: its switch is looked for here, before the application exists, since
    // rendering chooses the platform the application is made on; the renders themselves come
    // once the typeface is registered, before any live model exists.

    QApplication application(argc, argv);
    Appearance::apply();
    Typeface::registerFonts();

    LiveServices live; // makes the log folder
    Model model(live.services(), Model::Kind::live);
    model.setWindowContent(AppWindows::Kind::settings,
                           [](Model &shown) { return std::make_unique<SettingsView>(shown); });
    model.setWindowContent(AppWindows::Kind::setup,
                           [](Model &shown) { return std::make_unique<SetupView>(shown); });
    TrayShell shell(model);
    QApplication::exec();
    return 0;
}
