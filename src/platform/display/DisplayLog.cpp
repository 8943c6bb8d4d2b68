/*
 * Defines the Qt logging category that lcDisplay messages go through.
 */
#include "DisplayLog.h"

Q_LOGGING_CATEGORY(lcDisplay, "pendrowel.display")
