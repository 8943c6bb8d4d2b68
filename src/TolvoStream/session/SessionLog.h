#pragma once

#include <string>
#include <string_view>

// One session log line: the seconds since the session was made, with one decimal, right-aligned
// in six characters (wider when they need more), the letter s, two spaces and the message.
std::string sessionLogLine(double seconds, std::string_view message);
