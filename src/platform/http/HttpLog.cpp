/*
 * Defines the logging category that HTTP transfers report their outcome to.
 */
#include "HttpLog.h"

Q_LOGGING_CATEGORY(lcHttp, "pendrowel.http")
