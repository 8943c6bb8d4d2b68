#pragma once

#include <span>
#include <string_view>

#include <QPainterPath>

// Reads the word mark's letter outlines, each held as a command string and an array of numbers.
namespace LogoGlyphs {

// The path the commands draw, every number scaled by `unit`, in y-down coordinates. Each command
// character takes its numbers from the array in order: "M" (2) starts a subpath, "L" (2) draws a
// line, "Q" (4) a quadratic curve through its control point, "C" (6) a cubic curve; every other
// character, lower case and spaces too, closes the subpath and takes none. A command short of
// numbers ends the path there.
QPainterPath path(std::string_view commands, std::span<const double> numbers, qreal unit);

} // namespace LogoGlyphs
