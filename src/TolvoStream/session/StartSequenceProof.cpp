// The start's proof of the receiver: the phone's candidate, the wait for the open channel, the
// proof by pairing secret or the check number that the owner compares, and the greeting.
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "Link.h"
#include "SendToCar.h"
#include "StartSequence.h"
#include "StartTexts.h"
#include "StatisticsLoop.h"
#include "TolvoStream/start/PhoneHub.h"
#include "TolvoStream/start/SessionFailure.h"
#include "TolvoStream/start/Verification.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnection.h"

using namespace std::chrono_literals;

namespace {

// Decides whether the receiver may be sent anything. prove() waits for the data channel, sends one
// tag for each usable pairing secret and compares the reply with the tag expected from the car;
// without a match, confirmCheckNumber() asks the owner instead. Both ways work on the offer and
// answer stored by exchange(), so that has to come first. The greeting at the end is reached only
// when one of them succeeded, as every other outcome throws.
constexpr auto openLimit = 30s;
constexpr auto proofLimit = 6s;

// A screen secret and the tag this computer proves itself with.
struct Proof
{
    Bytes secret;
    std::string tag;
};

} // namespace

QCoro::Task<> StartSequence::prove()
{
    if (m_start.phonePath) {
        const std::optional<std::string> mid = PhoneHub::mid(m_start.answer);
        // The fallback "0" is for the statistics only; the candidate below is given the mid as it
        // was found, even if there was none.
        m_session.statistics.phonePathOffered(mid.value_or("0"));
        // The result may come after the session is gone, so it is logged only while the holder can
        // still be locked. A refusal does not end the start, since other candidates may still
        // connect.
        m_start.connection->addIceCandidate({PhoneHub::remoteCandidate(), 0, mid},
                                            [holder = m_session.holder, log = m_session.logOutside](
                                                std::optional<std::string> error) {
                                                const auto held = holder.lock();
                                                if (error && held) {
                                                    log(startTexts::phonePathRefused, *error);
                                                }
                                            });
    }
    checkRunning();

    StartValues::Channel &channel = *m_start.channelState;
    if (!channel.open) {
        // A refused channel or a failed connection opens nothing: no need to wait for that.
        if (!m_start.channel || channel.failed) {
            throw SessionFailure(std::string(startTexts::notOpened));
        }
        CancelToken opened;
        // Runs on every change of the channel, a failure included, so waking up does not mean
        // success; that is why open is read again after the wait.
        channel.waiter = [opened]() mutable {
            opened.cancel();
        };
        co_await m_start.waitFor(m_session.platform.main, openLimit, opened);
        // Cleared before the checks that may throw, so that no later event calls into a finished
        // wait.
        channel.waiter = nullptr;
        m_start.throwIfCancelled();
        checkRunning();
        if (!channel.open) {
            throw SessionFailure(std::string(startTexts::notOpened));
        }
    }
    checkRunning();

    std::vector<Proof> proofs;
    for (const Bytes &secret : m_session.options.screenSecrets) {
        // A secret that yields no tag is left out. If none is left, the exchange of tags is
        // skipped and the check number decides.
        if (std::optional<std::string> tag = verification::authTag(secret,
                                                                   verification::Role::mac,
                                                                   m_start.offer,
                                                                   m_start.answer)) {
            proofs.push_back({secret, std::move(*tag)});
        }
    }
    bool proven = false;
    if (!proofs.empty()) {
        // The first reply only; a later one finds the handler gone.
        auto reply = std::make_shared<std::optional<std::optional<std::string>>>();
        CancelToken replied;
        // Set before the tags are sent, so that a quick reply is not missed.
        m_start.link->onAuth = [reply, replied](const std::optional<std::string> &tag) mutable {
            if (!*reply) {
                *reply = tag;
                replied.cancel();
            }
        };
        // A channel that closes or fails also ends the wait, instead of letting it run for the
        // full six seconds.
        channel.waiter = [replied]() mutable {
            replied.cancel();
        };
        Json tags = Json::array();
        for (const Proof &proof : proofs) {
            tags.push_back(proof.tag);
        }
        // All tags go out in one message, because it is not yet known which of the paired screens
        // is answering.
        m_session.send(ToCar::auth, tags);
        co_await m_start.waitFor(m_session.platform.main, proofLimit, replied);
        m_start.link->onAuth = nullptr;
        channel.waiter = nullptr;
        m_start.throwIfCancelled();
        checkRunning();
        // The outer optional is empty if no reply came in time, the inner one if the reply carried
        // no tag. Either way proven stays false and the check number is next.
        if (*reply && **reply) {
            for (const Proof &proof : proofs) {
                // Made with the car role, unlike the tags sent above, and tried for each secret
                // because the reply does not say which one it belongs to.
                const std::optional<std::string> expected =
                    verification::authTag(proof.secret,
                                          verification::Role::car,
                                          m_start.offer,
                                          m_start.answer);
                if (expected && verification::same(*expected, ***reply)) {
                    proven = true;
                    break;
                }
            }
        }
        if (proven) {
            m_session.log(startTexts::proven);
            m_session.numbers.verifiedBy = startTexts::byPairingSecret;
        } else {
            m_session.log(startTexts::fallingBack);
        }
    }
    // Returns only if the owner confirmed the number; otherwise it throws and the greeting is not
    // sent.
    if (!proven) {
        co_await confirmCheckNumber();
    }

    checkRunning();
    m_session.send(ToCar::sasOk, true);
    m_session.send(ToCar::touchOk, m_start.touch);
    if (m_start.touch) {
        m_session.log(startTexts::touchOn);
    }
    const std::string &name = m_session.platform.computerName;
    m_session.send(ToCar::hello, name.empty() ? std::string(startTexts::unnamedComputer) : name);
}

QCoro::Task<> StartSequence::confirmCheckNumber()
{
    // With this option the owner cannot stand in for a missing proof, so the start ends before a
    // number is made or shown.
    if (m_session.options.requireProof) {
        throw SessionFailure(std::string(startTexts::notProven));
    }
    const std::optional<std::string> number =
        verification::checkNumber(m_start.offer, m_start.answer);
    if (!number) {
        throw SessionFailure(std::string(startTexts::noCheckNumber));
    }
    m_session.send(ToCar::sasAsk, true);
    m_session.log(startTexts::checkNumberShown);
    // Stays false when the session has no confirm handler, which then counts as a refusal.
    bool matches = false;
    // The owner's answer alone counts, however long it takes; the session cannot cut it short.
    if (const auto ask = m_session.confirm) {
        // Calls a local copy of the handler, which lives through the wait even if the session's
        // own is replaced or cleared.
        matches = co_await ask(*number);
    }
    if (!matches) {
        checkRunning(); // a stopped session's start ends as cancelled, whatever the answer
        throw SessionFailure(std::string(startTexts::notConfirmed));
    }
    // A yes given after the session was stopped does not count.
    checkRunning();
    m_session.numbers.verifiedBy = startTexts::byCheckNumber;
}
