#pragma once

#include <filesystem>
#include <string>

// This computer's name as people know it: the pretty host name of the machine information file,
// else the host name; empty when the system gives neither.
std::string computerName(const std::filesystem::path &machineInfo = "/etc/machine-info");
