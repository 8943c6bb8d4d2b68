#pragma once

class Model;

// Gives the model's windows their content: a SettingsView for every Settings window and a
// SetupView for the Set-up window.
void registerWindowContents(Model &model);
