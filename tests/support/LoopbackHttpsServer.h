#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QSslServer>

class QSslSocket;
struct TestCertificates;

// A small HTTP/1.1 server over TLS on 127.0.0.1 for integration tests. It records every request
// and answers each path from a script; unscripted paths get 404.
class LoopbackHttpsServer : public QObject
{
    Q_OBJECT

public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Request
    {
        std::string method;
        std::string path; // with the query, as sent
        Headers headers;
        std::string body;

        // The value of the first header called `name` (case-insensitive).
        std::optional<std::string> header(std::string_view name) const;
    };

    // Every member has an initializer, so a designated initializer may leave any of them out.
    struct Reply
    {
        enum class Framing {
            contentLength,
            chunked,
        };
        enum class Delivery {
            atOnce,
            trickle, // `trickleBytes` of body every `trickleInterval`
            never, // the request is read and never answered
        };

        int status = 200;
        Headers headers{}; // besides the framing header, which the server adds
        std::string body{};
        Framing framing = Framing::contentLength;
        Delivery delivery = Delivery::atOnce;
        std::size_t trickleBytes = 1;
        std::chrono::milliseconds trickleInterval{50};
    };

    // Throws std::runtime_error when it cannot listen.
    explicit LoopbackHttpsServer(const TestCertificates &certificates, QObject *parent = nullptr);

    void answer(std::string path, Reply reply);

    // "https://127.0.0.1:<port><path>"
    std::string url(std::string_view path) const;
    quint16 port() const;

    const std::vector<Request> &requests() const { return m_requests; }

    std::vector<Request> requestsFor(std::string_view path) const;

Q_SIGNALS:
    // A whole request arrived and was recorded; emitted before it is answered.
    void requestReceived();

private:
    void serve(QSslSocket *socket);
    void respond(QSslSocket *socket, const Request &request);

    std::map<std::string, Reply, std::less<>> m_script;
    std::vector<Request> m_requests;
    QSslServer m_server; // last, so that its connections go before the script they read
};
