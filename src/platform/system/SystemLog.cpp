/*
 * Defines the logging category under which the system code writes its messages.
 */
#include "SystemLog.h"

Q_LOGGING_CATEGORY(lcSystem, "pendrowel.system")
