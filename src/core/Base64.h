#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Bytes.h"

// Standard base64 (RFC 4648, padded, no line breaks) and its URL form ("-" and "_", no padding).
// Reading is strict: white space, foreign characters or wrong padding make it fail.
std::string base64Encode(ByteView bytes);
std::optional<Bytes> base64Decode(std::string_view text);

std::string base64UrlEncode(ByteView bytes);
// Maps "-" to "+" and "_" to "/", pads with "=" to a multiple of four, then reads strict base64;
// text that already carries its padding is accepted, a length of 4k+1 is not.
std::optional<Bytes> base64UrlDecode(std::string_view text);
