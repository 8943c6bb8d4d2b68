#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A certificate authority made for one test run and a server certificate it signed for
// "localhost" and 127.0.0.1. Made fresh each time, so no key is ever committed.
struct TestCertificates
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;

    // Throws std::runtime_error when OpenSSL fails.
    static TestCertificates make();
    // Made once for the whole process, on first use: making keys takes a while.
    static const TestCertificates &forThisRun();
};
