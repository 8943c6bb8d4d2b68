#pragma once

#include <string>
#include <string_view>

// A text from outside (the car, the service, the window system, another process on the bus) made
// fit to be part of one log line: each line break (LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029)
// becomes one space, and a text longer than outsideBounds::logTextMaxBytes is cut there and ends
// in an ellipsis.
std::string oneLine(std::string_view text);
