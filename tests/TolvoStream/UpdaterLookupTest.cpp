/*
 * Drives Updater::latest against a loopback HTTPS server and checks how a reply turns into a
 * release, into no offer, or into a failure. A test sets the reply for the manifest path and then
 * calls look(), which runs the lookup to its end and turns a thrown failure into a value, so that
 * the outcomes can be compared as one variant. A 404 counts as nothing offered, while the other
 * bad replies tried here end in noRelease. The last test builds its own context, since it needs an
 * address where the connection itself fails.
 */
#include <gtest/gtest.h>

#include "UpdaterFixture.h"
#include "core/Json.h"
#include "harness/RunTask.h"
#include "platform/http/QtHttpTransport.h"

namespace {

using Updater::Failure;
using Updater::Release;

class UpdaterLookup : public UpdaterFixture
{
protected:
    // The outcome of latest(): the release or none, or the failure it threw.
    std::variant<std::optional<Release>, Failure::Case> look()
    {
        const Updater::Context looking = context();
        try {
            return runTask(Updater::latest(looking));
        } catch (const Failure &failure) {
            return failure.which();
        }
    }

    static std::string manifest(std::string version = "1.0.1")
    {
        // The file name in the url carries the same version, because a manifest whose url names
        // another version is refused. The digest is in upper case, while the first test expects 64
        // lower-case letters back.
        return Json{
            {"version", version},
            {"url", "https://pendrowel.example/mac/download/Pendrowel-Display-" + version + ".zip"},
            {"sha256", std::string(64, 'A')},
            {"size", 1234},
            {"notes", "Steadier picture on weak signal."}}
            .dump();
    }
};

TEST_F(UpdaterLookup, AGoodManifestIsTheOfferedRelease)
{
    server.answer("/mac/latest.json", {.status = 200, .body = manifest()});
    const auto outcome = look();
    ASSERT_TRUE(std::holds_alternative<std::optional<Release>>(outcome));
    const auto &release = std::get<std::optional<Release>>(outcome);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, (Updater::Version{{1, 0, 1}}));
    EXPECT_EQ(release->sha256, std::string(64, 'a'));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Pendrowel Display");
}

TEST_F(UpdaterLookup, NotFoundMeansNothingIsOffered)
{
    server.answer("/mac/latest.json", {.status = 404, .body = "no"});
    EXPECT_EQ(look(), (std::variant<std::optional<Release>, Failure::Case>(std::nullopt)));
}

TEST_F(UpdaterLookup, EverythingElseIsNoRelease)
{
    struct Case
    {
        const char *name;
        LoopbackHttpsServer::Reply reply;
    };

    const Case cases[] = {
        {"failingManifest", {.status = 200, .body = manifest("1.0.1.1")}},
        {"notJson", {.status = 200, .body = "<html>"}},
        {"serverError", {.status = 500, .body = manifest()}},
        {"created", {.status = 201, .body = manifest()}},
        {"moved", {.status = 301, .headers = {{"Location", "/mac/elsewhere.json"}}}},
        {"tooLong", {.status = 200, .body = manifest() + std::string(20'000, ' ')}},
        {"tooLongChunked",
         {.status = 200,
          .body = manifest() + std::string(20'000, ' '),
          .framing = LoopbackHttpsServer::Reply::Framing::chunked}},
    };
    // A good manifest waits at the redirect's target, so following the 301 would give a release
    // and a recorded request there.
    server.answer("/mac/elsewhere.json", {.status = 200, .body = manifest()});
    for (const Case &c : cases) {
        server.answer("/mac/latest.json", c.reply);
        EXPECT_EQ(look(), (std::variant<std::optional<Release>, Failure::Case>(Failure::noRelease)))
            << c.name;
    }
    EXPECT_EQ(server.requestsFor("/mac/elsewhere.json").size(), 0u);
}

TEST_F(UpdaterLookup, AManifestOf19999BytesIsRead)
{
    std::string body = manifest();
    // Trailing spaces leave the JSON valid. The manifest must be shorter than 19,999 bytes, or
    // this unsigned subtraction wraps.
    body.append(19'999 - body.size(), ' ');
    server.answer("/mac/latest.json", {.status = 200, .body = body});
    EXPECT_TRUE(std::holds_alternative<std::optional<Release>>(look()));
}

TEST_F(UpdaterLookup, AnUnreachableServiceIsNoRelease)
{
    const Updater::Context looking{
        [] { return std::make_unique<QtHttpTransport>(QList<QSslCertificate>{}); },
        files,
        "https://127.0.0.1:1", // nothing listens there
        std::string(team),
        trusted,
    };
    try {
        runTask(Updater::latest(looking));
        ADD_FAILURE() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.which(), Failure::noRelease);
        EXPECT_EQ(failure.description(), "Could not reach 127.0.0.1 to look for an update.");
    }
}

} // namespace
