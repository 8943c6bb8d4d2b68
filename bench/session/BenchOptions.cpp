/*
 * Reads the command line in one pass: flags may stand anywhere and take the next word, while the
 * other words are kept in order and given meaning by position afterwards. Options not given keep
 * their defaults.
 */
#include "BenchOptions.h"

#include <stdexcept>
#include <vector>

namespace {

int positive(const std::string &text, const std::string &what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    // The whole text must be used up: "10s" stops after 2 of 3 characters and is refused. Empty
    // text passes the length check but fails on the value, which is still 0.
    if (used != text.size() || value < 1) {
        throw std::invalid_argument(what + " must be a whole number above 0, not \"" + text + "\"");
    }
    return value;
}

} // namespace

BenchOptions BenchOptions::parse(int argc, char **argv)
{
    BenchOptions options;
    std::vector<std::string> positional;
    for (int index = 1; index < argc; ++index) {
        const std::string word = argv[index];
        if (word == "--pairs" || word == "--busy") {
            if (index + 1 >= argc) {
                throw std::invalid_argument(word + " needs a number");
            }
            // Stepping the index here keeps the number from being read as a positional word.
            const int value = positive(argv[++index], word);
            (word == "--pairs" ? options.pairs : options.busyCores) = value;
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() > 2) {
        throw std::invalid_argument("too many arguments");
    }
    if (!positional.empty()) {
        options.measureSeconds = positive(positional[0], "the seconds measured");
    }
    if (positional.size() > 1) {
        options.only = positional[1];
    }
    return options;
}
