/*
 * Converts between system clock times and UTC text of a fixed layout. Reading goes in stages that
 * lean on each other: length and separators first, then the digits at their fixed offsets, then
 * the calendar, and last the optional fraction. A failure at any stage gives none.
 */
#include "Iso8601.h"

#include <array>
#include <cstdio>

namespace {

using namespace std::chrono;

// The years that a nanosecond system clock can hold whole (it spans 1677-09 to 2262-04).
constexpr int firstYear = 1678;
constexpr int lastYear = 2261;

// Reads `count` ASCII digits at `offset`; -1 when any is not a digit.
int readDigits(std::string_view text, std::size_t offset, std::size_t count)
{
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[offset + i];
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string formatIso8601(SystemTime time)
{
    // floor rounds toward the past even before 1970, so the time of day is never negative: half a
    // second before the epoch prints as 1969-12-31T23:59:59Z.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss clock(seconds - day);
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(),
                  buffer.size(),
                  "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buffer.data();
}

std::optional<SystemTime> parseIso8601(std::string_view text)
{
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    // The extra character is the closing Z. This length check is what lets readDigits index its
    // fixed offsets unchecked.
    if (text.size() < shape.size() + 1 || text.back() != 'Z') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] != 'd' && text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    const int yearValue = readDigits(text, 0, 4);
    const int monthValue = readDigits(text, 5, 2);
    const int dayValue = readDigits(text, 8, 2);
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    // A non-digit arrives as -1 and must be caught before the casts to unsigned. The upper ends of
    // month and day are left to date.ok(); a leap second, 60, is refused.
    if (yearValue < firstYear || yearValue > lastYear || monthValue < 0 || dayValue < 0 || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const year_month_day date{year(yearValue),
                              month(static_cast<unsigned>(monthValue)),
                              day(static_cast<unsigned>(dayValue))};
    // Refuses month 0 or 13 and days such as 2023-02-29.
    if (!date.ok()) {
        return std::nullopt;
    }

    nanoseconds fraction{};
    const std::string_view rest = text.substr(shape.size(), text.size() - shape.size() - 1);
    if (!rest.empty()) {
        if (rest.front() != '.' || rest.size() < 2) {
            return std::nullopt;
        }
        // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After
        // nine digits the scale is 0: further digits are still checked but add nothing.
        std::int64_t scale = 100'000'000;
        for (const char c : rest.substr(1)) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            fraction += nanoseconds((c - '0') * scale);
            scale /= 10;
        }
    }
    return SystemTime(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second)
        + duration_cast<SystemTime::duration>(fraction);
}
