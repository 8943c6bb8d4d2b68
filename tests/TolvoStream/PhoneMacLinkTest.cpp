#include <gtest/gtest.h>

#include "PendrowelDisplay/live/LiveLinkService.h"
#include "PendrowelDisplay/model/Model.h"
#include "TolvoKit/MacLinkChannel.h"
#include "TolvoKit/PhoneStore.h"
#include "TolvoKit/SyncEngine.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "TolvoStream/link/MacLinker.h"
#include "core/Base64.h"
#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/EventWait.h"
#include "support/LinkServiceStandIn.h"
#include "support/MemorySecretStore.h"
#include "support/ModelFixture.h"
#include "support/SimCalendarStore.h"

namespace {

using namespace std::chrono_literals;

// The phone's engine and the Mac's linker, each over its own HTTPS client, against one stand-in
// service and on one clock: the phone is paired with one car screen it scanned.
class PhoneAndMac : public testing::Test
{
protected:
    static constexpr std::string_view screenId = "car-a";

    PhoneAndMac()
    {
        const Keychain keychain(secrets, std::string(PhoneStore::keychainService));
        PhoneStore store(keychain, *defaults);
        keychain.set("device-token", PhoneStore::pushTokenAccount);
        store.saveScreens({{.id = std::string(screenId), .paired = "2026-01-01T10:00:00Z"}});
        store.setScreenSecret(screenSecret, screenId);
        store.saveScreenNames({{std::string(screenId), "Family car"}});
        defaults->set(PhoneStore::hasLaunchedKey, true);
        defaults->set(PhoneStore::lastSyncKey, clock.wallNow());
        phone = std::make_unique<SyncEngine>(TolvoAPI(service.origin(), phoneHttp),
                                             keychain,
                                             CalendarReader(calendar),
                                             *defaults,
                                             clock,
                                             scheduler);
    }

    // Runs the event loop until the service has been told something on `path`.
    bool serviceHeard(std::string_view path, std::size_t count)
    {
        EventWait wait;
        const QObject listening; // ends the connection with this wait
        QObject::connect(&service.server,
                         &LoopbackHttpsServer::requestReceived,
                         &listening,
                         [&wait] { wait.wake(); });
        return wait.until([&] { return service.server.requestsFor(path).size() >= count; }, 20s);
    }

    const Bytes screenSecret = Bytes(32, 0xA1);
    LinkServiceStandIn service{TestCertificates::forThisRun()};
    QtHttpTransport phoneHttp{QList{TestCertificates::forThisRun().ca}};
    QtHttpTransport macHttp{QList{TestCertificates::forThisRun().ca}};
    SystemClock clock;
    EventLoopScheduler scheduler;
    MemorySecretStore secrets;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    SimCalendarStore calendar;
    std::unique_ptr<SyncEngine> phone;
    MacLinker::Platform mac{macHttp, scheduler, clock, service.origin()};
};

TEST_F(PhoneAndMac, LinkThenTalkBothWays)
{
    // The Mac shows its code; the phone scans it and the owner confirms.
    MacLinker linker(mac, "Studio Mac");
    QCoro::waitFor(linker.open());
    phone->requestPairing(linker.link());
    ASSERT_TRUE(phone->pendingMacLink().has_value()) << phone->lastError().value_or("");
    runTask(phone->confirmMacLink(*phone->pendingMacLink()));
    ASSERT_EQ(phone->lastError(), std::nullopt);

    const MacLinker::Received received = QCoro::waitFor(linker.wait());
    EXPECT_EQ(phone->macLinkNumber(), received.checkNumber) << "both show the same number";
    EXPECT_EQ(received.screens, (MacLink::Secrets{{std::string(screenId), screenSecret}}));
    EXPECT_EQ(received.names, (MacLink::Names{{std::string(screenId), "Family car"}}));
    const Bytes &channel = received.channel;
    ASSERT_EQ(phone->macs().size(), 1u);
    const std::string macId = phone->macs()[0].id();
    EXPECT_EQ(macId, MacLink::Channel::mailbox(channel));
    EXPECT_EQ(phone->macs()[0].name, "Studio Mac");
    EXPECT_EQ(
        Keychain(secrets, std::string(PhoneStore::keychainService)).get("macChannel." + macId),
        base64Encode(channel));

    // The phone asks the Mac to start; the Mac answers that no car screen waits.
    EXPECT_TRUE(runTask(phone->startDisplay()));
    const auto start = QCoro::waitFor(MacLinker::hear(mac, channel));
    ASSERT_NE(start, std::nullopt);
    EXPECT_EQ(start->kind, "start");
    QCoro::waitFor(MacLinker::say(mac, "no-screen", channel));
    EXPECT_EQ(runTask(phone->heardFromMac(10)), "no-screen");

    // A new name reaches the Mac with the ids of the phone's screens.
    const std::size_t saidBefore = service.server.requestsFor("/api/link/say").size();
    phone->rename(std::string(screenId), "Van");
    ASSERT_TRUE(serviceHeard("/api/link/say", saidBefore + 1));
    const auto names = QCoro::waitFor(MacLinker::hearNames(mac, channel));
    ASSERT_NE(names, std::nullopt);
    EXPECT_EQ(names->names, (MacLink::Names{{std::string(screenId), "Van"}}));
    EXPECT_EQ(names->screens, std::vector<std::string>{std::string(screenId)});

    // Removing the Mac tells it so.
    EXPECT_TRUE(runTask(phone->removeMac(macId)));
    const auto unlink = QCoro::waitFor(MacLinker::hear(mac, channel));
    ASSERT_NE(unlink, std::nullopt);
    EXPECT_EQ(unlink->kind, "unlink");
    EXPECT_TRUE(phone->macs().empty());
}

// The real link service, keeping the last attempt it made so that the phone can scan its link.
class AttemptsKept final : public LinkService
{
public:
    explicit AttemptsKept(LinkService &real)
        : m_real(real)
    {}

    LinkAttempt *last = nullptr; // owned by the model

    std::unique_ptr<LinkAttempt> attempt(std::optional<std::string> macName) override
    {
        std::unique_ptr<LinkAttempt> made = m_real.attempt(std::move(macName));
        last = made.get();
        return made;
    }

    QCoro::Task<std::optional<MacLink::Channel::Note>> hear(Bytes channel) override
    {
        return m_real.hear(std::move(channel));
    }

    QCoro::Task<std::optional<MacLinker::HeardNames>> hearNames(Bytes channel) override
    {
        return m_real.hearNames(std::move(channel));
    }

    QCoro::Task<> say(std::string kind, Bytes channel) override
    {
        return m_real.say(std::move(kind), std::move(channel));
    }

    QCoro::Task<std::optional<MacLinker::Status>> status(Bytes channel) override
    {
        return m_real.status(std::move(channel));
    }

private:
    LinkService &m_real;
};

TEST_F(PhoneAndMac, LinkThroughTheAppModel)
{
    // The Mac is the app model, simulated but for its link: the real one on the shared clock.
    ModelFixture macSide;
    macSide.defaults->set(StoredSettings::setupDoneKey, true);
    LiveLinkService live(mac);
    AttemptsKept links(live);
    auto model = std::make_unique<Model>(macSide.services(links));
    EventWait changed;
    QObject::connect(model.get(), &Model::changed, [&changed] { changed.wake(); });

    // The owner asks for a code on the Mac, scans it with the phone and confirms there.
    model->startLinking();
    ASSERT_TRUE(changed.until([&] { return model->linkCode().has_value(); }, 20s))
        << model->linkStatus();
    ASSERT_NE(links.last, nullptr);
    phone->requestPairing(links.last->link());
    ASSERT_TRUE(phone->pendingMacLink().has_value()) << phone->lastError().value_or("");
    runTask(phone->confirmMacLink(*phone->pendingMacLink()));
    ASSERT_EQ(phone->lastError(), std::nullopt);

    // The Mac shows the phone's number and links once the owner says they match.
    ASSERT_TRUE(changed.until([&] { return model->linkNumber().has_value(); }, 20s))
        << model->linkStatus();
    EXPECT_EQ(model->linkNumber(), phone->macLinkNumber()) << "both show the same number";
    EXPECT_FALSE(model->canHear()) << "linked before the owner compared";
    model->finishLinking(true);
    EXPECT_EQ(model->linkStatus(), "Linked");
    EXPECT_TRUE(model->canHear());
    const LinkedScreens stored(macSide.secrets, *macSide.defaults);
    EXPECT_EQ(stored.ids(), std::vector<std::string>{std::string(screenId)});
    const std::optional<Bytes> channel = stored.channel();
    ASSERT_NE(channel, std::nullopt);
    ASSERT_EQ(phone->macs().size(), 1u);
    EXPECT_EQ(phone->macs()[0].id(), MacLink::Channel::mailbox(*channel));
    EXPECT_EQ(phone->macs()[0].name, "Test Mac");
}

} // namespace
