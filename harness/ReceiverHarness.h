#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QList>
#include <QSslCertificate>

#include "core/Json.h"

class HttpTransport;
class QProcess;
class QTemporaryDir;

// Drives the browser harness of tests/e2e: the stand-in web service over HTTPS and the receiver
// page in headless Chromium, both in one Node process that lives as long as this object. Each
// call runs the event loop until the harness answered, so the program's own events keep flowing.
class ReceiverHarness
{
public:
    // Throws std::runtime_error when the harness does not start. Listens on `port`, by default
    // one of the system's choosing; the standard port 443 (free in a network namespace of the
    // test's own) gives an origin without a port, as the real service's.
    explicit ReceiverHarness(int port = 0);
    ~ReceiverHarness();

    // "https://127.0.0.1:<port>", served with a certificate that trustedCas() vouches for.
    const std::string &origin() const { return m_origin; }

    QList<QSslCertificate> trustedCas() const;

    HttpTransport &transport() { return *m_transport; }

    // The ICE servers and relay flag that the service's "ice" command hands out.
    void setIceServers(const Json &iceServers, bool relay);
    // Makes the next calls of a rendezvous command misbehave (see tests/e2e/service.mjs).
    void script(const std::string &command, const Json &behaviour);
    Json requests();
    // The phone removed the Mac of that link mailbox: "/api/display/status" says so from now on.
    void removeMac(const std::string &mailbox);

    // Serves the files of `folder` under /mac/ from now on: "latest.json", the updater's
    // manifest, and the archives of "download/".
    void serveReleases(const std::string &folder);
    // Waits until the file at `path` ("/mac/latest.json") of that folder has been served; false
    // when the safety time-out passes first.
    bool waitUntilServed(const std::string &path,
                         std::chrono::milliseconds safetyTimeout = std::chrono::seconds(20));

    void openReceiver(const std::string &room, bool relayOnly = false);
    // The page as a person opens it, without a room: it shows a code of its own for the
    // program's menu, which this returns.
    std::string openPersonsReceiver();
    // A hand on the page at `x`, `y` (fractions of the page's width and height): a press and
    // release, or a turn of the wheel by `wheelPixels` (positive: down).
    void press(double x, double y);
    void turnWheel(double x, double y, double wheelPixels);
    void closeReceiver();
    Json receiverState();
    // Waits until `expression` holds for the receiver's state `r` (JavaScript), and returns that
    // state; throws when the safety time-out passes first.
    Json waitForReceiver(const std::string &expression,
                         std::chrono::milliseconds safetyTimeout = std::chrono::seconds(20));
    // Sends `text` from the page `count` times, one right after the other.
    void sendFromReceiver(const std::string &text, bool binary, int count = 1);

    // The receiver page of a paired car screen: it holds `secretBase64` and waits under its
    // rendezvous id.
    void openPairedReceiver(const std::string &room, const std::string &secretBase64);
    // Asks the page's car side (see tests/e2e/receiver/car.js) and gives its answer.
    Json car(const Json &request);
    // A car screen's reading of a sealed agenda push (see tests/e2e/agenda.mjs): {"sentAt",
    // "events"} opened with the screen's secret (standard base64). Throws when it does not open.
    Json openAgenda(const Json &push, const std::string &screen, const std::string &secretBase64);
    // A benchmark's reading of the test picture in the page: "start" measures anew, "figures"
    // gives what was shown since (see measure in tests/e2e/receiver/receiver.js).
    Json measurePicture(const std::string &action);

    // The TURN server the test runner started, as the service would list it.
    static Json turnServer();

private:
    Json control(const std::string &name, const Json &body);

    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<QProcess> m_node;
    QList<QSslCertificate> m_cas;
    std::string m_origin;
    std::unique_ptr<HttpTransport> m_transport;
};
