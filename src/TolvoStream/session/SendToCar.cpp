/*
 * Wraps a value in an object under its key's wire name and hands the compact text to the data
 * channel; a value that cannot be written comes back as no text and then as false.
 */
#include "SendToCar.h"

#include "platform/rtc/DataChannel.h"

std::string_view keyOf(ToCar key)
{
    switch (key) {
    case ToCar::auth:
        return "auth";
    case ToCar::sasAsk:
        return "sasAsk";
    case ToCar::sasOk:
        return "sasOk";
    case ToCar::touchOk:
        return "touchOk";
    case ToCar::hello:
        return "hello";
    case ToCar::viewAsk:
        return "viewAsk";
    case ToCar::ping:
        return "ping";
    case ToCar::offset:
        return "offset";
    case ToCar::locked:
        return "locked";
    case ToCar::bye:
        return "bye";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<std::string> messageText(ToCar key, const Json &value)
{
    Json message = Json::object();
    message[std::string(keyOf(key))] = value;
    try {
        return writeCompact(message);
    } catch (const Json::type_error &) {
        return std::nullopt;
    }
}

bool sendToCar(rtc::DataChannel *channel, ToCar key, const Json &value)
{
    // Tested first, so nothing is written out for a channel that cannot take it.
    if (!channel || channel->state() != rtc::DataChannelState::open) {
        return false;
    }
    const std::optional<std::string> text = messageText(key, value);
    return text && channel->sendText(*text);
}
