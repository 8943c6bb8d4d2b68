/*
 * Reads and writes three-part version numbers. parse() fills the parts from the left and leaves
 * the rest zero, so "1.2" and "1.2.0" are equal.
 */
#include "UpdaterVersion.h"

namespace Updater {

namespace {

// Keeps a piece at 99999 or less, so the sum in parse() cannot overflow.
constexpr std::size_t maxPieceDigits = 5;

} // namespace

std::optional<Version> Version::parse(std::string_view text)
{
    Version version;
    std::size_t count = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = text.find('.', begin);
        const std::string_view piece =
            text.substr(begin,
                        dot == std::string_view::npos ? std::string_view::npos : dot - begin);
        // Tested before the piece is stored, so a fourth piece never writes past the array. The
        // empty piece covers "", "1." and "1..2".
        if (count == version.parts.size() || piece.empty() || piece.size() > maxPieceDigits) {
            return std::nullopt;
        }
        int value = 0;
        for (const char digit : piece) {
            if (digit < '0' || digit > '9') {
                return std::nullopt;
            }
            value = value * 10 + (digit - '0');
        }
        version.parts[count++] = value;
        if (dot == std::string_view::npos) {
            return version;
        }
        begin = dot + 1;
    }
}

std::string Version::description() const
{
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "."
        + std::to_string(parts[2]);
}

} // namespace Updater
