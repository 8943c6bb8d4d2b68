/*
 * Defines the Qt logging category that the capture code logs under.
 */
#include "CaptureLog.h"

Q_LOGGING_CATEGORY(lcCapture, "pendrowel.capture")
