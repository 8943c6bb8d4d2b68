/*
 * Gives each kind of transfer failure a fixed name for the log.
 */
#include "HttpTransport.h"

const char *kindName(HttpError::Kind kind)
{
    switch (kind) {
    case HttpError::Kind::timedOut:
        return "timedOut";
    case HttpError::Kind::insecure:
        return "insecure";
    case HttpError::Kind::tooLarge:
        return "tooLarge";
    case HttpError::Kind::network:
        return "network";
    case HttpError::Kind::file:
        return "file";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}
