/*
 * Plays an HTTP server from a queue of prepared answers. Both send and download go through next,
 * which records the request and takes the front entry of the script: an answer is returned at
 * once, an empty entry makes the request wait in a second queue until release. Tests therefore
 * script entries in the order the requests will come.
 */
#include "FakeHttpTransport.h"

#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

void FakeHttpTransport::enqueue(Answer answer)
{
    m_script.emplace_back(std::move(answer));
}

void FakeHttpTransport::enqueueDeferred()
{
    // Nothing waits until a request takes this entry, so a release before that returns false.
    m_script.emplace_back(std::nullopt);
}

bool FakeHttpTransport::release(Answer answer)
{
    if (m_waiting.empty()) {
        return false;
    }
    // Taken out of the queue before it fires, so that code run by the answer finds the next
    // waiting request at the front.
    OneShot<Answer> waiting = std::move(m_waiting.front());
    m_waiting.pop_front();
    waiting.fire(std::move(answer));
    return true;
}

QCoro::Task<FakeHttpTransport::Answer> FakeHttpTransport::next(HttpRequest request)
{
    m_requests.push_back(std::move(request));
    if (m_script.empty()) {
        // Fails the running test, and still answers with an error so that the caller can finish.
        ADD_FAILURE() << "FakeHttpTransport: no answer scripted for " << m_requests.back().url;
        co_return HttpError{HttpError::Kind::network, "no answer scripted"};
    }
    std::optional<Answer> scripted = std::move(m_script.front());
    m_script.pop_front();
    if (scripted) {
        co_return std::move(*scripted);
    }
    auto released = m_waiting.emplace_back().wait();
    // Only the awaiter from here on: the fake may be gone by the time the answer comes.
    std::optional<Answer> answer = co_await released;
    if (!answer) {
        co_return HttpError{HttpError::Kind::network, "the fake transport went away"};
    }
    co_return std::move(*answer);
}

QCoro::Task<HttpOutcome<HttpResponse>> FakeHttpTransport::send(HttpRequest request)
{
    co_return co_await next(std::move(request));
}

QCoro::Task<HttpOutcome<DownloadResponse>>
FakeHttpTransport::download(HttpRequest request,
                            std::filesystem::path destination,
                            std::uint64_t maxBytes)
{
    const Answer answer = co_await next(std::move(request));
    std::optional<HttpError> failure;
    if (const auto *error = std::get_if<HttpError>(&answer)) {
        // The limit itself is allowed: with maxBytes 10, a body of 10 bytes passes and one of 11
        // fails.
        failure = *error;
    } else if (std::get<HttpResponse>(answer).body.size() > maxBytes) {
        failure = HttpError{HttpError::Kind::tooLarge, "the download is too large"};
    }
    if (failure) {
        std::error_code ignored;
        // A failed download leaves no file, not even one that was there before; an error in
        // removing it is ignored.
        std::filesystem::remove(destination, ignored);
        co_return *failure;
    }
    const HttpResponse &response = std::get<HttpResponse>(answer);
    std::ofstream file(destination, std::ios::binary | std::ios::trunc);
    file << response.body;
    file.close();
    // Checked after the close, so that a failed open, write or final flush is noticed.
    if (!file) {
        co_return HttpError{HttpError::Kind::file, "cannot write " + destination.string()};
    }
    co_return DownloadResponse{response.status, response.body.size()};
}
