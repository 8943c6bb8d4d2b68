#pragma once

#include <optional>
#include <sstream>
#include <string>

// Desktop entries read back by the Freedesktop rules, as a desktop reads them.
namespace desktopentry {

// A string value with its escapes (\s, \n, \t, \\ …) undone.
inline std::string unescaped(const std::string &value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The Exec key's one argument: first the string escapes, then the quoting of one argument, then
// the field-code escape of '%'. None when the value is not one quoted argument.
inline std::optional<std::string> unquotedExec(const std::string &value)
{
    const std::string quoted = unescaped(value);
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        return std::nullopt;
    }
    std::string argument;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        char c = quoted[i];
        if (c == '\\') {
            c = quoted[++i];
            if (c != '"' && c != '`' && c != '$' && c != '\\') {
                return std::nullopt;
            }
        } else if (c == '"' || c == '`' || c == '$') {
            return std::nullopt; // must have been escaped
        } else if (c == '%') {
            if (quoted[++i] != '%') {
                return std::nullopt;
            }
        }
        argument += c;
    }
    return argument;
}

// The raw value of `key` in the entry's text; empty when it has none.
inline std::string value(const std::string &entry, const std::string &key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

} // namespace desktopentry
