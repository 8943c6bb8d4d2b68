#pragma once

#include "BenchCase.h"
#include "Figures.h"

// Measures the baseline of one case: the browser itself sends the monitor that shows the test
// picture to a second page, which reads it as the car's page reads ours (page/baseline.mjs). The
// picture must be up on PictureMonitor's monitor already.
Measured measureBaseline(const BenchCase &benchCase, int warmUpSeconds, int measureSeconds);
