#pragma once

#include <string>

#include "SessionNumbers.h"

// The census line of a session's figures: what this computer sends, then, once the car's
// statistics arrived, one or two lines of what the car shows.
std::string censusLine(const SessionNumbers &numbers);
