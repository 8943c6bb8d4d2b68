/*
 * Defines the logging category that the audio code writes to.
 */
#include "AudioLog.h"

Q_LOGGING_CATEGORY(lcAudio, "pendrowel.audio")
