#pragma once

#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "core/OneShot.h"
#include "platform/http/HttpTransport.h"

// A transport that answers from a script, in order, and records what it was asked. An answer
// can be held back until the test releases it, to look at the caller while a request is in
// flight. A download writes the scripted body to its destination.
class FakeHttpTransport final : public HttpTransport
{
public:
    using Answer = HttpOutcome<HttpResponse>;

    void enqueue(Answer answer);
    // The next request waits until `release` is called.
    void enqueueDeferred();
    // Answers the oldest request that is waiting; false when none is.
    bool release(Answer answer);

    const std::vector<HttpRequest> &requests() const { return m_requests; }

    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest request) override;
    QCoro::Task<HttpOutcome<DownloadResponse>> download(HttpRequest request,
                                                        std::filesystem::path destination,
                                                        std::uint64_t maxBytes) override;

private:
    QCoro::Task<Answer> next(HttpRequest request);

    std::deque<std::optional<Answer>> m_script; // empty entries are deferred answers
    std::deque<OneShot<Answer>> m_waiting;
    std::vector<HttpRequest> m_requests;
};
