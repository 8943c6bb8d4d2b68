#pragma once

#include "BenchCase.h"
#include "Figures.h"

// Measures our session on one case: a whole session of this computer's real backends (the
// extra display on the X server, its capture, the stand-in service and the receiver page in
// headless Chromium), with the test picture on the extra display and fixed settings so that the
// figures do not drift: start at level 0, no adaptation, soft start or window matching, motion
// not followed, proof by a pairing secret.
Measured measureOurs(const BenchCase &benchCase, int warmUpSeconds, int measureSeconds);
