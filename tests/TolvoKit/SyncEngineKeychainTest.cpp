#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoKit/PhoneTexts.h"
#include "TolvoKit/SharedSyncEngine.h"
#include "TolvoKit/SyncEngine.h"
#include "core/Base64.h"
#include "harness/RunTask.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/LibsecretStore.h"
#include "platform/push/PushTokenSource.h"
#include "support/EventWait.h"
#include "support/FakeHttpTransport.h"
#include "support/SecretServiceSession.h"
#include "support/SimCalendarStore.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;

// Runs inside tests/support/with-secret-service: a private bus with an unlocked keyring, new each
// run, and a temporary home.
class SyncEngineOnSecretService : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(phoneKeychain().set("probe", "probe"))
            << "run this through with-secret-service";
        phoneKeychain().deleteAll();
    }

    Keychain phoneKeychain() { return Keychain(secrets, std::string(PhoneStore::keychainService)); }

    // The engine as a new launch makes it, on the same keychain and defaults file.
    SyncEngine &launch()
    {
        engine.reset();
        defaults = UserDefaults::atPath(std::filesystem::path(folder.path().toStdString())
                                        / "defaults.json");
        engine = std::make_unique<SyncEngine>(TolvoAPI("https://pendrowel.example", http),
                                              phoneKeychain(),
                                              CalendarReader(calendar),
                                              *defaults,
                                              time,
                                              time);
        return *engine;
    }

    QTemporaryDir folder;
    LibsecretStore secrets;
    FakeHttpTransport http;
    SimCalendarStore calendar;
    VirtualTime time;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SyncEngine> engine;
};

TEST_F(SyncEngineOnSecretService, ALaterLaunchKeepsThePairingTheSecretsAndTheMacs)
{
    launch(); // the first launch of this installation: nothing to wipe
    time.runPosted();

    // What a pairing and a Mac link leave behind.
    const Bytes secret(32, 0x5A);
    const Bytes channel(32, 0x33);
    ASSERT_TRUE(phoneKeychain().set("device-token", PhoneStore::pushTokenAccount));
    PhoneStore store(phoneKeychain(), *defaults);
    ASSERT_TRUE(store.setScreenSecret(secret, "screen-a"));
    ASSERT_TRUE(phoneKeychain().set(base64Encode(channel), "macChannel.mac-1"));
    store.saveMacs({LinkedMac("mac-1", "Studio", time.wallNow())});
    calendar.status = CalendarStore::Authorization::fullAccess;
    http.enqueue(HttpResponse{
        200,
        R"({"ok":true,"screens":[{"id":"screen-a","paired":"2025-12-01T10:00:00Z"}]})"});
    ASSERT_TRUE(runTask(engine->sync(false)));

    SyncEngine &again = launch();
    time.runPosted();

    EXPECT_TRUE(again.isPaired());
    ASSERT_EQ(again.screens().size(), 1u);
    EXPECT_EQ(again.screens()[0].id, "screen-a");
    EXPECT_TRUE(again.endToEnd());
    EXPECT_TRUE(again.lastSync().has_value());
    EXPECT_EQ(again.macs(), std::vector{LinkedMac("mac-1", "Studio", time.wallNow())});
    EXPECT_EQ(PhoneStore(phoneKeychain(), *defaults).screenSecret("screen-a"), secret);
    EXPECT_EQ(PhoneStore(phoneKeychain(), *defaults).macChannel("mac-1"), channel);
    EXPECT_EQ(http.requests().size(), 1u) << "no device deletion: nothing was wiped";

    http.enqueue(HttpResponse{200, R"({"ok":true})"});
    ASSERT_TRUE(runTask(again.sync(false)));
    EXPECT_TRUE(again.lastSendSealed()) << "the secret read back seals the next push";
}

// A keyring locked when the phone starts (as at login, or after the screen locked) holds the
// pairing all the same: nothing is taken for gone, nothing is undone on its strength, and
// everything is read once the keyring announces its unlock.
TEST_F(SyncEngineOnSecretService, ALockedKeyringLosesNothingAndIsReadOnceUnlocked)
{
    launch();
    time.runPosted();
    const Bytes channel(32, 0x33);
    ASSERT_TRUE(phoneKeychain().set("device-token", PhoneStore::pushTokenAccount));
    PhoneStore store(phoneKeychain(), *defaults);
    ASSERT_TRUE(store.setScreenSecret(Bytes(32, 0x5A), "screen-a"));
    ASSERT_TRUE(store.saveScreens({{.id = "screen-a", .paired = "2025-12-01T10:00:00Z"}}));
    ASSERT_TRUE(phoneKeychain().set(base64Encode(channel), "macChannel.mac-1"));
    const std::vector<LinkedMac> macs = {LinkedMac("mac-1", "Studio", time.wallNow())};
    ASSERT_TRUE(store.saveMacs(macs));
    SecretServiceSession session;
    ASSERT_TRUE(session.lockDefaultCollection());

    SyncEngine &phone = launch();
    EventWait wait;
    QObject::connect(&phone, &SyncEngine::changed, [&wait] { wait.wake(); });
    EXPECT_FALSE(phone.isPaired());

    EXPECT_FALSE(runTask(phone.disconnect()));
    EXPECT_EQ(phone.lastError(), std::string(phoneTexts::keychainLocked));
    EXPECT_TRUE(http.requests().empty());

    ASSERT_TRUE(session.unlockDefaultCollection());
    ASSERT_TRUE(wait.until([&] { return phone.isPaired() && !phone.macs().empty(); }, 20s))
        << "the unlock was not heard";

    EXPECT_EQ(phone.macs(), macs);
    EXPECT_EQ(phone.screens().size(), 1u);
    EXPECT_TRUE(phone.endToEnd());
    EXPECT_EQ(phoneKeychain().get(PhoneStore::pushTokenAccount), "device-token");
    EXPECT_EQ(PhoneStore(phoneKeychain(), *defaults).macChannel("mac-1"), channel);
}

// Hands out the tokens the test gives.
class GivenTokens final : public PushTokenSource
{
public:
    void onToken(Delivery deliver) override { m_deliver = std::move(deliver); }

    void give(std::string token) { m_deliver(std::move(token)); }

private:
    Delivery m_deliver;
};

TEST(SharedSyncEngineOnSecretService, TakesEveryPushTokenTheSystemHandsOut)
{
    SimCalendarStore calendarStore;
    GivenTokens tokens;
    std::unique_ptr<SharedSyncEngine> shared = SyncEngine::shared(calendarStore, tokens);
    EXPECT_FALSE(shared->engine().isPaired());

    tokens.give("apns-token");

    const std::unique_ptr<UserDefaults> stored =
        UserDefaults::atPath(SharedSyncEngine::defaultsPath());
    EXPECT_EQ(stored->get<std::string>(PhoneStore::apnsTokenKey), "apns-token");
    EXPECT_EQ(stored->get<bool>(PhoneStore::hasLaunchedKey), true);
}

// The program and the engine each rewrite their whole settings file on every change. In one
// file, the program's next write would drop what the engine wrote since the program read it,
// "hasLaunched" among it, and the engine's next launch would wipe a live pairing.
TEST(SharedSyncEngineOnSecretService, KeepsItsSettingsApartFromTheProgramsOwn)
{
    std::filesystem::remove(UserDefaults::standardPath());
    LibsecretStore secrets;
    const Keychain phone(secrets, std::string(PhoneStore::keychainService));
    phone.deleteAll();
    SimCalendarStore calendarStore;
    GivenTokens tokens;
    const std::unique_ptr<UserDefaults> program =
        UserDefaults::atPath(UserDefaults::standardPath());

    SyncEngine::shared(calendarStore, tokens).reset(); // the first launch
    ASSERT_TRUE(phone.set("device-token", PhoneStore::pushTokenAccount)); // paired since
    ASSERT_TRUE(program->set("picture", std::string("sharp")));

    const std::unique_ptr<SharedSyncEngine> again = SyncEngine::shared(calendarStore, tokens);

    EXPECT_TRUE(again->engine().isPaired()) << "no first-launch wipe";
    EXPECT_EQ(phone.get(PhoneStore::pushTokenAccount), "device-token");
    EXPECT_EQ(UserDefaults::atPath(UserDefaults::standardPath())->get<std::string>("picture"),
              "sharp");
}

} // namespace
