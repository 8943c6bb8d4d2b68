#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include <QApplication>

#include "ExtraPreviewStates.h"
#include "PendrowelDisplay/kit/Appearance.h"
#include "PendrowelDisplay/preview/Renderer.h"
#include "PendrowelDisplay/views/ProgramFonts.h"

// Renders the looks only the golden pictures hold, as the program's screenshot mode renders its
// states:
//   preview-renders --extra-states <folder>
int main(int argc, char **argv)
{
    if (argc != 3 || std::string_view(argv[1]) != "--extra-states") {
        std::cerr << "usage: preview-renders --extra-states <folder>\n";
        return 2;
    }
    const Renderer::Stage stage;
    QApplication application(argc, argv);
    Appearance::apply();
    ProgramFonts::registerFonts();
    const std::filesystem::path folder = argv[2];
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    preview::renderAll(extraPreviewStates(), folder, std::cout);
    return 0;
}
