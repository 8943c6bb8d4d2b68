#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of an absolute URI (RFC 3986) that link texts are read by, with their percent escapes
// decoded. Internal to TolvoKit.
struct UriReference
{
    std::string scheme; // as written
    // The authority holds user information ("user@", "user:password@", even a bare "@").
    bool hasUserInfo = false;
    std::optional<std::string> host; // none without an authority; an IP literal without brackets
    std::string path;
    std::optional<std::string> fragment; // present, possibly empty, after a "#"
};

// None for text outside RFC 3986's grammar of an absolute URI (a space, a non-ASCII character, a
// port that is not digits ...), for a broken percent escape, and for escapes that decode to bytes
// that are not UTF-8. The query and the user information are checked; of the user information
// only its presence is returned.
std::optional<UriReference> readUri(std::string_view text);
