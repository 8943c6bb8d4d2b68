#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "TolvoStream/link/MacLinker.h"
#include "core/Json.h"
#include "platform/http/HttpTransport.h"

// How a MacLinker call ended, recorded by a coroutine that awaits it. A call without a result
// records true.
template<class T>
struct Ended
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool done = false;
    std::optional<Value> value;
    std::optional<std::string> failure; // a MacLinker::Failure's description
    bool unreachable = false; // the failure was a TransportFailure
};

template<class T>
QCoro::Task<> record(QCoro::Task<T> task, Ended<T> &ended)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            ended.value = true;
        } else {
            ended.value = co_await std::move(task);
        }
    } catch (const MacLinker::Failure &failure) {
        ended.failure = failure.description();
        ended.unreachable = dynamic_cast<const MacLinker::TransportFailure *>(&failure) != nullptr;
    }
    ended.done = true;
}

inline HttpOutcome<HttpResponse> reply(int status, const Json &body)
{
    return HttpResponse{status, writeCompact(body)};
}

inline HttpOutcome<HttpResponse> replyText(int status, std::string body)
{
    return HttpResponse{status, std::move(body)};
}

inline HttpOutcome<HttpResponse> unreachable()
{
    return HttpError{HttpError::Kind::network, "Connection refused"};
}
