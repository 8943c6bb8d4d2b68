#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The first line of a small kernel text file, without surrounding white space; empty when the
// file cannot be read.
std::optional<std::string> readKernelText(const std::filesystem::path &file);
