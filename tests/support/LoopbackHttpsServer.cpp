/*
 * Reads HTTP/1.1 requests off TLS connections and answers them from a table keyed by exact path,
 * query included. Bytes gather in a buffer per connection; takeRequest() cuts whole requests from
 * its front, and each one is recorded, announced and then answered by respond(). Replies go out as
 * head(), then frame() for the body, then ending(), which must agree on the same framing.
 * Everything runs on the event loop, so a client on the same thread must not block it while it
 * waits.
 */
#include "LoopbackHttpsServer.h"

#include <memory>
#include <stdexcept>

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include "harness/TestCertificates.h"

namespace {

using Request = LoopbackHttpsServer::Request;
using Reply = LoopbackHttpsServer::Reply;

// fromRawData() wraps the views without copying, so no view may end before the comparison does.
bool sameName(std::string_view a, std::string_view b)
{
    return QByteArray::fromRawData(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QByteArray::fromRawData(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive)
        == 0;
}

// Takes one whole request off the front of `buffer` once all of it has arrived.
std::optional<Request> takeRequest(QByteArray &buffer)
{
    // Until the blank line after the headers arrives, the buffer stays as it is, and the next read
    // tries again from the start.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return std::nullopt;
    }
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    Request request;
    // value() gives an empty array for a missing part, so a short request line leaves fields empty
    // instead of reading past the list.
    request.method = requestLine.value(0).toStdString();
    request.path = requestLine.value(1).toStdString();
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        std::string name = line.left(colon).trimmed().toStdString();
        std::string value = line.mid(colon + 1).trimmed().toStdString();
        // This must come before the move below, which empties both strings. Without the header the
        // body counts as empty.
        if (sameName(name, "content-length")) {
            contentLength = std::stoll(value);
        }
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    const qsizetype bodyStart = headEnd + 4;
    // With the head ending at 40 and a length of 10, the body starts at 44 and 54 bytes are
    // needed. Short of that nothing is removed.
    if (buffer.size() < bodyStart + contentLength) {
        return std::nullopt;
    }
    request.body = buffer.mid(bodyStart, contentLength).toStdString();
    // Bytes past the body stay, as they begin the next request on this connection.
    buffer.remove(0, bodyStart + contentLength);
    return request;
}

QByteArray frame(const Reply &reply, std::string_view piece)
{
    const QByteArray data(piece.data(), static_cast<qsizetype>(piece.size()));
    if (reply.framing == Reply::Framing::contentLength) {
        return data;
    }
    // A chunk is its size in hexadecimal, then its data: 26 bytes go out after "1a".
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QByteArray head(const Reply &reply)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &[name, value] : reply.headers) {
        text += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
    }
    if (reply.framing == Reply::Framing::chunked) {
        text += "Transfer-Encoding: chunked\r\n";
    } else {
        // This is the length of the whole body even when it trickles, so the client knows how much
        // is still to come.
        text += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(reply.body.size()))
            + "\r\n";
    }
    return text + "\r\n";
}

QByteArray ending(const Reply &reply)
{
    return reply.framing == Reply::Framing::chunked ? QByteArray("0\r\n\r\n") : QByteArray();
}

} // namespace

std::optional<std::string> LoopbackHttpsServer::Request::header(std::string_view name) const
{
    // A header sent without a value gives an empty string, an absent one gives nothing.
    for (const auto &[key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificates &certificates, QObject *parent)
    : QObject(parent)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.server);
    tls.setPrivateKey(certificates.serverKey);
    // The server asks its clients for no certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // This server speaks HTTP/1.1 only, whatever the client offers.
    tls.setAllowedNextProtocols({QByteArray(QSslConfiguration::NextProtocolHttp1_1)});
    m_server.setSslConfiguration(tls);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be queued at once, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            serve(qobject_cast<QSslSocket *>(socket));
        }
    });
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("loopback server: " + m_server.errorString().toStdString());
    }
}

void LoopbackHttpsServer::answer(std::string path, Reply reply)
{
    // A later call for the same path replaces the earlier reply.
    m_script.insert_or_assign(std::move(path), std::move(reply));
}

std::string LoopbackHttpsServer::url(std::string_view path) const
{
    return "https://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

quint16 LoopbackHttpsServer::port() const
{
    return m_server.serverPort();
}

std::vector<LoopbackHttpsServer::Request>
LoopbackHttpsServer::requestsFor(std::string_view path) const
{
    std::vector<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

void LoopbackHttpsServer::serve(QSslSocket *socket)
{
    // The handler below owns the buffer, so it lasts as long as the connection does. One read may
    // bring part of a request or several.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        while (std::optional<Request> request = takeRequest(*buffer)) {
            // Recording comes first so that a directly connected slot finds the request in the
            // list. The script is read after the signal, so such a slot can still set the reply.
            m_requests.push_back(*request);
            Q_EMIT requestReceived();
            respond(socket, *request);
        }
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

void LoopbackHttpsServer::respond(QSslSocket *socket, const Request &request)
{
    const auto scripted = m_script.find(request.path);
    // A copy, so that a trickle under way keeps its reply when answer() replaces the script.
    const Reply reply = scripted != m_script.end() ? scripted->second
                                                   : Reply{.status = 404, .body = "not scripted"};
    switch (reply.delivery) {
    case Reply::Delivery::never:
        return;
    case Reply::Delivery::atOnce:
        socket->write(head(reply) + frame(reply, reply.body) + ending(reply));
        return;
    case Reply::Delivery::trickle:
        break;
    }
    socket->write(head(reply));
    // The timer belongs to the socket, so a client that hangs up ends the trickle.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<std::size_t>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply] {
        // A body of 5 bytes sent 2 at a time goes out as 2, 2 and 1, and the third tick also ends
        // it. `trickleBytes` must be at least 1 for a body that isn't empty, or the timer never
        // stops.
        const std::string_view rest = std::string_view(reply.body).substr(*sent);
        const std::string_view piece = rest.substr(0, reply.trickleBytes);
        *sent += piece.size();
        // An empty chunk would mark the end of a chunked body, so an empty piece is skipped and
        // the ending is left to close it.
        if (!piece.empty()) {
            socket->write(frame(reply, piece));
        }
        if (*sent == reply.body.size()) {
            socket->write(ending(reply));
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(reply.trickleInterval);
}
