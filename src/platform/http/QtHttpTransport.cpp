#include "QtHttpTransport.h"

#include <algorithm>
#include <climits>
#include <coroutine>
#include <functional>
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include "HttpLog.h"

namespace {

// Marks the replies the transport ends because it is going away, so that their outcome says so.
constexpr const char *closingProperty = "pendrowelTransportClosing";

// Takes each piece of a reply body as it arrives; an error stops the transfer.
using BodySink = std::function<std::optional<HttpError>(const QByteArray &piece)>;

QString describe(HttpRequest::Method method, const QUrl &url)
{
    // Queries and user info may carry secrets; they stay out of the log.
    const QString target =
        url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return (method == HttpRequest::Method::post ? QStringLiteral("POST ") : QStringLiteral("GET "))
        + target;
}

// Qt reports an HTTP error status as a reply error too; such a reply still carries its whole body.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// The status of a reply that ran to its end by itself, or why it failed.
HttpOutcome<int> outcomeOf(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if ((error == QNetworkReply::NoError || isHttpStatusError(error)) && status.isValid()) {
        return status.toInt();
    }
    const std::string message = reply.errorString().toStdString();
    if (reply.property(closingProperty).toBool()) {
        return HttpError{HttpError::Kind::network, "the transport was closed: " + message};
    }
    // Qt ends a transfer that stalls past its transfer time-out by cancelling it; nothing else
    // cancels our replies.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        return HttpError{HttpError::Kind::timedOut, "no data moved in time: " + message};
    }
    return HttpError{HttpError::Kind::network, message};
}

// Resumes the awaiting coroutine on the event loop's next turn. A reply that we abort resumes its
// coroutine inside `abort()`; what the callers do next may delete the transport, and the reply
// with it, under that call.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting] { waiting.resume(); },
            Qt::QueuedConnection);
    }

    void await_resume() const noexcept {}
};

// Runs one reply to its end: hands its body to `sink` as it arrives, refuses bodies above
// `maxBytes` and enforces the overall limit. Deletes the reply on every path.
QCoro::Task<HttpOutcome<int>> receive(QNetworkReply *reply,
                                      QString what,
                                      std::chrono::milliseconds overallTimeout,
                                      std::uint64_t maxBytes,
                                      BodySink sink)
{
    std::optional<HttpError> cutOff;
    std::uint64_t received = 0;
    QObject watcher; // the connections below end with this frame

    const auto cut = [&](HttpError error) {
        if (cutOff) {
            return;
        }
        cutOff = std::move(error);
        // Aborting finishes the reply and resumes this coroutine at once; going through the
        // event loop keeps that out of the signal handlers that decide to cut.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto tooLarge = [&] {
        cut({HttpError::Kind::tooLarge,
             "the reply body is larger than " + std::to_string(maxBytes) + " bytes"});
    };
    const auto take = [&] {
        if (cutOff || !reply->isOpen()) {
            return;
        }
        const QByteArray piece = reply->readAll();
        received += static_cast<std::uint64_t>(piece.size());
        if (received > maxBytes) {
            tooLarge();
        } else if (auto error = sink(piece)) {
            cut(std::move(*error));
        }
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watcher, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toULongLong() > maxBytes) {
            tooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &watcher, take);
    QTimer overall;
    if (overallTimeout.count() > 0) {
        overall.setSingleShot(true);
        QObject::connect(&overall, &QTimer::timeout, &watcher, [&] {
            cut({HttpError::Kind::timedOut,
                 "no reply within " + std::to_string(overallTimeout.count()) + " ms"});
        });
        overall.start(overallTimeout);
    }

    co_await reply;
    take(); // what arrived together with the end
    overall.stop();

    HttpOutcome<int> outcome = cutOff ? HttpOutcome<int>(*cutOff) : outcomeOf(*reply);
    reply->deleteLater();
    if (cutOff) {
        co_await NextTurn{}; // out of the abort() that ended the reply
    }
    if (const auto *error = std::get_if<HttpError>(&outcome)) {
        qCInfo(lcHttp).noquote() << what << "failed:" << kindName(error->kind)
                                 << QString::fromStdString(error->message);
    } else {
        qCDebug(lcHttp).noquote() << what << "->" << std::get<int>(outcome);
    }
    co_return outcome;
}

int toQtMilliseconds(std::chrono::milliseconds duration)
{
    return static_cast<int>(
        std::clamp<std::chrono::milliseconds::rep>(duration.count(), 0, INT_MAX));
}

} // namespace

QtHttpTransport::QtHttpTransport(QList<QSslCertificate> extraTrustedCas,
                                 std::optional<LoopbackRoute> route)
    : m_tls(QSslConfiguration::defaultConfiguration())
    , m_route(std::move(route))
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_tls.addCaCertificates(extraTrustedCas);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpTransport::~QtHttpTransport()
{
    // The manager deletes its replies without finishing them, which would leave their coroutines
    // waiting forever: end them first.
    m_closing = true;
    const QList<QNetworkReply *> replies = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->setProperty(closingProperty, true);
        reply->abort();
    }
}

QNetworkRequest QtHttpTransport::makeRequest(const HttpRequest &request, const QUrl &url) const
{
    QNetworkRequest result(url);
    result.setSslConfiguration(m_tls);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::ManualRedirectPolicy);
    result.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    result.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    result.setTransferTimeout(toQtMilliseconds(request.inactivityTimeout));
    for (const auto &[name, value] : request.headers) {
        result.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    return result;
}

std::optional<HttpError> QtHttpTransport::refusal(const QUrl &url) const
{
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        return HttpError{HttpError::Kind::insecure, "only absolute https URLs are allowed"};
    }
    if (m_closing) {
        return HttpError{HttpError::Kind::network, "the transport was closed"};
    }
    return std::nullopt;
}

QNetworkReply *QtHttpTransport::start(const HttpRequest &request, const QUrl &url)
{
    QUrl target = url;
    if (m_route && url.host() == QString::fromStdString(m_route->host) && url.port(443) == 443) {
        target.setHost(QStringLiteral("127.0.0.1"));
        target.setPort(m_route->port);
    }
    const QNetworkRequest qtRequest = makeRequest(request, target);
    if (request.method == HttpRequest::Method::post) {
        return m_manager->post(qtRequest, QByteArray::fromStdString(request.body));
    }
    return m_manager->get(qtRequest);
}

QCoro::Task<HttpOutcome<HttpResponse>> QtHttpTransport::send(HttpRequest request)
{
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (auto refused = refusal(url)) {
        co_return *refused;
    }
    QNetworkReply *reply = start(request, url);
    // From here on only locals: the transport may be gone when the reply finishes.
    std::string body;
    const HttpOutcome<int> status =
        co_await receive(reply,
                         describe(request.method, url),
                         request.overallTimeout,
                         request.maxBodyBytes,
                         [&body](const QByteArray &piece) -> std::optional<HttpError> {
                             body.append(piece.constData(), static_cast<std::size_t>(piece.size()));
                             return std::nullopt;
                         });
    if (const auto *error = std::get_if<HttpError>(&status)) {
        co_return *error;
    }
    co_return HttpResponse{std::get<int>(status), std::move(body)};
}

QCoro::Task<HttpOutcome<DownloadResponse>>
QtHttpTransport::download(HttpRequest request,
                          std::filesystem::path destination,
                          std::uint64_t maxBytes)
{
    request.method = HttpRequest::Method::get;
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (auto refused = refusal(url)) {
        co_return *refused;
    }
    QFile file(QFile::decodeName(QByteArray::fromStdString(destination.native())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        co_return HttpError{HttpError::Kind::file, file.errorString().toStdString()};
    }
    QNetworkReply *reply = start(request, url);
    // From here on only locals: the transport may be gone when the reply finishes.
    std::uint64_t written = 0;
    HttpOutcome<int> status = co_await receive(
        reply,
        describe(request.method, url),
        request.overallTimeout,
        maxBytes,
        [&file, &written](const QByteArray &piece) -> std::optional<HttpError> {
            if (file.write(piece) != piece.size()) {
                return HttpError{HttpError::Kind::file, file.errorString().toStdString()};
            }
            written += static_cast<std::uint64_t>(piece.size());
            return std::nullopt;
        });
    if (std::holds_alternative<int>(status) && !file.flush()) {
        status = HttpError{HttpError::Kind::file, file.errorString().toStdString()};
    }
    if (const auto *error = std::get_if<HttpError>(&status)) {
        file.remove();
        co_return *error;
    }
    file.close();
    co_return DownloadResponse{std::get<int>(status), written};
}
