#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A string literal of a C++ source as the program sees it: adjacent literals joined, escapes kept
// as written. Literals in comments, character literals and #include lines are not read.
struct SourceLiteral
{
    int line = 0; // where it starts, counted from 1
    std::string text;
};

std::vector<SourceLiteral> sourceLiterals(const std::string &source);

std::string readFile(const std::filesystem::path &file);
