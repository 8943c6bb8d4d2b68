#pragma once

// The look every window shares whatever the desktop's theme: the Fusion style, which draws the
// few platform pieces the program uses (text carets and selections, tooltips, message boxes), in
// a fixed dark palette made from Theme.
namespace Appearance {

// Sets both on the running QApplication, before any window is made.
void apply();

} // namespace Appearance
