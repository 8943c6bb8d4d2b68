#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/Bytes.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "platform/http/HttpTransport.h"

class DisplayServer;
class QScreen;
class VirtualDisplay;

// One run of the display, from the owner's start to its end. This part holds the operations that
// need no session: the client of the service's rendezvous commands, the verification of the
// receiver page, and small utilities of the session's stages.
class StreamSession
{
public:
    // A refused request, or a start that cannot go on; the description is shown to the owner.
    class Failure : public ::Failure
    {
    public:
        using ::Failure::Failure;
    };

    // A request that got no answer at all (no network, a time-out, refused TLS), described in
    // the transport's own words.
    class TransportFailure : public ::Failure
    {
    public:
        explicit TransportFailure(const HttpError &error);

        HttpError::Kind kind() const { return m_kind; }

    private:
        HttpError::Kind m_kind;
    };

    // Where the rendezvous commands go. The transport must outlive every call.
    struct Service
    {
        HttpTransport &http;
        std::string origin; // "https://host[:port]"
    };

    struct WaitingScreen
    {
        std::string room;
        Bytes secret;

        bool operator==(const WaitingScreen &) const = default;
    };

    struct Size
    {
        std::int32_t width = 0;
        std::int32_t height = 0;

        bool operator==(const Size &) const = default;
    };

    // Whose proof tag: the one the Mac sends, or the one it expects from the receiver page.
    enum class Role {
        mac,
        car,
    };

    static constexpr std::chrono::seconds commandTimeout{20};
    static constexpr std::chrono::seconds findTimeout{10};
    static constexpr std::size_t secretSize = 32;

    // Sends a rendezvous command ("knock", "ice", "offer", "answer-poll") with its body and
    // gives the reply, an empty object when the reply is not a JSON object. Throws Failure when
    // the service refuses (status 400 or more), TransportFailure when the request fails, and
    // nlohmann::json's type_error when the body cannot be written.
    static QCoro::Task<Json> api(Service service, std::string command, Json body);

    // The size to send of a capture device's picture: fitted into 1920 × 1080, never enlarged,
    // each side even and at least 2; 1280 × 720 for a size without area.
    static Size sendSize(std::int32_t wide, std::int32_t high);
    // The candidates of a description by type, for the log: "host x2, relay x1".
    static std::string candidateTypes(std::string_view sdp);
    // The toolkit's screen that shows the display, or null while it has none. Built into the
    // TolvoStreamScreen library, the only part that needs Qt Gui.
    static QScreen *screen(const VirtualDisplay &display, DisplayServer &displays);

    // Under which id a waiting receiver page of this screen is listed; none unless the secret is
    // secretSize bytes. Always 22 base64url characters.
    static std::optional<std::string> rendezvousID(ByteView secret);
    // Asks the service which of these screens is waiting, and gives the first the service lists
    // with its room. Never throws: any failure is no answer.
    static QCoro::Task<std::optional<WaitingScreen>> findWaitingScreen(Service service,
                                                                       std::vector<Bytes> secrets);
    static QCoro::Task<std::optional<std::string>> findWaiting(Service service,
                                                               std::vector<Bytes> secrets);

    // The SHA-256 certificate fingerprint a description announces, upper-cased.
    static std::optional<std::string> fingerprint(std::string_view sdp);
    // The proof tag of a screen secret bound to the fingerprints of the session's offer and
    // answer, in base64; none for an unusable secret or a description without a fingerprint.
    static std::optional<std::string>
    authTag(ByteView secret, Role role, std::string_view offer, std::string_view answer);
    // Equality of two texts in a time that depends only on their length.
    static bool same(std::string_view a, std::string_view b);
    // The six digits the owner compares by eye, as "123 456"; none without both fingerprints.
    static std::optional<std::string> checkNumber(std::string_view offer, std::string_view answer);
};
