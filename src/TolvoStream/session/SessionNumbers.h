#pragma once

#include <string>

#include "core/Json.h"

// The live figures of a session; all zero, empty or false before its first reading.
struct SessionNumbers
{
    bool operator==(const SessionNumbers &) const = default;

    int capturedFps = 0;
    int sentFps = 0;
    int width = 0; // of the sent picture, in pixels
    int height = 0;
    double megabits = 0; // sent video, per second
    double roundTripMs = 0;
    std::string encoder; // the encoder implementation in use
    std::string limitedBy; // the encoder's quality-limitation reason
    std::string path; // the media path in use
    std::string steppedDown; // the ladder rung in use below full quality; empty at level 0
    int level = 0; // on the adaptation ladder, 0 (full quality) to 4
    bool moving = false;
    std::string verifiedBy; // "pairing secret" or "check number"
    Json receiver = Json::object(); // the car's latest statistics object, whole
};
