#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TolvoDisplayKit/TouchKind.h"
#include "core/Json.h"

// One message from the car's receiver page on the data channel "stats": a JSON object that may
// carry several keys. Each accessor reads one key in its protocol form; a key that is absent or
// not in that form reads as none and leaves the other keys as they are. Numbers that become
// integers are cut to their integer part without overflow, whatever the car sends.
class CarMessage
{
public:
    // The size of the car's browser window.
    struct View
    {
        std::int32_t w = 0;
        std::int32_t h = 0;

        bool operator==(const View &) const = default;
    };

    // The answer to "auth": the receiver's proof tag, or none when it holds none of the secrets.
    struct ProofReply
    {
        std::optional<std::string> tag;

        bool operator==(const ProofReply &) const = default;
    };

    struct Touch
    {
        TouchKind kind;
        double x = 0; // fractions of the extra display's width and height
        double y = 0;

        bool operator==(const Touch &) const = default;
    };

    struct Scroll
    {
        double dx = 0;
        double dy = 0;

        bool operator==(const Scroll &) const = default;
    };

    struct Pong
    {
        std::string ping; // the "ping" text being answered
        std::optional<double> ct; // the car's clock, ms since 1970, when it is a number

        bool operator==(const Pong &) const = default;
    };

    enum class Sound {
        playing,
        blocked,
    };

    // Text or binary alike; none for anything but a JSON object within the bounds of
    // core/OutsideBounds.h (size and nesting).
    static std::optional<CarMessage> parse(std::string_view data);

    const Json &object() const { return m_object; }

    // "authOk" as text, else the presence of "authNo" whatever its value.
    std::optional<ProofReply> proofReply() const;
    std::optional<View> view() const;
    // The whole statistics object; its keys are in ReceiverStats.h.
    std::optional<Json> stats() const;
    // Only when every entry is text, and there are no more than outsideBounds::capsMaxEntries.
    std::optional<std::vector<std::string>> caps() const;
    // The key alone counts.
    bool bye() const;
    std::optional<Sound> sound() const;
    std::optional<Touch> touch() const;
    std::optional<Scroll> scroll() const;
    std::optional<Pong> pong() const;

    // A touch kind's name in the protocol: "down", "move", "up" or "cancel".
    static std::string_view touchKindName(TouchKind kind);

private:
    explicit CarMessage(Json object);

    Json m_object;
};
