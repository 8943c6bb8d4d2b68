/*
 * Defines the logging category that the signature checks report under.
 */
#include "SigningLog.h"

Q_LOGGING_CATEGORY(lcSigning, "pendrowel.signing")
