#pragma once

#include <functional>
#include <string>

class QScreen;

// Runs the event loop until `done` holds, looking again whenever the toolkit's screens change;
// false when it still does not after a generous while.
bool waitForScreens(const std::function<bool()> &done);
// The toolkit's screen of that name, or null.
QScreen *screenNamed(const std::string &name);
