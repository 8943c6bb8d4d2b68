/*
 * Defines the logging category shared by the defaults code.
 */
#include "DefaultsLog.h"

Q_LOGGING_CATEGORY(lcDefaults, "pendrowel.defaults")
