/*
 * Defines the Qt logging category by which RTC messages are filtered.
 */
#include "RtcLog.h"

Q_LOGGING_CATEGORY(lcRtc, "pendrowel.rtc")
