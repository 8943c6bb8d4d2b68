#pragma once

#include <vector>

#include "DeviceRecords.h"

// The video4linux nodes and the ALSA cards with a capture device, from the udev database, in
// udev's order. Opens no device.
std::vector<VideoNode> readVideoNodes();
std::vector<SoundCard> readSoundCards();
