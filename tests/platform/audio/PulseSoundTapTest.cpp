#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "TolvoStream/sources/SystemSound.h"
#include "platform/audio/PulseSoundTap.h"
#include "support/Arrivals.h"
#include "support/CaseName.h"
#include "support/PulseTestServer.h"

// Runs under tests/support/with-pulseaudio: a private server whose default sink "mix" (44.1 kHz
// stereo) stands for the computer's speakers.
namespace {

using testCases::PrintTo;
using namespace std::chrono_literals;

constexpr auto speakers = "mix";
constexpr auto speakersMonitor = "mix.monitor";
constexpr auto oursName = PulseSoundTap::mutingSinkName;

// A sine of amplitude a has the level a / sqrt(2) of full scale.
double sineLevel(double amplitude)
{
    return amplitude / std::sqrt(2.0) * 32767;
}

class PulseSoundTapTest : public testing::Test
{
protected:
    // The loudest sample of each block goes to `heard`, on the work queue.
    void start(TapMuting muting)
    {
        sound.start(muting, [this](const SoundBlock &block) {
            const auto [low, high] = std::ranges::minmax(block);
            heard.add(std::max(-static_cast<int>(low), static_cast<int>(high)));
        });
    }

    // The tap's level over the next second. A sink that was idle rendered silence ahead, up to
    // two seconds of it, so the level counts once 100 ms in a row were heard.
    std::int32_t tapLevel()
    {
        const std::size_t from = heard.size();
        EXPECT_TRUE(heard.waitUntil([from](const std::vector<int> &peaks) {
            const auto quiet =
                std::find_if(peaks.rbegin(), peaks.rend(), [](int peak) { return peak < 1000; });
            return peaks.size() - from >= 10 && quiet - peaks.rbegin() >= 10;
        })) << "sound arrives";
        sound.reading();
        EXPECT_TRUE(heard.waitForMore(100));
        return sound.reading().level;
    }

    bool oursExists()
    {
        const auto names = server.sinkNames();
        return std::ranges::find(names, std::string(oursName)) != names.end();
    }

    PulseTestServer server;
    PulseSoundTap system;
    Arrivals<int> heard; // before the tap, which hands blocks to it until it is gone
    SystemSound sound{system};
};

TEST_F(PulseSoundTapTest, AToneOnTheSpeakersIsHeardAtItsLevel)
{
    const auto tone = server.play(440, 0.5f);
    start(TapMuting::unmuted);
    EXPECT_EQ(sound.describedFormat(), "44100 Hz, 2 channel(s)");
    EXPECT_NEAR(tapLevel(), sineLevel(0.5), sineLevel(0.5) / 10);
    EXPECT_EQ(server.sinkOf(*tone), speakers) << "unmuted, nothing moves";
    EXPECT_FALSE(oursExists());
    EXPECT_NEAR(server.level(speakersMonitor, 300ms), sineLevel(0.5), sineLevel(0.5) / 10);
}

TEST_F(PulseSoundTapTest, MutedTheSpeakersAreSilentWhileTheTapHearsEveryStream)
{
    const auto before = server.play(440, 0.25f);
    ASSERT_NEAR(server.level(speakersMonitor, 300ms), sineLevel(0.25), sineLevel(0.25) / 10);

    start(TapMuting::mutedWhenTapped);
    EXPECT_EQ(server.defaultSink(), oursName);
    EXPECT_EQ(server.sinkOf(*before), oursName);
    EXPECT_NEAR(tapLevel(), sineLevel(0.25), sineLevel(0.25) / 10);

    // A stream that starts later, even one that asks for the speakers by name, goes the same way.
    const auto later = server.play(660, 0.25f, speakers);
    server.awaitSinkOf(*later, oursName);
    // Two unrelated sines of amplitude a together have the level a.
    EXPECT_NEAR(tapLevel(), 0.25 * 32767, 0.25 * 32767 / 10);
    EXPECT_LT(server.level(speakersMonitor, 300ms), 1) << "the speakers hear nothing";

    sound.stop();
    EXPECT_EQ(server.defaultSink(), speakers);
    EXPECT_EQ(server.sinkOf(*before), speakers);
    EXPECT_EQ(server.sinkOf(*later), speakers);
    EXPECT_FALSE(oursExists());
    EXPECT_NEAR(server.level(speakersMonitor, 300ms), 0.25 * 32767, 0.25 * 32767 / 10);
}

// The server's tap with one stage made to fail after the real work of every stage before it,
// and of that stage itself where it makes something.
enum class Stage {
    tap,
    format,
    device,
    listen,
    start,
};

constexpr TapStatus injected = -9;

class FailingReader final : public TapReader
{
public:
    explicit FailingReader(std::unique_ptr<TapReader> real)
        : m_real(std::move(real))
    {}

    TapStatus start() override
    {
        const TapStatus status = m_real->start();
        return status != 0 ? status : injected;
    }

private:
    std::unique_ptr<TapReader> m_real;
};

class FailingDevice final : public TapDevice
{
public:
    FailingDevice(std::unique_ptr<TapDevice> real, Stage stage)
        : m_real(std::move(real))
        , m_stage(stage)
    {}

    TapMade<TapReader> listen(TapPeriodHandler onPeriod) override
    {
        TapMade<TapReader> made = m_real->listen(std::move(onPeriod));
        if (m_stage == Stage::listen) {
            return {injected};
        }
        return {made.status, std::make_unique<FailingReader>(std::move(made.made))};
    }

private:
    std::unique_ptr<TapDevice> m_real;
    Stage m_stage;
};

class FailingTap final : public Tap
{
public:
    FailingTap(std::unique_ptr<Tap> real, Stage stage)
        : m_real(std::move(real))
        , m_stage(stage)
    {}

    TapStatus readFormat(TapFormat &format) override
    {
        const TapStatus status = m_real->readFormat(format);
        return m_stage == Stage::format ? injected : status;
    }

    TapMade<TapDevice> makeDevice(const std::string &name) override
    {
        TapMade<TapDevice> made = m_real->makeDevice(name);
        if (m_stage == Stage::device) {
            return {injected};
        }
        return {made.status, std::make_unique<FailingDevice>(std::move(made.made), m_stage)};
    }

private:
    std::unique_ptr<Tap> m_real;
    Stage m_stage;
};

class FailingSoundTap final : public SoundTap
{
public:
    FailingSoundTap(SoundTap &real, Stage stage)
        : m_real(real)
        , m_stage(stage)
    {}

    TapMade<Tap> makeTap(const std::string &name, TapMuting muting) override
    {
        TapMade<Tap> made = m_real.makeTap(name, muting);
        if (!made.made) {
            return made;
        }
        // A tap made together with a failure: the start must still take it down.
        return {m_stage == Stage::tap ? injected : made.status,
                std::make_unique<FailingTap>(std::move(made.made), m_stage)};
    }

    std::unique_ptr<TapWatch> watchTapPossible(TapPossibleHandler onAnswer) const override
    {
        return m_real.watchTapPossible(std::move(onAnswer));
    }

private:
    SoundTap &m_real;
    Stage m_stage;
};

struct FailureCase
{
    const char *name;
    Stage stage;
    const char *text;
};

class PulseSoundTapStartFailure : public PulseSoundTapTest,
                                  public testing::WithParamInterface<FailureCase>
{};

TEST_P(PulseSoundTapStartFailure, LeavesNothingMoved)
{
    const auto tone = server.play(440, 0.25f);
    FailingSoundTap failing(system, GetParam().stage);
    SystemSound failingSound(failing);
    try {
        failingSound.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
        FAIL() << "started";
    } catch (const SystemSound::Failure &failure) {
        EXPECT_EQ(failure.description(), GetParam().text);
    }
    EXPECT_EQ(server.defaultSink(), speakers);
    EXPECT_EQ(server.sinkOf(*tone), speakers);
    EXPECT_FALSE(oursExists());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    PulseSoundTapStartFailure,
    testing::Values(
        FailureCase{"tap", Stage::tap, "the system tap could not be made (-9)"},
        FailureCase{"format",
                    Stage::format,
                    "the system tap has a format this cannot read (-9, 44100.0 Hz, 32 bits)"},
        FailureCase{"device", Stage::device, "the device for the tap could not be made (-9)"},
        FailureCase{"listen", Stage::listen, "could not listen to the tap (-9)"},
        FailureCase{"start", Stage::start, "the tap would not start (-9)"}),
    CaseName());

TEST_F(PulseSoundTapTest, NoServerFailsTheStartWithTheServersStatus)
{
    const char *address = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(address) << "run by with-pulseaudio";
    const std::string reachable = address;
    setenv("PULSE_SERVER", "unix:/nonexistent/pendrowel-test", 1);
    PulseSoundTap unreachable;
    SystemSound lost(unreachable);
    try {
        lost.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
        ADD_FAILURE() << "started";
    } catch (const SystemSound::Failure &failure) {
        EXPECT_EQ(failure.description(), "the system tap could not be made (6)")
            << "connection refused";
    }
    setenv("PULSE_SERVER", reachable.c_str(), 1);
}

// A run that ends without stopping leaves its null sink loaded with the streams on it, and this
// computer silent: the next start puts them back.
TEST_F(PulseSoundTapTest, TheNullSinkOfARunThatDiedIsRemovedAtStart)
{
    const auto tone = server.play(440, 0.5f);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PulseSoundTap crashing;
            SystemSound crashed(crashing);
            crashed.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
            std::_Exit(3);
        },
        testing::ExitedWithCode(3),
        "");
    ASSERT_TRUE(oursExists()) << "left behind";
    ASSERT_EQ(server.sinkOf(*tone), oursName);
    ASSERT_EQ(server.defaultSink(), oursName);

    start(TapMuting::unmuted);
    EXPECT_FALSE(oursExists());
    EXPECT_EQ(server.sinkOf(*tone), speakers);
    EXPECT_EQ(server.defaultSink(), speakers);
    EXPECT_NEAR(tapLevel(), sineLevel(0.5), sineLevel(0.5) / 10) << "the speakers are heard";
}

} // namespace

// Whether a tap could run is followed while a window shows: answered without a tap, from a thread
// of the watch's own so that the window never waits, again when the default sink changes, and
// without waiting long on a server that never answers.
TEST_F(PulseSoundTapTest, AWatchAnswersWhereAServerAnswersWithADefaultSink)
{
    const std::thread::id testThread = std::this_thread::get_id();

    struct Answer
    {
        bool possible;
        bool onTestThread;
    };

    const auto watch = [&](Arrivals<Answer> &answers) {
        return system.watchTapPossible([&answers, testThread](bool possible) {
            answers.add({possible, std::this_thread::get_id() == testThread});
        });
    };
    const auto answered = [](Arrivals<Answer> &answers, std::size_t count, bool possible) {
        return answers.waitUntil([&](const std::vector<Answer> &all) {
            return all.size() >= count && all[count - 1].possible == possible;
        });
    };
    {
        Arrivals<Answer> answers;
        const auto following = watch(answers);
        ASSERT_TRUE(answered(answers, 1, true));
        EXPECT_FALSE(oursExists()) << "asking changes nothing";
        // A muted tap makes a sink of ours the default one.
        start(TapMuting::mutedWhenTapped);
        EXPECT_TRUE(answered(answers, 2, true)) << "no answer after the default sink changed";
        for (const Answer &answer : answers.values()) {
            EXPECT_FALSE(answer.onTestThread);
        }
    }

    const char *address = std::getenv("PULSE_SERVER");
    ASSERT_TRUE(address) << "run by with-pulseaudio";
    const std::string reachable = address;
    setenv("PULSE_SERVER", "unix:/nonexistent/pendrowel-test", 1);
    {
        Arrivals<Answer> answers;
        const auto following = watch(answers);
        EXPECT_TRUE(answered(answers, 1, false)) << "no server";
    }

    // A socket that takes the connection and never says a word.
    const QTemporaryDir folder;
    const std::string silent = folder.path().toStdString() + "/silent";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    std::strncpy(place.sun_path, silent.c_str(), sizeof(place.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&place), sizeof(place)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + silent).c_str(), 1);
    {
        Arrivals<Answer> answers;
        const auto following = watch(answers);
        EXPECT_TRUE(answered(answers, 1, false)) << "a server that never answers";
    }
    ::close(listener);

    setenv("PULSE_SERVER", reachable.c_str(), 1);
    Arrivals<Answer> answers;
    const auto following = watch(answers);
    EXPECT_TRUE(answered(answers, 1, true));
}
