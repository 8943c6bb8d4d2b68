/*
 * Reads a server list from a JSON reply, turning fields of the wrong type into empty lists or
 * absent values. iceServers checks the outer array as a whole, then urls settles each entry.
 */
#include "IceServersReply.h"

#include <algorithm>
#include <string>

namespace {

std::vector<std::string> urls(const Json &server)
{
    if (auto one = readField<std::string>(server, "urls")) {
        return {std::move(*one.value)};
    }
    const auto listed = readField<Json::array_t>(server, "urls");
    // Checked before any is copied, so the loop below meets only strings.
    if (!listed || !std::ranges::all_of(*listed.value, &Json::is_string)) {
        return {};
    }
    std::vector<std::string> all;
    for (const Json &url : *listed.value) {
        all.push_back(url.get<std::string>());
    }
    return all;
}

} // namespace

std::vector<rtc::IceServer> iceServers(const Json &reply)
{
    const auto listed = readField<Json::array_t>(reply, "iceServers");
    if (!listed || !std::ranges::all_of(*listed.value, &Json::is_object)) {
        return {};
    }
    std::vector<rtc::IceServer> servers;
    for (const Json &entry : *listed.value) {
        // An entry without usable URLs still becomes a server, so servers and entries match in
        // number.
        servers.push_back({.urls = urls(entry),
                           .username = readField<std::string>(entry, "username").value,
                           .credential = readField<std::string>(entry, "credential").value});
    }
    return servers;
}
