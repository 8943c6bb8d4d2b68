/*
 * Builds a sync engine on the platform's real services and owns them together with it. Push tokens
 * from the given source are forwarded to the engine for as long as it exists.
 */
#include "SharedSyncEngine.h"

#include "core/ServiceOrigin.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/keychain/LibsecretStore.h"
#include "platform/push/PushTokenSource.h"
#include "platform/time/EventLoopScheduler.h"

// The engine is built from references to the other members, so they must be constructed before it
// and outlive it. Members are initialised in the order the class declares them, whatever the order
// of this list.
SharedSyncEngine::SharedSyncEngine(CalendarStore &calendarStore, PushTokenSource &pushTokens)
    : m_transport(std::make_unique<QtHttpTransport>())
    , m_secrets(std::make_unique<LibsecretStore>())
    , m_defaults(UserDefaults::atPath(defaultsPath()))
    , m_clock(std::make_unique<SystemClock>())
    , m_scheduler(std::make_unique<EventLoopScheduler>())
    , m_engine(std::make_unique<SyncEngine>(
          TolvoAPI(serviceOrigin(), *m_transport),
          Keychain(*m_secrets, std::string(PhoneStore::keychainService)),
          CalendarReader(calendarStore),
          *m_defaults,
          *m_clock,
          *m_scheduler))
{
    // The callback may outlive the engine. The QPointer turns null when the engine is destroyed,
    // and a token arriving after that is dropped.
    pushTokens.onToken([engine = QPointer<SyncEngine>(m_engine.get())](std::string token) {
        if (engine) {
            detach(engine->setAPNsToken(std::move(token)), "the push token's registration");
        }
    });
}

SharedSyncEngine::~SharedSyncEngine() = default;

std::filesystem::path SharedSyncEngine::defaultsPath()
{
    return UserDefaults::standardPath().parent_path() / "sync-engine.json";
}

std::unique_ptr<SharedSyncEngine> SyncEngine::shared(CalendarStore &calendarStore,
                                                     PushTokenSource &pushTokens)
{
    // Each call builds a separate engine with its own services, and the caller owns it.
    return std::make_unique<SharedSyncEngine>(calendarStore, pushTokens);
}
