#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "TestPicture.h"
#include "TolvoStream/session/Link.h"
#include "TolvoStream/session/ReceiverStats.h"
#include "TolvoStream/session/SendToCar.h"
#include "TolvoStream/session/StreamSession.h"
#include "TolvoStream/start/Rendezvous.h"
#include "TolvoStream/start/Verification.h"
#include "VerificationVectors.h"
#include "core/Base64.h"
#include "core/Clock.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "platform/rtc/PeerConnectionFactory.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/CaseName.h"
#include "support/EventWait.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;
using Role = verification::Role;

// The Mac's side of a session with the receiver page, put together from the session's building
// blocks: the service client, the link delegate and the protocol of the "stats" channel.
class ReceiverPage : public testing::Test
{
protected:
    ReceiverPage() { listen(); }

    ~ReceiverPage() override
    {
        if (connection) {
            connection->close();
        }
    }

    // Runs the event loop until `done` holds; false when the safety time-out came first.
    bool until(const std::function<bool()> &done, std::chrono::milliseconds safety = 20s)
    {
        return m_wait.until(done, safety);
    }

    // Offers to the page waiting in `room` through the service, applies its answer and waits
    // for the channel to open.
    void connect(const std::string &room)
    {
        runTask(rendezvous::api(service, "knock", {{"room", room}}));
        runTask(rendezvous::api(service, "ice", {{"room", room}}));
        rtc::Configuration configuration;
        configuration.extraLocalAddresses = {"127.0.0.1"};
        connection = factory->createPeerConnection(configuration, link.get());
        ASSERT_TRUE(connection);
        channel = connection->createDataChannel("stats", {});
        ASSERT_TRUE(channel);
        channel->setObserver(&link->channelObserver());
        sendPicture();

        link->gathered = [this] {
            record(gatherings, true);
        };
        const std::optional<rtc::SessionDescription> made = runTask(connection->createOffer());
        ASSERT_TRUE(made);
        runTask(connection->setLocalDescription(*made));
        ASSERT_TRUE(until([&] { return !gatherings.empty(); }));
        offer = connection->localDescription()->sdp;

        runTask(rendezvous::api(service, "offer", {{"room", room}, {"sdp", offer}}));
        harness.waitForReceiver("r.answered");
        const Json reply = runTask(rendezvous::api(service, "answer-poll", {{"room", room}}));
        answer = requireField<std::string>(reply, "answer");
        runTask(connection->setRemoteDescription({rtc::SdpType::answer, answer}));
        connection->startMedia();
        ASSERT_TRUE(until([&] { return !channelEvents.empty(); }));
    }

    // A still grey picture on the video track "screen", as the capture would send it.
    void sendPicture()
    {
        const std::shared_ptr<rtc::VideoSource> source = factory->createVideoSource();
        source->adaptOutputFormat(320, 180, 15);
        ASSERT_TRUE(connection->addTrack(factory->createVideoTrack(source, "screen"), {"tolvo"}));
        const auto picture = std::make_shared<TestPicture>(TestPicture::solid(320, 180, 100));
        QObject::disconnect(&m_frames, &QTimer::timeout, nullptr, nullptr); // an earlier session's
        QObject::connect(&m_frames, &QTimer::timeout, [source, picture, this] {
            source->onFrame({picture, m_clock.nsecsElapsed()});
        });
        m_clock.start();
        m_frames.start(1000 / 15);
    }

    // Lets the session so far go, for another one with the same page.
    void startOver()
    {
        connection->close();
        connection.reset();
        channel.reset();
        link = Link::make(scheduler, clock);
        listen();
        states.clear();
        channelEvents.clear();
        auths.clear();
        messages.clear();
        gatherings.clear();
    }

    // The first message handed on that has what `read` looks for.
    template<class Read>
    auto awaitMessage(Read read) -> decltype(read(std::declval<CarMessage>()))
    {
        decltype(read(std::declval<CarMessage>())) found;
        until([&] {
            for (const CarMessage &message : messages) {
                if ((found = read(message))) {
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    ReceiverHarness harness;
    StreamSession::Service service{harness.transport(), harness.origin()};
    EventLoopScheduler scheduler;
    SystemClock clock;
    std::unique_ptr<rtc::PeerConnectionFactory> factory = rtc::PeerConnectionFactory::create({});
    std::shared_ptr<Link> link = Link::make(scheduler, clock);
    std::shared_ptr<rtc::PeerConnection> connection;
    std::shared_ptr<rtc::DataChannel> channel;
    std::string offer;
    std::string answer;

    std::vector<std::string> states;
    std::vector<std::string> channelEvents;
    std::vector<std::optional<std::string>> auths;
    std::vector<CarMessage> messages;
    std::vector<bool> gatherings;

private:
    void listen()
    {
        link->onState = [this](const std::string &name) {
            record(states, name);
        };
        link->onOpen = [this] {
            record(channelEvents, std::string("open"));
        };
        link->onAuth = [this](const std::optional<std::string> &tag) {
            record(auths, tag);
        };
        link->onMessage = [this](const CarMessage &message) {
            record(messages, message);
        };
    }

    template<class T>
    void record(std::vector<T> &into, T value)
    {
        into.push_back(std::move(value));
        m_wait.wake();
    }

    EventWait m_wait;
    QTimer m_frames;
    QElapsedTimer m_clock; // monotonic, as the frames' times must be
};

TEST_F(ReceiverPage, DerivesTheKnownAnswersLikeTheProgram)
{
    harness.openReceiver("VECTORS");
    for (const VerificationCase &known : verificationVectors().cases) {
        const Json derived = harness.car(
            {{"derive",
              {{"secret", known.secretBase64}, {"offer", known.offer}, {"answer", known.answer}}}});
        EXPECT_EQ(derived["rendezvousID"], known.rendezvousID) << known.name;
        EXPECT_EQ(derived["macTag"], known.macTag) << known.name;
        EXPECT_EQ(derived["carTag"], known.carTag) << known.name;
        EXPECT_EQ(derived["checkNumber"], known.checkNumber) << known.name;
    }
}

TEST_F(ReceiverPage, APairedScreenIsFoundUnderItsRendezvousId)
{
    const Bytes ours(verification::secretSize, 0x31);
    const Bytes another(verification::secretSize, 0x32);
    harness.openPairedReceiver("ROOM11", base64Encode(ours));
    const Json state = harness.waitForReceiver("r.car.rid");
    EXPECT_EQ(state["car"]["rid"], verification::rendezvousID(ours));

    // The page's wait reaches the service in its own time; the program asks again, as it does
    // while the menu is open.
    std::optional<rendezvous::WaitingScreen> found;
    for (int ask = 0; !found && ask < 200; ++ask) {
        found = runTask(rendezvous::findWaitingScreen(service, {another, ours}));
    }
    ASSERT_TRUE(found) << "the service never listed the page under our id";
    EXPECT_EQ(found->room, "ROOM11");
    EXPECT_EQ(found->secret, ours);
}

struct ProofCase
{
    std::string name;
    std::optional<Bytes> pageSecret; // none: a screen that was never paired
    bool proved;
};

class Proof : public ReceiverPage, public testing::WithParamInterface<ProofCase>
{};

const Bytes ourSecret(verification::secretSize, 0x5A);

TEST_P(Proof, TheCarAnswersAuthAndShowsTheSameCheckNumber)
{
    const std::string room = "PROOF-" + GetParam().name;
    if (GetParam().pageSecret) {
        harness.openPairedReceiver(room, base64Encode(*GetParam().pageSecret));
    } else {
        harness.openReceiver(room);
    }
    connect(room);
    ASSERT_FALSE(HasFatalFailure());

    const Bytes decoy(verification::secretSize, 0x01);
    sendToCar(channel.get(),
              ToCar::auth,
              {*verification::authTag(decoy, Role::mac, offer, answer),
               *verification::authTag(ourSecret, Role::mac, offer, answer)});
    ASSERT_TRUE(until([&] { return !auths.empty(); }));
    const std::string carTag = *verification::authTag(ourSecret, Role::car, offer, answer);
    EXPECT_EQ(auths[0] && verification::same(*auths[0], carTag), GetParam().proved);

    sendToCar(channel.get(), ToCar::sasAsk, true);
    const Json state = harness.waitForReceiver("r.car.checkNumber");
    EXPECT_EQ(state["car"]["checkNumber"], verification::checkNumber(offer, answer));
    // The agent may report "completed" without "connected" before it.
    EXPECT_TRUE(
        std::ranges::find_first_of(states, std::vector<std::string>{"connected", "completed"})
        != states.end())
        << testing::PrintToString(states);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    Proof,
    testing::Values(ProofCase{"pairedScreen", ourSecret, true},
                    ProofCase{"otherScreen", Bytes(verification::secretSize, 0x77), false},
                    ProofCase{"unpairedScreen", std::nullopt, false}),
    CaseName());

TEST_F(ReceiverPage, TheCarsMessagesReachTheSessionInTheirForm)
{
    harness.openReceiver("ROOM12");
    connect("ROOM12");
    ASSERT_FALSE(HasFatalFailure());

    sendToCar(channel.get(), ToCar::viewAsk, true);
    const auto view = awaitMessage([](const CarMessage &m) { return m.view(); });
    ASSERT_TRUE(view);
    EXPECT_GT(view->w, 0);
    EXPECT_EQ(link->view, view) << "kept by the link before the message was handed on";

    sendToCar(channel.get(), ToCar::ping, "1");
    const auto pong = awaitMessage([](const CarMessage &m) { return m.pong(); });
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->ping, "1");
    EXPECT_GT(pong->ct.value_or(0), 1.7e12) << "the car's clock in ms since 1970";

    harness.waitForReceiver("r.stats.framesDecoded > 0");
    harness.car({{"say", "stats"}});
    const auto stats = awaitMessage([](const CarMessage &m) { return m.stats(); });
    ASSERT_TRUE(stats);
    for (const auto &[key, value] : stats->items()) {
        EXPECT_NE(std::ranges::find(receiverStats::all, key), receiverStats::all.end()) << key;
    }
    EXPECT_TRUE(stats->at("at").is_number());

    harness.car({{"say", "caps"}});
    EXPECT_TRUE(awaitMessage([](const CarMessage &m) { return m.caps(); }));
    harness.car({{"say", "sound"}});
    EXPECT_TRUE(awaitMessage([](const CarMessage &m) { return m.sound(); }));

    // Whatever the car's numbers, the window size stays a size.
    harness.car({{"say", "view"}, {"value", {{"w", 1e300}, {"h", 720.9}}}});
    EXPECT_TRUE(until([&] {
        return link->view == CarMessage::View{std::numeric_limits<std::int32_t>::max(), 720};
    }));

    harness.car({{"say", "bye"}});
    EXPECT_TRUE(awaitMessage([](const CarMessage &m) { return m.bye(); }));
}

// The page a person opens shows a code of its own for the program's menu, and sends back what the
// hand does on the picture: presses as touches at their place in it, wheel turns as scrolls, and
// the car's capabilities unasked once the channel opens.
TEST_F(ReceiverPage, APersonsPageShowsItsCodeAndSendsTheHandBack)
{
    const std::string code = harness.openPersonsReceiver();
    ASSERT_EQ(code.size(), 6u);
    // Letters and digits, without those a person would take for others.
    constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    EXPECT_TRUE(std::ranges::all_of(code, [alphabet](char c) {
        return alphabet.find(c) != std::string_view::npos;
    })) << code;
    EXPECT_NE(harness.openPersonsReceiver(), code) << "each page has a code of its own";
    const std::string shown = harness.openPersonsReceiver();

    connect(shown);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(awaitMessage([](const CarMessage &m) { return m.caps(); }));
    harness.waitForReceiver("r.stats.framesDecoded > 0");

    harness.press(0.25, 0.5);
    const auto touched = [&](TouchKind kind) {
        return awaitMessage([kind](const CarMessage &m) {
            const auto touch = m.touch();
            return touch && touch->kind == kind ? touch : std::nullopt;
        });
    };
    for (const TouchKind kind : {TouchKind::down, TouchKind::up}) {
        const auto touch = touched(kind);
        ASSERT_TRUE(touch) << CarMessage::touchKindName(kind);
        EXPECT_NEAR(touch->x, 0.25, 0.01);
        EXPECT_NEAR(touch->y, 0.5, 0.01);
    }

    harness.turnWheel(0.5, 0.5, 100);
    const auto scroll = awaitMessage([](const CarMessage &m) { return m.scroll(); });
    ASSERT_TRUE(scroll);
    EXPECT_LT(scroll->dy, 0) << "a wheel turned down moves the content up";
    EXPECT_EQ(scroll->dx, 0);
}

// Through a session a person's page behaves as a car's page does: it reports its figures unasked
// and again and again, so that the program measures the connection and adapts the picture; the
// check number it shows for the owner's comparison goes once the program accepts the screen.
TEST_F(ReceiverPage, APersonsPageReportsItsFiguresAndDropsTheCheckNumberOnceAccepted)
{
    connect(harness.openPersonsReceiver());
    ASSERT_FALSE(HasFatalFailure());

    // A report measured by the picture's jitter buffer (what the program's connection bars
    // read), then one taken later.
    const auto reportAfter = [&](double atMs) {
        return awaitMessage([atMs](const CarMessage &m) -> std::optional<double> {
            const auto stats = m.stats();
            if (!stats || !stats->contains("at") || !stats->contains("jitterBufferMs")
                || !stats->at("at").is_number() || !stats->at("jitterBufferMs").is_number()
                || stats->at("jitterBufferMs").get<double>() <= 0) {
                return std::nullopt;
            }
            const double at = stats->at("at").get<double>();
            return at > atMs ? std::optional(at) : std::nullopt;
        });
    };
    const std::optional<double> first = reportAfter(0);
    ASSERT_TRUE(first) << "no figures came unasked";
    EXPECT_TRUE(reportAfter(*first)) << "the figures came once and no more";

    sendToCar(channel.get(), ToCar::sasAsk, true);
    const Json asked = harness.waitForReceiver("r.shown.checkNumber !== null");
    EXPECT_EQ(asked["shown"]["checkNumber"], verification::checkNumber(offer, answer));
    sendToCar(channel.get(), ToCar::sasOk, true);
    EXPECT_NO_THROW(harness.waitForReceiver("r.shown.checkNumber === null"))
        << "the check number stays over the picture";
}

struct EndingCase
{
    std::string name;
    bool bye; // the program says "bye"; else its connection just goes
};

class Ending : public ReceiverPage, public testing::WithParamInterface<EndingCase>
{};

// Once a session is over, a person's page takes its picture away and shows a new code, under
// which the next session starts.
TEST_P(Ending, APersonsPageShowsANewCodeForTheNextSession)
{
    const std::string first = harness.openPersonsReceiver();
    connect(first);
    ASSERT_FALSE(HasFatalFailure());
    harness.waitForReceiver("r.shown.picture");

    if (GetParam().bye) {
        sendToCar(channel.get(), ToCar::bye, true);
    } else {
        connection->close();
    }
    // A connection that just goes is noticed by the page's own consent checks at the latest.
    const Json over = harness.waitForReceiver("r.code !== '" + first + "'", 60s);
    const std::string next = over["code"].get<std::string>();
    EXPECT_EQ(over["shown"]["code"], next.substr(0, 3) + " " + next.substr(3));
    EXPECT_EQ(over["shown"]["picture"], false);
    EXPECT_EQ(over["ended"], Json::array({GetParam().bye ? "bye" : "gone"}));

    startOver();
    connect(next);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NO_THROW(harness.waitForReceiver("r.shown.picture"));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         Ending,
                         testing::Values(EndingCase{"bye", true},
                                         EndingCase{"connectionGone", false}),
                         CaseName());

} // namespace
