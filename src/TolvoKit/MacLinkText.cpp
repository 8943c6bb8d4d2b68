// The link text: what the Mac shows as a QR code and the phone reads back.
#include "MacLink.h"
#include "UriReference.h"
#include "core/Base64.h"
#include "core/ServiceOrigin.h"
#include "core/Text.h"
#include "platform/crypto/Random.h"
#include "platform/crypto/X25519.h"

namespace MacLink {

namespace {

constexpr std::string_view linkPath = "/l/";
// 16 bytes encode to 22 characters, the length isLinkId() demands, so changing this means changing
// linkIdCharacters too.
constexpr std::size_t idBytes = 16;

bool isBase64UrlCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '_';
}

// Checks the length and the alphabet only; the id is not decoded.
bool isLinkId(std::string_view id)
{
    if (id.size() != linkIdCharacters) {
        return false;
    }
    for (const char c : id) {
        if (!isBase64UrlCharacter(c)) {
            return false;
        }
    }
    return true;
}

// Fields of a fragment "k=…&n=…": empty pieces and pieces without a value give none, leading
// "=" are skipped, a value may hold "=", and of a key given twice the last counts.
std::map<std::string, std::string, std::less<>> fragmentFields(std::string_view fragment)
{
    std::map<std::string, std::string, std::less<>> fields;
    // In "k=AB&&=n=C=D&x=" the first piece gives k as "AB", the empty one is passed over, "=n=C=D"
    // loses its leading "=" and gives n as "C=D", and "x=" gives nothing.
    while (!fragment.empty()) {
        const std::size_t amp = fragment.find('&');
        std::string_view piece = fragment.substr(0, amp);
        // At the last piece there is no further "&": the piece is all that remains, and the
        // emptied fragment ends the loop.
        fragment = amp == std::string_view::npos ? std::string_view() : fragment.substr(amp + 1);

        const std::size_t keyStart = piece.find_first_not_of('=');
        if (keyStart == std::string_view::npos) {
            continue;
        }
        piece.remove_prefix(keyStart);
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals + 1 == piece.size()) {
            continue;
        }
        fields.insert_or_assign(std::string(piece.substr(0, equals)),
                                std::string(piece.substr(equals + 1)));
    }
    return fields;
}

// None for a field that is missing, is not base64url, does not decode to UTF-8 or has nothing left
// after cleaning. parse() still returns its request then, because the name is optional while the
// id and the key are not.
std::optional<std::string> nameField(const std::optional<std::string> &field)
{
    if (!field) {
        return std::nullopt;
    }
    const std::optional<Bytes> bytes = base64UrlDecode(*field);
    if (!bytes || !isValidUtf8(toText(*bytes))) {
        return std::nullopt;
    }
    // Unlike clean(), the ends are left as they are.
    std::string name =
        graphemePrefix(dropControlCharacters(toText(*bytes)), maxNameCharacters, maxNameBytes);
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace

Failure::Failure(Case which)
    : ::Failure(which == Case::badKey ? "the link key cannot be used"
                                      : "the hand-over cannot be read")
    , kind(which)
{}

std::string newID()
{
    return base64UrlEncode(crypto::randomBytes(idBytes));
}

std::set<std::string> hosts(std::string_view origin)
{
    // parse() puts the host it reads in lower case before looking it up, so the entry must be in
    // lower case too.
    return {asciiLower(hostOf(std::string(origin)))};
}

std::string link(std::string_view origin,
                 std::string_view id,
                 ByteView macKey,
                 const std::optional<std::string> &name)
{
    const std::string host = asciiLower(hostOf(std::string(origin)));
    // An IPv6 address keeps its brackets in a URL.
    std::string text = "https://" + (host.find(':') == std::string::npos ? host : "[" + host + "]");
    text += linkPath;
    text += id;
    // A browser does not send the fragment to the server, so opening the link there does not pass
    // on the key or the name.
    text += "#k=" + base64UrlEncode(macKey);
    // The name is encoded so that a "&", a space or a letter outside ASCII in it cannot disturb
    // the fields of the fragment.
    if (name && !name->empty()) {
        text += "&n="
            + base64UrlEncode(asBytes(graphemePrefix(*name, maxNameCharacters, maxNameBytes)));
    }
    return text;
}

std::optional<Request> parse(std::string_view text, const std::set<std::string> &hosts)
{
    const std::optional<UriReference> uri = readUri(trimWhitespaceAndNewlines(text));
    // The order of the tests matters: the URI and its host are known to exist before they are
    // dereferenced.
    if (!uri || asciiLower(uri->scheme) != "https" || !uri->host || uri->host->empty()
        || !hosts.contains(asciiLower(*uri->host)) || !uri->path.starts_with(linkPath)
        || !uri->fragment) {
        return std::nullopt;
    }
    // This is a view into the path of `uri`, copied into the request at the end. All that follows
    // "/l/" must be the id, so a trailing slash or a further path segment fails isLinkId().
    const std::string_view id = std::string_view(uri->path).substr(linkPath.size());
    if (!isLinkId(id)) {
        return std::nullopt;
    }
    auto fields = fragmentFields(*uri->fragment);
    const auto keyField = fields.find("k");
    if (keyField == fields.end()) {
        return std::nullopt;
    }
    // The decoded size is checked as well, since base64url text of any other length could decode
    // without error.
    std::optional<Bytes> macKey = base64UrlDecode(keyField->second);
    if (!macKey || macKey->size() != crypto::x25519KeySize) {
        return std::nullopt;
    }
    const auto nameEntry = fields.find("n");
    return Request{
        .id = std::string(id),
        .macKey = std::move(*macKey),
        .name =
            nameField(nameEntry == fields.end() ? std::nullopt : std::optional(nameEntry->second)),
    };
}

std::optional<std::string> clean(const std::optional<std::string> &name)
{
    // The leading :: selects the global clean(); without it this function would call itself
    // without end.
    return ::clean(name);
}

} // namespace MacLink
