#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// A value for the placeholder "{name}" of a text kept whole, so that a translation may move the
// placeholders around the words.
struct Placeholder
{
    std::string_view name;
    std::string_view value;
};

// The text with each "{name}" given a value replaced by that value, in one pass: a value that
// holds braces itself is never read as a placeholder. Braces around any other name stay as they
// are.
std::string fillIn(std::string_view text, std::initializer_list<Placeholder> values);
