/*
 * Builds the updater's context from the build settings and asks the service for its latest
 * release. latest() derives the manifest's address from the context's origin, sends one request
 * over a transport of its own and hands the body to parse(); offers() tells whether a release
 * suits a given version and system. Having no release is kept apart from a failed look-up: the
 * first is an empty result, the second a thrown Failure.
 */
#include "Updater.h"
#include "UpdaterLog.h"
#include "core/BuildSettings.h"
#include "core/Hex.h"
#include "core/ServiceOrigin.h"
#include "platform/files/PosixFileOperations.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/http/ServiceAuthorities.h"

namespace Updater {

namespace {

// Splits the list at ";" and decodes each piece by itself. A piece that does not decode is logged
// and skipped, so the keys around it still count.
std::vector<Bytes> keysFrom(std::string_view list)
{
    std::vector<Bytes> keys;
    std::size_t begin = 0;
    while (begin < list.size()) {
        const std::size_t end = std::min(list.find(';', begin), list.size());
        if (auto key = parseHex(list.substr(begin, end - begin))) {
            keys.push_back(std::move(*key));
        } else {
            qCWarning(lcUpdater) << "a key of the build settings is not hexadecimal; it is ignored";
        }
        // After the last piece, end is the list's size, so begin passes it and the loop stops. A
        // trailing ";" therefore adds no empty piece.
        begin = end + 1;
    }
    return keys;
}

} // namespace

Context fromBuild()
{
    // The context refers to this object instead of owning it, so it has to live as long as any
    // copy of the context; being static, it does.
    static PosixFileOperations files;
    const std::string team(buildSettings::updateTeam);
    const auto keys = [](const char *variable, std::string_view built) {
        return keysFrom(buildSetting(variable, built));
    };
    return Context{
        [] { return std::make_unique<QtHttpTransport>(serviceAuthorities()); },
        files,
        serviceOrigin(),
        team,
        signing::TrustedKeys{{{team, keys("PENDROWEL_MAKER_KEYS", buildSettings::makerKeys)}},
                             keys("PENDROWEL_NOTARY_KEYS", buildSettings::notaryKeys),
                             keys("PENDROWEL_REVOKED_KEYS", buildSettings::revokedKeys)},
    };
}

std::string host(const Context &context)
{
    return hostOf(context.origin);
}

std::string manifestURL(const Context &context)
{
    return context.origin + "/mac/latest.json";
}

std::string downloadPage(const Context &context)
{
    return context.origin + "/mac";
}

HttpRequest updateRequest(std::string url, std::chrono::seconds inactivityTimeout)
{
    return HttpRequest{
        .method = HttpRequest::Method::get,
        .url = std::move(url),
        .headers = {{"User-Agent", std::string(userAgent)}},
        .inactivityTimeout = inactivityTimeout,
        .overallTimeout = resourceTimeout,
    };
}

// The context is held by reference and read again after the request, so it must outlive the task.
QCoro::Task<std::optional<Release>> latest(const Context &context)
{
    HttpRequest request = updateRequest(manifestURL(context), manifestInactivityTimeout);
    request.maxBodyBytes = manifestMaxBytes; // a longer manifest is refused anyway
    const std::unique_ptr<HttpTransport> transport = context.makeTransport();
    const HttpOutcome<HttpResponse> outcome = co_await transport->send(std::move(request));
    const Failure noRelease(Failure::noRelease, host(context));
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response) {
        qCInfo(lcUpdater) << "looking for an update failed:"
                          << kindName(std::get<HttpError>(outcome).kind);
        throw noRelease;
    }
    // A missing manifest means that nothing is offered, which is no failure; other statuses except
    // 200 throw.
    if (response->status == 404) {
        co_return std::nullopt;
    }
    if (response->status != 200) {
        qCInfo(lcUpdater) << "looking for an update: status" << response->status;
        throw noRelease;
    }
    std::optional<Release> release = parse(response->body, host(context));
    if (!release) {
        qCInfo(lcUpdater) << "the update manifest failed its checks";
        throw noRelease;
    }
    co_return release;
}

bool offers(const Release &release, const Version &current, const Version &system)
{
    // An equal version is not offered: 1.2.0 over 1.2.0 gives false. A release without minOS suits
    // any system.
    return current < release.version && (!release.minOS || system >= *release.minOS);
}

} // namespace Updater
