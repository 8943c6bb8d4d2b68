#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace rtc {
class DataChannel;
}

// What the Mac says to the car's receiver page on the data channel "stats". Each message is an
// object of exactly one of these keys.
enum class ToCar {
    auth, // the Mac's proof tags, one per screen secret
    sasAsk, // true: show your check number
    sasOk, // true: the receiver is accepted
    touchOk, // whether touches are taken from now on
    hello, // the computer's name
    viewAsk, // true: report your window's size
    ping, // a tick in decimal digits, to be echoed as "pong"
    offset, // the car's clock minus the Mac's, ms
    locked, // whether the Mac's screen is locked
    bye, // true: the Mac ends the session
};

std::string_view keyOf(ToCar key);

// The message as it goes on the wire, compact JSON; none when the value cannot be written
// (text that is not UTF-8).
std::optional<std::string> messageText(ToCar key, const Json &value);

// Sends the message as text while the channel exists and is open. Otherwise, or when it cannot
// be written, the message is dropped without a word: no error, no queue, no retry. True when it
// went out.
bool sendToCar(rtc::DataChannel *channel, ToCar key, const Json &value);
