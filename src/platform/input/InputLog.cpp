/*
 * Defines the logging category that the pointer event code warns through.
 */
#include "InputLog.h"

Q_LOGGING_CATEGORY(lcInput, "pendrowel.input")
