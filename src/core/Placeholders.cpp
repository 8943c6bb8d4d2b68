/*
 * Replaces placeholders in a single left-to-right scan: `text` shrinks from the front while
 * `result` grows, and inserted values are not scanned again.
 */
#include "Placeholders.h"

#include <algorithm>

std::string fillIn(std::string_view text, std::initializer_list<Placeholder> values)
{
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        const auto open = text.find('{');
        // Without an opening brace `close` becomes npos too, so the one check below ends the loop
        // for either missing brace.
        const auto close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto value = std::ranges::find(values, name, &Placeholder::name);
        if (value == values.end()) {
            // Not one of ours: the brace stays, and a placeholder may still start after it.
            result += text.substr(0, open + 1);
            // Only the brace is passed over: in "{a {n}" the first name read is "a {n", and the
            // next round still finds "{n}".
            text.remove_prefix(open + 1);
            continue;
        }
        result += text.substr(0, open);
        result += value->value;
        text.remove_prefix(close + 1);
    }
    result += text;
    return result;
}
