#pragma once

#include <filesystem>
#include <map>
#include <string>

// Every item of a tree under its relative path, with its mode and its content, link target or
// "folder": two trees are the same byte for byte when their snapshots are equal.
std::map<std::string, std::string> treeSnapshot(const std::filesystem::path &tree);
