/*
 * Defines the log category by which archive messages can be filtered.
 */
#include "ArchiveLog.h"

Q_LOGGING_CATEGORY(lcArchive, "pendrowel.archive")
