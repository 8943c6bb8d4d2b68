#pragma once

#include <string>
#include <string_view>

// One session log line: the seconds since the session was made, with one decimal, right-aligned
// in six characters (wider when they need more), the letter s, two spaces and the message.
std::string sessionLogLine(double seconds, std::string_view message);

// A text from outside (the car, the service, the window system) made fit to be part of one log
// line: each line break (LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029) becomes one space, and a
// text longer than outsideBounds::logTextMaxBytes is cut there and ends in an ellipsis.
std::string oneLine(std::string_view text);
