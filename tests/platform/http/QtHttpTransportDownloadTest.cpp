/*
 * Downloads from a local HTTPS server into a real file and checks both the reported outcome and
 * what is left on disk. Each test scripts an answer for a path, runs the download to its end, and
 * then looks at the file or at the requests the server recorded.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TransportFixture.h"

using Reply = LoopbackHttpsServer::Reply;

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every byte value, long enough to arrive in many pieces.
std::string binaryContent(std::size_t bytes)
{
    std::string content(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        // The i / 256 term shifts the pattern by one in each further block of 256 bytes, so that
        // lost or swapped blocks show up: byte 0 is 0, while byte 256 is (1792 + 1) % 256 = 1.
        content[i] = static_cast<char>((i * 7 + i / 256) % 256);
    }
    return content;
}

class QtHttpTransportDownload : public TransportFixture
{
protected:
    // Reads `destination` at the time of the call, so a test can point it elsewhere first.
    HttpOutcome<DownloadResponse> download(const std::string &path, std::uint64_t maxBytes)
    {
        return run(transport->download({.url = server.url(path)}, destination, maxBytes));
    }

    QTemporaryDir folder;
    std::filesystem::path destination =
        std::filesystem::path(folder.path().toStdString()) / "Pendrowel Display.zip";
};

TEST_F(QtHttpTransportDownload, WritesTheBodyExactlyOverWhatWasThere)
{
    const std::string content = binaryContent(300'000);
    server.answer("/release.zip", {.body = content});
    std::ofstream(destination) << std::string(400'000, 'o'); // longer than the download

    // The cap equals the size of the body, so this also shows that the limit is inclusive.
    const auto outcome = download("/release.zip", content.size());

    ASSERT_TRUE(succeeded(outcome));
    EXPECT_EQ(std::get<DownloadResponse>(outcome).status, 200);
    EXPECT_EQ(std::get<DownloadResponse>(outcome).bytes, content.size());
    EXPECT_TRUE(readFile(destination) == content) << "the file differs from what was served";
    ASSERT_EQ(server.requestsFor("/release.zip").size(), 1u);
    EXPECT_EQ(server.requestsFor("/release.zip")[0].method, "GET");
}

TEST_F(QtHttpTransportDownload, RefusesMoreThanTheCapAndRemovesThePartialFile)
{
    constexpr std::uint64_t cap = 100'000;
    // Content-Length announces the size up front, while a chunked body reveals it only as the
    // bytes arrive, so the cap has to hold in both situations.
    for (const auto framing : {Reply::Framing::contentLength, Reply::Framing::chunked}) {
        SCOPED_TRACE(framing == Reply::Framing::chunked ? "chunked" : "with Content-Length");
        server.answer("/release.zip", {.body = binaryContent(3 * cap), .framing = framing});

        const auto outcome = download("/release.zip", cap);

        EXPECT_TRUE(failedWith(outcome, HttpError::Kind::tooLarge));
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

TEST_F(QtHttpTransportDownload, UnwritableDestinationFailsBeforeAsking)
{
    server.answer("/release.zip", {.body = "zip"});
    destination = destination.parent_path() / "missing folder" / "release.zip";

    const auto outcome = download("/release.zip", 1000);

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::file));
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
