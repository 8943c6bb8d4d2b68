/*
 * Defines the logging category that the capture session's warnings go to.
 */
#include "DevicesLog.h"

Q_LOGGING_CATEGORY(lcDevices, "pendrowel.devices")
