/*
 * Checks the scripted HTTP transport that stands in for the network: answers queued beforehand go
 * to requests in the order these are sent, a deferred one stays open until released, and a
 * download writes its body to disk or fails on its size limit. In the first test isReady is asked
 * before runTask takes a task, so that waiting cannot hide a late answer.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness/RunTask.h"
#include "support/FakeHttpTransport.h"

namespace {

// Other modules' unit tests lean on the fake; a held answer must reach the request it belongs
// to, and only when released.
TEST(FakeHttpTransport, AnswersInOrderAndHoldsDeferredAnswersUntilReleased)
{
    FakeHttpTransport fake;
    fake.enqueue(HttpResponse{200, "first"});
    fake.enqueueDeferred();
    fake.enqueue(HttpError{HttpError::Kind::timedOut, "third"});

    auto first = fake.send({.url = "https://service.example/1"});
    auto held = fake.send({.url = "https://service.example/2"});
    auto third = fake.send({.url = "https://service.example/3"});

    ASSERT_TRUE(first.isReady());
    EXPECT_EQ(std::get<HttpResponse>(runTask(std::move(first))).body, "first");
    // The third request is answered while the second is still open: a held answer does not block
    // later ones.
    ASSERT_TRUE(third.isReady());
    EXPECT_EQ(std::get<HttpError>(runTask(std::move(third))).kind, HttpError::Kind::timedOut);
    EXPECT_FALSE(held.isReady());

    ASSERT_TRUE(fake.release(HttpResponse{204, "second"}));

    ASSERT_TRUE(held.isReady());
    EXPECT_EQ(std::get<HttpResponse>(runTask(std::move(held))).body, "second");
    // Nothing is held any more, so there is nothing to release.
    EXPECT_FALSE(fake.release(HttpResponse{}));
    ASSERT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(fake.requests()[1].url, "https://service.example/2");
}

TEST(FakeHttpTransport, DownloadWritesTheScriptedBodyOrRefusesAboveTheCap)
{
    QTemporaryDir folder;
    const std::filesystem::path destination =
        std::filesystem::path(folder.path().toStdString()) / "release.zip";
    FakeHttpTransport fake;
    fake.enqueue(HttpResponse{200, "zip bytes"});
    fake.enqueue(HttpResponse{200, "zip bytes, too many"});

    // The first body has 9 bytes and fits the cap of 10; the second has 19.
    const auto written = runTask(fake.download({}, destination, 10));
    std::ifstream file(destination, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    // Runs after the file was read, because it uses the same destination and leaves no file there.
    const auto refused = runTask(fake.download({}, destination, 10));

    ASSERT_TRUE(std::holds_alternative<DownloadResponse>(written));
    EXPECT_EQ(content, "zip bytes");
    ASSERT_TRUE(std::holds_alternative<HttpError>(refused));
    EXPECT_EQ(std::get<HttpError>(refused).kind, HttpError::Kind::tooLarge);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

} // namespace
