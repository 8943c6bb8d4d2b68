#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/Bytes.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "platform/http/HttpTransport.h"

// The client of the service's rendezvous commands, and the search for a waiting car screen.
namespace rendezvous {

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

// A request that got no answer at all (no network, a time-out, refused TLS), described in the
// transport's own words.
class TransportFailure : public ::Failure
{
public:
    explicit TransportFailure(const HttpError &error);

    HttpError::Kind kind() const { return m_kind; }

private:
    HttpError::Kind m_kind;
};

inline constexpr std::chrono::seconds commandTimeout{20};
inline constexpr std::chrono::seconds findTimeout{10};

// Sends a rendezvous command ("knock", "ice", "offer", "answer-poll") with its body and gives the
// reply, an empty object when the reply is not a JSON object. Throws SessionFailure when the
// service refuses (status 400 or more), TransportFailure when the request fails, and
// nlohmann::json's type_error when the body cannot be written.
QCoro::Task<Json> api(Service service, std::string command, Json body);

// Asks the service which of these screens is waiting, and gives the first the service lists with
// its room. Never throws: any failure is no answer.
QCoro::Task<std::optional<WaitingScreen>> findWaitingScreen(Service service,
                                                            std::vector<Bytes> secrets);
QCoro::Task<std::optional<std::string>> findWaiting(Service service, std::vector<Bytes> secrets);

} // namespace rendezvous
