#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Recognises video-meeting links: https links on the hosts of seven known meeting services.
namespace MeetingLink {

// The name of the service whose host the link names ("Zoom" …), or none. Only a well-formed
// https link without user information counts.
std::optional<std::string> provider(std::string_view link);

// The first recognised meeting link in the texts, in order, passing over absent texts; a link
// loses the ")", ",", "." and ";" that end it, as text around a link in a sentence does.
std::optional<std::string> find(const std::vector<std::optional<std::string>> &texts);

} // namespace MeetingLink
