#pragma once

#include <vector>

#include "PendrowelDisplay/preview/PreviewRender.h"

// Looks the screenshot mode's fourteen states leave out, rendered only for the golden pictures:
// the live details open, the code entry open with a code typed, the live section with the lid
// closed, a failed link attempt, and Set-up with neither permission given.
std::vector<preview::State> extraPreviewStates();
