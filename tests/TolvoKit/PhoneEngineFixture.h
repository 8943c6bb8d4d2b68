#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TolvoKit/PhoneStore.h"
#include "TolvoKit/SyncEngine.h"
#include "core/Base64.h"
#include "harness/RunTask.h"
#include "platform/defaults/UserDefaults.h"
#include "support/FakeHttpTransport.h"
#include "support/MemorySecretStore.h"
#include "support/SimCalendarStore.h"
#include "support/VirtualTime.h"

inline HttpResponse ok(std::string body)
{
    return {200, std::move(body)};
}

// A refusing status with a message of the service's own.
inline HttpResponse refused(int status)
{
    return {status, R"({"message":"no"})"};
}

// The phone engine made directly on a scripted service, an in-memory keychain and user
// defaults, a simulated calendar and virtual time. Posted follow-up work runs only when the test
// calls runPosted().
class PhoneEngineTest : public testing::Test
{
protected:
    static constexpr std::string_view origin = "https://pendrowel.example";
    static constexpr std::string_view service = PhoneStore::keychainService;

    // The engine as the app makes it at launch, recording which properties told their
    // observers.
    SyncEngine &start()
    {
        engine = std::make_unique<SyncEngine>(TolvoAPI(std::string(origin), http),
                                              Keychain(secrets, std::string(service)),
                                              CalendarReader(calendar),
                                              *defaults,
                                              time,
                                              time);
        told.clear();
        QObject::connect(engine.get(), &SyncEngine::changed, [this](SyncEngine::Property p) {
            told.push_back(p);
        });
        return *engine;
    }

    // A phone paired in an earlier launch: its device token, its screens (the keyed ones with a
    // secret of their own), and a sync already made.
    void paired(const std::vector<std::string> &screenIds,
                const std::vector<std::string> &keyedIds,
                std::string token = "device-token")
    {
        keychain().set(token, PhoneStore::pushTokenAccount);
        std::vector<PairedScreen> screens;
        for (const std::string &id : screenIds) {
            screens.push_back({.id = id, .paired = "2025-12-01T10:00:00Z"});
        }
        store().saveScreens(screens);
        for (const std::string &id : keyedIds) {
            store().setScreenSecret(secretOf(id), id);
        }
        defaults->set(PhoneStore::hasLaunchedKey, true);
        defaults->set(PhoneStore::lastSyncKey, time.wallNow() - std::chrono::hours(1));
    }

    // A distinct 32-byte secret per screen.
    static Bytes secretOf(const std::string &id)
    {
        Bytes secret(32, 0);
        for (std::size_t i = 0; i < secret.size(); ++i) {
            secret[i] = std::uint8_t(id.empty() ? i : id[i % id.size()] + i);
        }
        return secret;
    }

    Keychain keychain() { return Keychain(secrets, std::string(service)); }

    PhoneStore store() { return PhoneStore(keychain(), *defaults); }

    // The requests made to one path, in order.
    std::vector<HttpRequest> requestsTo(std::string_view path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : http.requests()) {
            if (request.url == std::string(origin) + std::string(path)) {
                found.push_back(request);
            }
        }
        return found;
    }

    static Json bodyOf(const HttpRequest &request) { return *parseJson(request.body); }

    static std::string bearerOf(const HttpRequest &request)
    {
        for (const auto &[name, value] : request.headers) {
            if (name == "Authorization") {
                return value;
            }
        }
        return {};
    }

    bool wasTold(SyncEngine::Property property) const
    {
        return std::ranges::find(told, property) != told.end();
    }

    FakeHttpTransport http;
    MemorySecretStore secrets;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    SimCalendarStore calendar;
    VirtualTime time;
    std::unique_ptr<SyncEngine> engine;
    std::vector<SyncEngine::Property> told;
};
