#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "HttpTransport.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

// HttpTransport on QNetworkAccessManager; main thread only. https only, redirects refused, no
// cookies, no cache. Requests still in flight when the transport goes end with a network error.
class QtHttpTransport final : public HttpTransport
{
public:
    // For tests: requests to https://<host> on port 443 go to 127.0.0.1:<port> instead, so that
    // URLs without a port can reach a loopback server. Nothing else is ever rerouted.
    struct LoopbackRoute
    {
        std::string host;
        quint16 port = 0;
    };

    // `extraTrustedCas` are trusted besides the system's authorities (tests pass their own CA).
    explicit QtHttpTransport(QList<QSslCertificate> extraTrustedCas = {},
                             std::optional<LoopbackRoute> route = std::nullopt);
    ~QtHttpTransport() override;

    QtHttpTransport(const QtHttpTransport &) = delete;
    QtHttpTransport &operator=(const QtHttpTransport &) = delete;

    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest request) override;
    QCoro::Task<HttpOutcome<DownloadResponse>> download(HttpRequest request,
                                                        std::filesystem::path destination,
                                                        std::uint64_t maxBytes) override;

private:
    // Why a request must not go out at all, before anything is sent.
    std::optional<HttpError> refusal(const QUrl &url) const;
    QNetworkRequest makeRequest(const HttpRequest &request, const QUrl &url) const;
    QNetworkReply *start(const HttpRequest &request, const QUrl &url);

    QSslConfiguration m_tls;
    std::optional<LoopbackRoute> m_route;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    bool m_closing = false; // a request made while the transport shuts down fails at once
};
