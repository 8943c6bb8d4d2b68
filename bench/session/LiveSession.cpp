/*
 * Brings up a whole session in the constructor, from desktop and backends through a paired
 * receiver to the started session, and stops it in the destructor. Each step uses what the earlier
 * ones made, so their order matters.
 */
#include "LiveSession.h"

#include <chrono>
#include <cstdio>

#include "SessionBackends/DesktopServices.h"
#include "TolvoStream/session/SessionTexts.h"
#include "TolvoStream/start/Verification.h"
#include "core/Base64.h"
#include "harness/RunTask.h"

namespace {

const std::string room = "BENCH";

const Bytes &pairingSecret()
{
    // The session's options and the receiver both take this value; they have to agree for the
    // pairing proof to succeed.
    static const Bytes secret(verification::secretSize, 0x5B);
    return secret;
}

} // namespace

StreamSession::Options LiveSession::options()
{
    StreamSession::Options options(room);
    options.testPicture = true;
    options.screenSecrets = {pairingSecret()};
    options.requireProof = true;
    return options;
}

LiveSession::LiveSession(StreamSession::Options options, const PictureStageMaker &makeStage)
{
    if (chooseDesktop(findDesktop()) == DesktopKind::x11) {
        m_xvfb.emplace().layOut(XvfbDesktop::Layout::whole);
    }
    m_backends = std::make_unique<LoopbackSessionPlatform>();
    // Made between the backends, whose displays it needs, and the platform, which is handed the
    // stage.
    if (makeStage) {
        m_pictureStage = makeStage(m_backends->displays());
    }
    m_harness.openPairedReceiver(room, base64Encode(pairingSecret()));
    m_session = StreamSession::make(
        m_backends->platform({m_harness.transport(), m_harness.origin()}, m_pictureStage.get()),
        std::move(options));
    // The callback keeps this object's address, so the object must stay in place while the session
    // lives.
    m_session->onEnded = [this](const std::string &reason) {
        m_ended = reason;
    };
    // Proof is by the pairing secret: a check number to confirm is refused.
    m_session->confirm = [](std::string) -> QCoro::Task<bool> {
        co_return false;
    };
    // The ladder's moves (their lines start as its text does before the first placeholder), so
    // that a run shows where the picture settled.
    m_session->onLog = [](const std::string &line) {
        static const std::string_view ladderMove =
            sessionTexts::automatic.substr(0, sessionTexts::automatic.find('{'));
        if (line.starts_with(ladderMove)) {
            std::fprintf(stderr, "[session] %s\n", line.c_str());
        }
    };
    // Wall-clock time since the epoch, taken just before the start so that start-up is included in
    // anything timed from it.
    m_startedAtMs = std::chrono::duration<double, std::milli>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // A constructor that throws never reaches its destructor, so a failed start has to stop the
    // session here before passing the error on.
    try {
        runTask(m_session->start());
    } catch (...) {
        runTask(m_session->stop());
        throw;
    }
}

LiveSession::~LiveSession()
{
    runTask(m_session->stop());
}
