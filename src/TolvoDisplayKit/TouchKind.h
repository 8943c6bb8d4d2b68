#pragma once

// What a touch does: presses, moves, lifts, or lifts because the touch was broken off.
enum class TouchKind {
    down,
    move,
    up,
    cancel,
};
