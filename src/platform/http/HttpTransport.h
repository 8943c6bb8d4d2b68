#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

// Every member has an initializer, so a designated initializer may leave any of them out.
struct HttpRequest
{
    enum class Method {
        get,
        post,
    };

    Method method = Method::get;
    std::string url{}; // absolute; only https is allowed
    std::vector<std::pair<std::string, std::string>> headers{}; // sent as given
    std::string body{}; // sent for post
    // No bytes moving for this long: timed out. 0: no limit.
    std::chrono::milliseconds inactivityTimeout{30000};
    std::chrono::milliseconds overallTimeout{0}; // 0: no overall limit
    std::size_t maxBodyBytes = 1 << 20; // reply bodies above this are refused
};

// Any HTTP status, 3xx to 5xx included, arrives here with its body: the caller decides what a
// status means. Redirects are never followed.
struct HttpResponse
{
    int status = 0;
    std::string body{};
};

struct HttpError
{
    enum class Kind {
        timedOut,
        insecure, // not an https URL; nothing was sent
        tooLarge,
        network, // DNS, refused, TLS, reset ...
        file, // the download destination could not be written
    };

    Kind kind = Kind::network;
    std::string message{}; // readable, for the log
};

const char *kindName(HttpError::Kind kind);

template<class T>
using HttpOutcome = std::variant<T, HttpError>;

struct DownloadResponse
{
    int status = 0;
    std::uint64_t bytes = 0;
};

// The way to the web service. Failures of the transfer are values, never exceptions.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;

    virtual QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest request) = 0;

    // GET streamed into `destination` (created or truncated), whatever the status. More than
    // `maxBytes` is refused (tooLarge); on any failure the partial file is removed.
    // request.maxBodyBytes does not apply here.
    virtual QCoro::Task<HttpOutcome<DownloadResponse>>
    download(HttpRequest request, std::filesystem::path destination, std::uint64_t maxBytes) = 0;
};
