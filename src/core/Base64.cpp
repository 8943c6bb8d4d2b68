/*
 * Converts bytes to Base64 text and back, in the standard alphabet and in the URL-safe one. The
 * URL-safe pair wraps the standard pair: encoding swaps two symbols and drops the padding, and
 * decoding undoes both before it calls base64Decode(). Malformed text decodes to none, never to a
 * partial result.
 */
#include "Base64.h"

#include <array>

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

// Maps each byte to its 6-bit value, at compile time. Symbol values end at 63, so the marker 0xFF
// cannot be mistaken for one.
constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

} // namespace

std::string base64Encode(ByteView bytes)
{
    std::string text;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form 24 bits, read back as four 6-bit indexes: "Man" becomes "TWFu".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left over gives two symbols and "==", two give three symbols and "=": "M"
        // becomes "TQ==" and "Ma" becomes "TWE=".
        const std::uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // A text that is not empty has at least four characters here, so the index stays in range.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may be padded. Padded places add zero bits, which keeps the shifts
        // below the same: "TQ==" has two symbols, the group 0x4D0000 and one byte, 0x4D.
        const std::size_t symbols = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t value = 0;
            if (k < symbols) {
                value = decodeTable[static_cast<unsigned char>(text[i + k])];
                if (value == invalid) {
                    return std::nullopt; // also catches "=" before the end
                }
            }
            group = (group << 6) | value;
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (symbols > 2) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (symbols > 3) {
            bytes.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return bytes;
}

std::string base64UrlEncode(ByteView bytes)
{
    std::string text = base64Encode(bytes);
    std::erase(text, '=');
    for (char &c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::optional<Bytes> base64UrlDecode(std::string_view text)
{
    std::string standard(text);
    for (char &c : standard) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    // Restores the padding that base64UrlEncode() dropped. A single leftover character would need
    // three "="; base64Decode() counts two at most as padding and refuses the third, so "A" gives
    // none.
    while (standard.size() % 4 != 0) {
        standard += '=';
    }
    return base64Decode(standard);
}
