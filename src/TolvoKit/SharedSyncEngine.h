#pragma once

#include <filesystem>
#include <memory>

#include "TolvoKit/SyncEngine.h"

class CalendarStore;
class HttpTransport;
class PushTokenSource;
class SecretStore;

// The phone app's one engine, on the system's own services: the service origin over HTTPS, the
// keychain service "org.dremmerick.tolvo" in the Secret Service, user defaults of its own (see
// defaultsPath), the system clock and the main event loop. Every token the push-token source hands
// out is given to the engine. The app makes it once, through SyncEngine::shared; tests make the
// engine directly.
class SharedSyncEngine
{
public:
    // The calendar store and the push-token source must outlive the result.
    SharedSyncEngine(CalendarStore &calendarStore, PushTokenSource &pushTokens);
    ~SharedSyncEngine();

    SharedSyncEngine(const SharedSyncEngine &) = delete;
    SharedSyncEngine &operator=(const SharedSyncEngine &) = delete;

    // The engine's settings file, beside the program's and never the same: each rewrites its
    // whole file on every change, so in one shared file the last writer would drop the other's
    // values.
    static std::filesystem::path defaultsPath();

    SyncEngine &engine() { return *m_engine; }

private:
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<SyncEngine> m_engine;
};
