#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Fixed labels mixed into key derivations, tags and sealed boxes. The Mac, the phone and the
// receiver page must use the very same bytes, so these values are frozen: changing one breaks
// every peer and every sealed value made before.
namespace labels {

namespace detail {

// A label of exactly N ASCII bytes, checked when compiled.
template<std::size_t N>
consteval std::string_view exact(const char (&text)[N + 1])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<unsigned char>(text[i]) > 0x7F || text[i] == '\0') {
            throw "a label is ASCII text without a terminator inside";
        }
    }
    return {text, N};
}

} // namespace detail

// Receiver verification and rendezvous.
inline constexpr std::string_view rendezvous = detail::exact<27>("tolvo/display/rendezvous/v1");
inline constexpr std::string_view proofKey = detail::exact<25>("tolvo/display/proofkey/v1");
inline constexpr std::string_view proofPrefix = detail::exact<22>("tolvo/display/proof/v1");
inline constexpr std::string_view checkNumber = detail::exact<21>("tolvo/display/code/v1");

// Linking the Mac with the phone.
inline constexpr std::string_view handOver = detail::exact<13>("tolvo/link/v1");
inline constexpr std::string_view linkCheck = detail::exact<19>("tolvo/link/check/v1");
inline constexpr std::string_view channel = detail::exact<21>("tolvo/link/channel/v1");

// The note channel between the linked Mac and phone.
inline constexpr std::string_view mailbox = detail::exact<21>("tolvo/link/mailbox/v1");
inline constexpr std::string_view namesMailbox = detail::exact<19>("tolvo/link/names/v1");
inline constexpr std::string_view statusMailbox = detail::exact<20>("tolvo/link/status/v1");
inline constexpr std::string_view note = detail::exact<18>("tolvo/link/note/v1");

// The agenda sealed end to end for the car screens; one versioned prefix for all three.
inline constexpr std::string_view agendaAAD = detail::exact<19>("tolvo/agenda/v2/box");
inline constexpr std::string_view keyAAD = detail::exact<19>("tolvo/agenda/v2/key");
inline constexpr std::string_view screenKeyInfo = detail::exact<26>("tolvo/agenda/v2/screen-key");

// Pairing check phrases.
inline constexpr std::string_view phrase = detail::exact<24>("tolvo/pairing/phrase/v1|");

inline constexpr std::array all = {rendezvous,
                                   proofKey,
                                   proofPrefix,
                                   checkNumber,
                                   handOver,
                                   linkCheck,
                                   channel,
                                   mailbox,
                                   namesMailbox,
                                   statusMailbox,
                                   note,
                                   agendaAAD,
                                   keyAAD,
                                   screenKeyInfo,
                                   phrase};

consteval bool allDistinct()
{
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (all[i] == all[j]) {
                return false;
            }
        }
    }
    return true;
}

static_assert(allDistinct(), "every label must differ from every other");
static_assert(agendaAAD.starts_with("tolvo/agenda/v2/") && keyAAD.starts_with("tolvo/agenda/v2/")
                  && screenKeyInfo.starts_with("tolvo/agenda/v2/"),
              "the agenda labels share one versioned prefix");
static_assert(phrase.ends_with('|'), "the phrase label ends in a bar");

} // namespace labels
