/*
 * Runs the browser harness as a node child process and drives it over HTTPS on loopback. The
 * constructor makes certificates, starts node and learns the port from its first output line.
 * After that the commands go through control(), which posts JSON to /test/<name>, returns the JSON
 * reply and turns any failure into an exception. The destructor ends the process by closing its
 * standard input.
 */
#include "ReceiverHarness.h"

#include <cstdlib>
#include <stdexcept>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/http/QtHttpTransport.h"

namespace {

// Applies to each wait by itself: the start of node, each wait for its output, and its end.
constexpr auto startTimeoutMs = 30000;

// A short write counts as a failure too, so node is not started on a truncated certificate or key.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

// Throws when the variable is unset; one that is set but empty is returned as it is.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    if (!value) {
        throw std::runtime_error(std::string(name)
                                 + " is not set: run the test through tests/e2e/run-isolated");
    }
    return value;
}

} // namespace

// When this throws, the destructor does not run; destroying the QProcess member then kills a node
// that had already started.
ReceiverHarness::ReceiverHarness(int port)
    : m_files(std::make_unique<QTemporaryDir>())
    , m_node(std::make_unique<QProcess>())
{
    const TestCertificates certificates = TestCertificates::make();
    m_cas = {certificates.ca};
    const QString cert = m_files->filePath(QStringLiteral("server.pem"));
    const QString key = m_files->filePath(QStringLiteral("server.key"));
    // The server's own certificate comes first and its issuer after it, the order in which a TLS
    // server presents its chain.
    writeFile(cert, certificates.server.toPem() + certificates.ca.toPem());
    writeFile(key, certificates.serverKey.toPem());

    // Only the error channel is passed through: standard output stays a pipe, from which the port
    // is read below.
    m_node->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The receiver stands for another machine: what it plays must never reach this computer's
    // sound server, where a test taps the computer's sound.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_node->setProcessEnvironment(environment);
    m_node->start(QStringLiteral("node"),
                  {QStringLiteral(PENDROWEL_E2E_DIR "/harness.mjs"),
                   QStringLiteral("--cert"),
                   cert,
                   QStringLiteral("--key"),
                   key,
                   QStringLiteral("--port"),
                   QString::number(port)});
    if (!m_node->waitForStarted(startTimeoutMs)) {
        throw std::runtime_error("node does not start: " + m_node->errorString().toStdString());
    }
    // The harness says its port on its first line.
    while (!m_node->canReadLine()) {
        // False on a timeout and also when node ends early. Output without a line end keeps the
        // loop going, and the 30 s start anew with each wait.
        if (!m_node->waitForReadyRead(startTimeoutMs)) {
            throw std::runtime_error("the browser harness did not start");
        }
    }
    const auto hello = parseJson(m_node->readLine().toStdString());
    // The port is taken from the harness's answer, not from the argument. A line that is not JSON
    // and one without an integer "port" both end in the exception below.
    const auto listening = hello ? readField<std::int64_t>(*hello, "port").value : std::nullopt;
    if (!listening) {
        throw std::runtime_error("the browser harness said no port");
    }
    m_origin = "https://127.0.0.1" + (*listening == 443 ? "" : ":" + std::to_string(*listening));
    m_transport = std::make_unique<QtHttpTransport>(m_cas);
}

ReceiverHarness::~ReceiverHarness()
{
    // The transport goes first, while the server it talks to is still running.
    m_transport.reset();
    m_node->closeWriteChannel(); // the harness closes its browser and ends
    if (!m_node->waitForFinished(startTimeoutMs)) {
        m_node->kill();
        m_node->waitForFinished();
    }
}

// The authority made for this run, which issued the harness's certificate; m_transport is built
// with the same list.
QList<QSslCertificate> ReceiverHarness::trustedCas() const
{
    return m_cas;
}

// Returns once the reply is in. A transport error, a status other than 200 and a body that is not
// JSON each throw, with the command's name in the message, so callers need no check of their own.
Json ReceiverHarness::control(const std::string &name, const Json &body)
{
    // The 60 s limit is on silence in the exchange and is separate from the timeoutMs that the
    // waiting commands carry in their body.
    HttpRequest request{.method = HttpRequest::Method::post,
                        .url = m_origin + "/test/" + name,
                        .headers = {{"content-type", "application/json"}},
                        .body = writeCompact(body),
                        .inactivityTimeout = std::chrono::seconds(60)};
    const auto outcome = runTask(m_transport->send(std::move(request)));
    if (const auto *error = std::get_if<HttpError>(&outcome)) {
        throw std::runtime_error("harness " + name + ": " + error->message);
    }
    const auto &response = std::get<HttpResponse>(outcome);
    const auto reply = parseJson(response.body);
    if (response.status != 200 || !reply) {
        throw std::runtime_error("harness " + name + " answered " + std::to_string(response.status)
                                 + ": " + response.body);
    }
    return *reply;
}

void ReceiverHarness::setIceServers(const Json &iceServers, bool relay)
{
    control("ice", {{"iceServers", iceServers}, {"relay", relay}});
}

void ReceiverHarness::script(const std::string &command, const Json &behaviour)
{
    control("script", {{"command", command}, {"behaviour", behaviour}});
}

Json ReceiverHarness::requests()
{
    return control("requests", Json::object())["requests"];
}

void ReceiverHarness::removeMac(const std::string &mailbox)
{
    control("removeMac", {{"mailbox", mailbox}});
}

void ReceiverHarness::serveReleases(const std::string &folder)
{
    control("releases", {{"folder", folder}});
}

// The harness does the waiting, within the timeout sent along; the result is the "served" flag of
// its reply.
bool ReceiverHarness::waitUntilServed(const std::string &path,
                                      std::chrono::milliseconds safetyTimeout)
{
    return control("waitServed", {{"path", path}, {"timeoutMs", safetyTimeout.count()}})["served"]
        .get<bool>();
}

void ReceiverHarness::openReceiver(const std::string &room, bool relayOnly)
{
    control("open", {{"room", room}, {"relayOnly", relayOnly}});
}

// Sends neither a room nor a secret, unlike the other two ways to open a receiver. The code may
// not be there as soon as the page opens, so it is waited for before it is read.
std::string ReceiverHarness::openPersonsReceiver()
{
    control("open", {{"relayOnly", false}});
    return waitForReceiver("r.code !== null")["code"].get<std::string>();
}

void ReceiverHarness::press(double x, double y)
{
    control("hand", {{"x", x}, {"y", y}});
}

// The same command as press(); the added "wheel" field is what sets it apart.
void ReceiverHarness::turnWheel(double x, double y, double wheelPixels)
{
    control("hand", {{"x", x}, {"y", y}, {"wheel", wheelPixels}});
}

void ReceiverHarness::closeReceiver()
{
    control("close", Json::object());
}

Json ReceiverHarness::receiverState()
{
    return control("state", Json::object());
}

// The expression is JavaScript that sees the receiver's state as `r`, such as "r.code !== null".
// The reply carries that state, so a caller can read the awaited value from it without asking
// again.
Json ReceiverHarness::waitForReceiver(const std::string &expression,
                                      std::chrono::milliseconds safetyTimeout)
{
    return control("wait", {{"expression", expression}, {"timeoutMs", safetyTimeout.count()}});
}

void ReceiverHarness::sendFromReceiver(const std::string &text, bool binary, int count)
{
    control("send", {{"text", text}, {"binary", binary}, {"count", count}});
}

void ReceiverHarness::openPairedReceiver(const std::string &room, const std::string &secretBase64)
{
    control("open", {{"room", room}, {"relayOnly", false}, {"secret", secretBase64}});
}

// The request goes out unchanged as the body, for example {"say": "view", "value": {"w": 1000,
// "h": 600}} for a new window size.
Json ReceiverHarness::car(const Json &request)
{
    return control("car", request);
}

Json ReceiverHarness::openAgenda(const Json &push,
                                 const std::string &screen,
                                 const std::string &secretBase64)
{
    return control("agenda", {{"push", push}, {"screen", screen}, {"secret", secretBase64}});
}

// The live benchmark sends "start" when its warm-up is over and "figures" at the end of the
// measured time, and reads the figures from the second reply.
Json ReceiverHarness::measurePicture(const std::string &action)
{
    return control("measure", {{"action", action}});
}

// Asks nothing of the harness: the entry is built from three environment variables, and the first
// one found unset throws.
Json ReceiverHarness::turnServer()
{
    return {{"urls", Json::array({environment("PENDROWEL_TURN_URL")})},
            {"username", environment("PENDROWEL_TURN_USER")},
            {"credential", environment("PENDROWEL_TURN_PASSWORD")}};
}
