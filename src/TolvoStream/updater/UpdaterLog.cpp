/*
 * Defines the logging category that the updater's messages go through.
 */
#include "UpdaterLog.h"

Q_LOGGING_CATEGORY(lcUpdater, "pendrowel.updater")
