/*
 * Reads the car's JSON messages. parse accepts only an object within the size limit, and each
 * reader then looks up its own key in it when asked. The readers do not depend on each other: one
 * message may carry several things, and a part that is missing or malformed reads as none without
 * spoiling the rest.
 */
#include "CarMessage.h"

#include <algorithm>

#include "core/Numbers.h"
#include "core/OutsideBounds.h"

namespace {

// The object under `key`, when it is one.
std::optional<Json> inner(const Json &message, std::string_view key)
{
    // Looked up with find, as a missing key is an ordinary case here: most messages carry only a
    // few of the known keys.
    const auto found = message.find(key);
    if (found == message.end() || !found->is_object()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<double> number(const Json &object, std::string_view key)
{
    return readField<double>(object, key).value;
}

// The kinds a message may name. The spelling comes from touchKindName alone, so a new kind needs
// an entry here and a case there, or its touches are dropped.
constexpr TouchKind touchKinds[] = {
    TouchKind::down,
    TouchKind::move,
    TouchKind::up,
    TouchKind::cancel,
};

// None for a kind the injector has no events for.
std::optional<TouchKind> touchKind(std::string_view name)
{
    for (const TouchKind kind : touchKinds) {
        if (CarMessage::touchKindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view CarMessage::touchKindName(TouchKind kind)
{
    switch (kind) {
    case TouchKind::down:
        return "down";
    case TouchKind::move:
        return "move";
    case TouchKind::up:
        return "up";
    case TouchKind::cancel:
        return "cancel";
    }
    return {};
}

CarMessage::CarMessage(Json object)
    : m_object(std::move(object))
{}

std::optional<CarMessage> CarMessage::parse(std::string_view data)
{
    std::optional<Json> parsed = parseJson(data, outsideBounds::carMessageMaxBytes);
    // Valid JSON that is an array or a bare number is refused as well; the readers rely on
    // m_object being an object.
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return CarMessage(std::move(*parsed));
}

// Three outcomes: a reply with the tag when authOk is a string, a reply without a tag when authNo
// is there with whatever value, and none when the message is no reply at all. authOk is looked at
// first and wins when both are present.
std::optional<CarMessage::ProofReply> CarMessage::proofReply() const
{
    if (Field<std::string> tag = readField<std::string>(m_object, "authOk")) {
        return ProofReply{std::move(tag.value)};
    }
    if (m_object.contains("authNo")) {
        return ProofReply{};
    }
    return std::nullopt;
}

std::optional<CarMessage::View> CarMessage::view() const
{
    const std::optional<Json> view = inner(m_object, "view");
    const std::optional<double> w = view ? number(*view, "w") : std::nullopt;
    const std::optional<double> h = view ? number(*view, "h") : std::nullopt;
    if (!w || !h) {
        return std::nullopt;
    }
    // A plain cast of a double beyond the 32-bit range would be undefined behaviour, and the
    // numbers come from outside. The limits of the display are applied later, by the refit.
    return View{saturatingCast<std::int32_t>(*w), saturatingCast<std::int32_t>(*h)};
}

std::optional<Json> CarMessage::stats() const
{
    return inner(m_object, "stats");
}

// All or nothing: one entry that is not a string, or too many entries, discards the whole list. An
// empty list passes and gives an empty vector, which is not the same as none.
std::optional<std::vector<std::string>> CarMessage::caps() const
{
    const Field<Json::array_t> caps = readField<Json::array_t>(m_object, "caps");
    if (!caps || caps.value->size() > outsideBounds::capsMaxEntries
        || !std::ranges::all_of(*caps.value, &Json::is_string)) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const Json &entry : *caps.value) {
        texts.push_back(entry.get<std::string>());
    }
    return texts;
}

// The key alone counts, whatever its value, even false or null.
bool CarMessage::bye() const
{
    return m_object.contains("bye");
}

std::optional<CarMessage::Sound> CarMessage::sound() const
{
    // Comparing an empty optional with a text is false, so a missing field falls through to none
    // just like an unknown word.
    const std::optional<std::string> sound = readField<std::string>(m_object, "sound").value;
    if (sound == "playing") {
        return Sound::playing;
    }
    if (sound == "blocked") {
        return Sound::blocked;
    }
    return std::nullopt;
}

std::optional<CarMessage::Touch> CarMessage::touch() const
{
    const std::optional<Json> touch = inner(m_object, "touch");
    if (!touch) {
        return std::nullopt;
    }
    const std::optional<TouchKind> kind =
        touchKind(readField<std::string>(*touch, "t").valueOr({}));
    const std::optional<double> x = number(*touch, "x");
    const std::optional<double> y = number(*touch, "y");
    // A touch lacking a known kind or either coordinate is dropped whole, so the pointer never
    // gets one that is half filled.
    if (!kind || !x || !y) {
        return std::nullopt;
    }
    return Touch{*kind, *x, *y};
}

std::optional<CarMessage::Scroll> CarMessage::scroll() const
{
    const std::optional<Json> scroll = inner(m_object, "scroll");
    const std::optional<double> dx = scroll ? number(*scroll, "dx") : std::nullopt;
    const std::optional<double> dy = scroll ? number(*scroll, "dy") : std::nullopt;
    // Both distances are required: a purely vertical scroll has to send dx as 0.
    if (!dx || !dy) {
        return std::nullopt;
    }
    return Scroll{*dx, *dy};
}

std::optional<CarMessage::Pong> CarMessage::pong() const
{
    std::optional<std::string> ping = readField<std::string>(m_object, "pong").value;
    if (!ping) {
        return std::nullopt;
    }
    // The car's clock stands beside "pong" at the top level, not inside it. It may be missing: the
    // pong then still takes its ping out of the link's table but gives no offset.
    return Pong{std::move(*ping), number(m_object, "ct")};
}
