#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "PendrowelDisplay/views/SettingsTab.h"
#include "PreviewServices.h"

class Model;
class QWidget;

// Pictures of the windows drawn from preview models, saved as PNG files: what the screenshot mode
// writes, and what the golden pictures are made from.
namespace preview {

inline constexpr int scale = 2; // pixels per point

// One picture: the fields set on a fresh preview model, the view made with it afterwards, and
// the file name it is saved under (without ".png").
struct State
{
    std::string name;
    std::function<void(Model &)> set;
    std::function<std::unique_ptr<QWidget>(Model &)> view;
    PreviewConditions conditions{};
};

// The views, as their windows hold them. The menu is as high as its content at its width.
std::unique_ptr<QWidget> menu(Model &model);
std::function<std::unique_ptr<QWidget>(Model &)> settings(SettingsTab tab);
std::unique_ptr<QWidget> setup(Model &model);

// The PNG of a view laid out at its size, at `scale`, without showing it; none when no picture
// could be made of it.
std::optional<QByteArray> png(QWidget &view);

// For each state in order, on fresh preview services and a fresh preview model: saves the view's
// PNG as <name>.png in `folder` and writes "rendered <name>", or "could not render <name>" when no
// picture could be made or written (nothing is left behind then), as a line to `out`.
void renderAll(const std::vector<State> &states,
               const std::filesystem::path &folder,
               std::ostream &out);

} // namespace preview
