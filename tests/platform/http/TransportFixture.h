#pragma once

#include <chrono>
#include <memory>
#include <ostream>

#include <QTimer>

#include <gtest/gtest.h>

#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/http/QtHttpTransport.h"
#include "support/LoopbackHttpsServer.h"

void PrintTo(const HttpError &error, std::ostream *out);
void PrintTo(const HttpResponse &response, std::ostream *out);

template<class T>
testing::AssertionResult succeeded(const HttpOutcome<T> &outcome)
{
    if (const auto *error = std::get_if<HttpError>(&outcome)) {
        return testing::AssertionFailure() << "failed with " << testing::PrintToString(*error);
    }
    return testing::AssertionSuccess();
}

template<class T>
testing::AssertionResult failedWith(const HttpOutcome<T> &outcome, HttpError::Kind kind)
{
    const auto *error = std::get_if<HttpError>(&outcome);
    if (!error) {
        return testing::AssertionFailure() << "succeeded, expected " << kindName(kind);
    }
    if (error->kind != kind) {
        return testing::AssertionFailure()
            << "failed with " << testing::PrintToString(*error) << ", expected " << kindName(kind);
    }
    return testing::AssertionSuccess();
}

// A transport that trusts the test CA, and a loopback server with a certificate from it.
class TransportFixture : public testing::Test
{
protected:
    // Only a safety net: requests that work end long before.
    static constexpr std::chrono::seconds safetyNet{20};

    // Runs a request to its end. Should it hang, the safety net closes the transport, which ends
    // the request with an error and fails the test.
    template<class T>
    T run(QCoro::Task<T> task)
    {
        QTimer net;
        net.setSingleShot(true);
        QObject::connect(&net, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the request was still running after the safety net time";
            transport = std::make_unique<QtHttpTransport>(QList{TestCertificates::forThisRun().ca});
        });
        net.start(safetyNet);
        return runTask(std::move(task));
    }

    HttpOutcome<HttpResponse> send(HttpRequest request)
    {
        return run(transport->send(std::move(request)));
    }

    LoopbackHttpsServer server{TestCertificates::forThisRun()};
    std::unique_ptr<QtHttpTransport> transport =
        std::make_unique<QtHttpTransport>(QList{TestCertificates::forThisRun().ca});
};
