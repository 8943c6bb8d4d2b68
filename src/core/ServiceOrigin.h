#pragma once

#include <string>

// The origin of the web service ("https://host"), from the build setting, or in a development
// build from $PENDROWEL_SERVICE_ORIGIN when that is set.
std::string serviceOrigin();

// The bare host of an origin, without scheme or port: "pendrowel.example".
std::string hostOf(const std::string &origin);
