#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TransportFixture.h"
#include "platform/http/ServiceAuthorities.h"

namespace {

// Sets an environment variable for the life of the object, or unsets it, and puts back what was
// there before.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const std::optional<std::string> &value)
        : m_name(name)
    {
        if (const char *before = std::getenv(name)) {
            m_before = before;
        }
        set(value);
    }

    ~ScopedEnvironment() { set(m_before); }

    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    void set(const std::optional<std::string> &value)
    {
        if (value) {
            ::setenv(m_name, value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

    const char *m_name;
    std::optional<std::string> m_before;
};

using ServiceAuthorities = TransportFixture;

// A development run points the program at a stand-in service whose certificate comes from a CA
// made for the run: only the file named in the environment makes that service reachable, and a
// file that holds no certificate leaves the program trusting what it trusted before.
TEST_F(ServiceAuthorities, TheServiceIsReachedOnlyThroughTheNamedCertificateFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string caFile = folder.filePath(QStringLiteral("ca.pem")).toStdString();
    std::ofstream(caFile) << TestCertificates::forThisRun().ca.toPem().toStdString();
    const std::string notACertificate = folder.filePath(QStringLiteral("note.pem")).toStdString();
    std::ofstream(notACertificate) << "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
                                      "-----END CERTIFICATE-----\n";

    const struct
    {
        const char *name;
        std::optional<std::string> file;
        bool reached;
    } cases[] = {
        {"the run's CA", caFile, true},
        {"no file named", std::nullopt, false},
        {"a missing file", folder.filePath(QStringLiteral("missing.pem")).toStdString(), false},
        {"a file without a certificate", notACertificate, false},
    };

    server.answer("/api/spike/knock", {.body = "{}"});

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment environment("PENDROWEL_SERVICE_CA", c.file);
        transport = std::make_unique<QtHttpTransport>(serviceAuthorities());

        const auto outcome = send({.method = HttpRequest::Method::post,
                                   .url = server.url("/api/spike/knock"),
                                   .body = "{}"});

        if (c.reached) {
            EXPECT_TRUE(succeeded(outcome));
        } else {
            EXPECT_TRUE(failedWith(outcome, HttpError::Kind::network));
        }
    }
}

} // namespace
