#pragma once

#include <QColor>

// The palette of every window: sixteen opaque sRGB colours, and pure white.
namespace Theme {

inline constexpr QColor card{0x17, 0x1A, 0x20}; // window background
inline constexpr QColor inset{0x0E, 0x10, 0x14}; // cards, side panels, permission rows
inline constexpr QColor line{0x2A, 0x2F, 0x39}; // hairlines of cards and settled rows
inline constexpr QColor text{0xF6, 0xF7, 0xF8}; // primary text
inline constexpr QColor muted{0xB6, 0xBE, 0xCC}; // secondary text, disabled labels
inline constexpr QColor dim{0x93, 0x9C, 0xAD}; // tertiary text, list numbers
inline constexpr QColor ink{0x14, 0x16, 0x1B}; // text on white
inline constexpr QColor accent{0x8B, 0x9D, 0xFF}; // accent marks of the menu window
inline constexpr QColor accentWash{0x1B, 0x21, 0x47}; // behind accent marks
inline constexpr QColor green{0x4F, 0xC4, 0x87}; // success marks
inline constexpr QColor greenWash{0x12, 0x29, 0x1D}; // behind success marks
inline constexpr QColor blue{0x4C, 0x6B, 0xFF}; // track of a switch that is on
inline constexpr QColor amber{0xE0, 0xA9, 0x4E}; // warnings
inline constexpr QColor control{0x23, 0x27, 0x30}; // controls that are not the main action
inline constexpr QColor selected{0x32, 0x38, 0x45}; // track of a switch that is off
inline constexpr QColor outline{0x4C, 0x53, 0x60}; // borders of controls, rows needing action

// Pure white, which is not `text`.
inline constexpr QColor white{0xFF, 0xFF, 0xFF};

} // namespace Theme
