#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PreviewRender.h"

// The screenshot mode: started with "-renderMenus" and a folder, it renders the menu window in
// eight states, the five Settings tabs and the Set-up window from preview models into PNG files
// there, and the program then ends.
namespace Renderer {

inline constexpr std::string_view renderSwitch = "-renderMenus";

// The folder to render into: the argument after the first "-renderMenus" that has one after it.
// None (a normal launch) when there is no such argument; a "-renderMenus" at the end is ignored.
// `arguments` are those after the program's name.
std::optional<std::string> folderFrom(std::span<const std::string> arguments);
std::optional<std::string> folderFrom(int argc, const char *const *argv);

// Readies the process for a render while no application object exists yet: the offscreen
// platform unless QT_QPA_PLATFORM is set, and a fontconfig file, written for the run, that lists
// only the program's own fonts (found as ProgramFonts finds them), so that renders are the same on
// every machine. The file goes with the stage.
class Stage
{
public:
    Stage();
    ~Stage();

    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

private:
    std::filesystem::path m_folder; // empty when none could be made
};

// The fourteen states, in the order they are rendered.
std::vector<preview::State> states();

// Makes the folder with its parents (a failure is ignored), renders the states into it, one line
// each on the standard output, and gives the program's exit status, 0. Needs the application
// object with the program's fonts registered.
int run(const std::string &folder);

} // namespace Renderer
