/*
 * Defines the lcCore category, which Qt's logging rules address as "pendrowel.core".
 */
#include "Log.h"

Q_LOGGING_CATEGORY(lcCore, "pendrowel.core")
