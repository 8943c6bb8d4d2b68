/*
 * Resolves the service's settings: the environment is consulted only in builds that allow it, and
 * the built-in value or none applies otherwise.
 */
#include "ServiceOrigin.h"

#include <cstdlib>

#include <QUrl>

#include "core/BuildSettings.h"

std::string buildSetting(const char *variable, std::string_view built)
{
    if constexpr (buildSettings::originFromEnvironment) {
        // A variable that is set but empty still wins over the built value.
        if (const char *fromEnvironment = std::getenv(variable)) {
            return fromEnvironment;
        }
    }
    return std::string(built);
}

std::string serviceOrigin()
{
    return buildSetting("PENDROWEL_SERVICE_ORIGIN", buildSettings::serviceOrigin);
}

std::optional<std::string> serviceCaFile()
{
    if constexpr (buildSettings::originFromEnvironment) {
        if (const char *fromEnvironment = std::getenv("PENDROWEL_SERVICE_CA")) {
            return fromEnvironment;
        }
    }
    return std::nullopt;
}

std::string hostOf(const std::string &origin)
{
    // An origin without a host, or one QUrl cannot parse, gives an empty string.
    return QUrl(QString::fromStdString(origin)).host().toStdString();
}
