#pragma once

#include <optional>
#include <string>
#include <string_view>

// A setting fixed when the program is built, or in a development build $<variable> when that is
// set, so that a stand-in service with an origin and keys of its own can be tried.
std::string buildSetting(const char *variable, std::string_view built);

// The origin of the web service ("https://host"), from the build setting, or in a development
// build from $PENDROWEL_SERVICE_ORIGIN when that is set.
std::string serviceOrigin();

// A PEM file of authorities to trust for the service besides the system's: in a development build
// $PENDROWEL_SERVICE_CA when that is set (a stand-in service with a CA of its own), else none.
std::optional<std::string> serviceCaFile();

// The bare host of an origin, without scheme or port: "pendrowel.example".
std::string hostOf(const std::string &origin);
