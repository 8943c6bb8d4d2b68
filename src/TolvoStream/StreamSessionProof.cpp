// The start's proof of the receiver: the phone's candidate, the wait for the open channel, the
// proof by pairing secret or the check number that the owner compares, and the greeting.
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "Link.h"
#include "PhoneHub.h"
#include "SendToCar.h"
#include "SessionStart.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "Verification.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnection.h"

using namespace std::chrono_literals;

namespace {

constexpr auto openLimit = 30s;
constexpr auto proofLimit = 6s;

// A screen secret and the tag this computer proves itself with.
struct Proof
{
    Bytes secret;
    std::string tag;
};

} // namespace

QCoro::Task<> StreamSession::prove(Start &start)
{
    if (start.phonePath) {
        const std::optional<std::string> mid = PhoneHub::mid(start.answer);
        m_statistics.phonePathOffered(mid.value_or("0"));
        start.connection->addIceCandidate(
            {PhoneHub::remoteCandidate(), 0, mid},
            [session = weak_from_this()](std::optional<std::string> error) {
                const auto held = session.lock();
                if (error && held) {
                    held->log(startTexts::phonePathRefused, *error);
                }
            });
    }
    checkRunning(start);

    Start::Channel &channel = *start.channelState;
    if (!channel.open) {
        // A refused channel or a failed connection opens nothing: no need to wait for that.
        if (!start.channel || channel.failed) {
            throw Failure(std::string(startTexts::notOpened));
        }
        CancelToken opened;
        channel.waiter = [opened]() mutable {
            opened.cancel();
        };
        co_await start.waitFor(m_platform.main, openLimit, opened);
        channel.waiter = nullptr;
        start.throwIfCancelled();
        checkRunning(start);
        if (!channel.open) {
            throw Failure(std::string(startTexts::notOpened));
        }
    }
    checkRunning(start);

    std::vector<Proof> proofs;
    for (const Bytes &secret : m_options.screenSecrets) {
        if (std::optional<std::string> tag =
                verification::authTag(secret, verification::Role::mac, start.offer, start.answer)) {
            proofs.push_back({secret, std::move(*tag)});
        }
    }
    bool proven = false;
    if (!proofs.empty()) {
        // The first reply only; a later one finds the handler gone.
        auto reply = std::make_shared<std::optional<std::optional<std::string>>>();
        CancelToken replied;
        start.link->onAuth = [reply, replied](const std::optional<std::string> &tag) mutable {
            if (!*reply) {
                *reply = tag;
                replied.cancel();
            }
        };
        channel.waiter = [replied]() mutable {
            replied.cancel();
        };
        Json tags = Json::array();
        for (const Proof &proof : proofs) {
            tags.push_back(proof.tag);
        }
        send(ToCar::auth, tags);
        co_await start.waitFor(m_platform.main, proofLimit, replied);
        start.link->onAuth = nullptr;
        channel.waiter = nullptr;
        start.throwIfCancelled();
        checkRunning(start);
        if (*reply && **reply) {
            for (const Proof &proof : proofs) {
                const std::optional<std::string> expected =
                    verification::authTag(proof.secret,
                                          verification::Role::car,
                                          start.offer,
                                          start.answer);
                if (expected && verification::same(*expected, ***reply)) {
                    proven = true;
                    break;
                }
            }
        }
        if (proven) {
            log(startTexts::proven);
            m_numbers.verifiedBy = startTexts::byPairingSecret;
        } else {
            log(startTexts::fallingBack);
        }
    }
    if (!proven) {
        co_await confirmCheckNumber(start);
    }

    checkRunning(start);
    send(ToCar::sasOk, true);
    send(ToCar::touchOk, start.touch);
    if (start.touch) {
        log(startTexts::touchOn);
    }
    const std::string &name = m_platform.computerName;
    send(ToCar::hello, name.empty() ? std::string(startTexts::unnamedComputer) : name);
}

QCoro::Task<> StreamSession::confirmCheckNumber(Start &start)
{
    if (m_options.requireProof) {
        throw Failure(std::string(startTexts::notProven));
    }
    const std::optional<std::string> number = verification::checkNumber(start.offer, start.answer);
    if (!number) {
        throw Failure(std::string(startTexts::noCheckNumber));
    }
    send(ToCar::sasAsk, true);
    log(startTexts::checkNumberShown);
    bool matches = false;
    // The owner's answer alone counts, however long it takes; the session cannot cut it short.
    if (const auto ask = confirm) {
        matches = co_await ask(*number);
    }
    if (!matches) {
        checkRunning(start); // a stopped session's start ends as cancelled, whatever the answer
        throw Failure(std::string(startTexts::notConfirmed));
    }
    checkRunning(start);
    m_numbers.verifiedBy = startTexts::byCheckNumber;
}
