/*
 * Registers one factory per window kind; each builds a new view on the model it is called with,
 * capturing nothing here.
 */
#include "WindowContents.h"

#include "PendrowelDisplay/model/Model.h"
#include "SettingsView.h"
#include "SetupView.h"

void registerWindowContents(Model &model)
{
    model.setWindowContent(AppWindows::Kind::settings,
                           [](Model &shown) { return std::make_unique<SettingsView>(shown); });
    model.setWindowContent(AppWindows::Kind::setup,
                           [](Model &shown) { return std::make_unique<SetupView>(shown); });
}
