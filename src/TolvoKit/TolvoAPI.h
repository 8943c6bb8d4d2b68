#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "TolvoKit/AgendaEvent.h"
#include "TolvoKit/EndToEnd.h"
#include "TolvoKit/PairedScreen.h"
#include "TolvoKit/PushResult.h"
#include "TolvoKit/TolvoError.h"
#include "core/Json.h"

class HttpTransport;

// The phone-side engine's client of the service: nine JSON POST calls on `base`. Every call
// throws a TolvoError on failure: `network` when the exchange fails, a case of its own for the
// refusing statuses, and `server` with the service's message or a text of ours otherwise.
// A plain value: it keeps no state between calls, and a call in flight needs only the transport
// to outlive it, not the client.
class TolvoAPI
{
public:
    static constexpr std::chrono::seconds timeout{20};
    // The service's replies are small; anything larger is not read (nor anything nested deeper
    // than every outside JSON may be).
    static constexpr std::size_t maxReplyBytes = 64 * 1024;

    // The reply of completePairing.
    struct CompleteReply
    {
        std::string pushToken{}; // the device's service token
        std::optional<std::string> screenId{};
        std::optional<std::vector<PairedScreen>> screens{};

        // Also requires a Boolean "ok", which is never looked at.
        static std::optional<CompleteReply> fromJson(const Json &json);

        bool operator==(const CompleteReply &) const = default;
    };

    TolvoAPI(std::string origin, HttpTransport &transport);

    // Whether the device's token can go out as a credential: it goes into a header as it
    // stands, so it may hold only visible ASCII (a line break would add headers of its own
    // choosing). A call with any other token fails as `unauthorized` without being sent.
    static bool isSendableToken(std::string_view token);

    std::string base; // every path is appended to it: the service origin
    std::reference_wrapper<HttpTransport> session;

    // Each token goes only when given.
    QCoro::Task<CompleteReply> completePairing(std::string code,
                                               std::optional<std::string> pushToken,
                                               std::optional<std::string> apnsToken,
                                               std::string apnsEnv) const;
    // "tipDone" goes only when true.
    QCoro::Task<PushResult>
    push(std::vector<AgendaEvent> events, bool tipDone, std::string pushToken) const;
    QCoro::Task<PushResult> push(EndToEnd::SealedPush sealed, std::string pushToken) const;
    // The screens that remain.
    QCoro::Task<std::vector<PairedScreen>> removeScreen(std::string id,
                                                        std::string pushToken) const;
    QCoro::Task<> linkPut(std::string id, std::string eph, std::string sealed) const;
    // "keep" (seconds) goes only when given.
    QCoro::Task<>
    linkSay(std::string id, std::string sealed, std::optional<std::int64_t> keep) const;
    // The sealed note when the mailbox's status is exactly "ready", else none.
    QCoro::Task<std::optional<std::string>> linkHear(std::string id) const;
    QCoro::Task<> deleteDevice(std::string pushToken) const;
    QCoro::Task<> registerAPNs(std::string token, std::string env, std::string pushToken) const;

private:
    // Posts `body` to base + path, with `bearer` as the device's credential when given, and gives
    // the reply object of a success status.
    QCoro::Task<Json> post(std::string path, Json body, std::optional<std::string> bearer) const;
};
