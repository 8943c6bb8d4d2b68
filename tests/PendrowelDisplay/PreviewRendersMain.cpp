#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <QApplication>

#include "ExtraPreviewStates.h"
#include "PendrowelDisplay/Appearance.h"
#include "PendrowelDisplay/Renderer.h"
#include "PendrowelDisplay/Typeface.h"

// Renders as the program does, for the golden pictures and the screenshot mode's tests:
//   preview-renders -renderMenus <folder>     the screenshot mode's fourteen states, started the
//                                             way the program's entry starts it
//   preview-renders --extra-states <folder>   the looks only the golden pictures hold
int main(int argc, char **argv)
{
    const std::optional<std::string> renderFolder = Renderer::folderFrom(argc, argv);
    const bool extra = argc == 3 && std::string_view(argv[1]) == "--extra-states";
    if (!renderFolder && !extra) {
        std::cerr << "usage: preview-renders -renderMenus <folder> | --extra-states <folder>\n";
        return 2;
    }
    const Renderer::Stage stage;
    QApplication application(argc, argv);
    Appearance::apply();
    Typeface::registerFonts();
    if (renderFolder) {
        return Renderer::run(*renderFolder);
    }
    const std::filesystem::path folder = argv[2];
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    preview::renderAll(extraPreviewStates(), folder, std::cout);
    return 0;
}
