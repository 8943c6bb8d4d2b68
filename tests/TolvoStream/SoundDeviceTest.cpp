/*
 * Drives the sound device from both of its sides: the WebRTC layer initialises, starts, stops and
 * terminates it, while a producer supplies blocks. A scripted table checks which blocks reach the
 * delegate and how their time stamps count on through gaps. Further tests hold a delivery open
 * during a terminate, run both sides at once on real threads, and let a factory own the device's
 * initialisation. Time stamps come from virtual time, but the waits between threads use the real
 * clock.
 */
#include <cstring>
#include <future>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "TolvoStream/sources/SoundDevice.h"
#include "TolvoStream/sources/TolvoFactoryWithAudioDevice.h"
#include "support/CaseName.h"
#include "support/VirtualTime.h"

namespace {

using testCases::PrintTo;
using namespace std::chrono_literals;

// One delivery as the layer saw it, with a copy of the samples it was handed.
struct Delivery
{
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
    std::uint32_t flags = 0;
    std::uint32_t frameCount = 0;
    int channels = 0;
    std::uint32_t bytes = 0;
    std::vector<std::int16_t> samples;
};

// Records every delivery and answers with `status`. Used from one thread at a time here.
class RecordingDelegate final : public rtc::AudioDeviceDelegate
{
public:
    std::int32_t deliverRecordedData(const rtc::AudioTimeStamp &timeStamp,
                                     std::uint32_t frameCount,
                                     const rtc::AudioBufferList &buffers) override
    {
        // The vector is sized by the byte count handed over, so a wrong count shows up as missing
        // or extra samples in the comparison.
        std::vector<std::int16_t> samples(buffers.dataByteSize / sizeof(std::int16_t));
        std::memcpy(samples.data(), buffers.data, samples.size() * sizeof(std::int16_t));
        deliveries.push_back({timeStamp.sampleTime,
                              timeStamp.hostTime,
                              timeStamp.flags,
                              frameCount,
                              buffers.numberOfChannels,
                              buffers.dataByteSize,
                              std::move(samples)});
        return status;
    }

    // Zero accepts a delivery. The delivery is recorded in either case, so a refused block can
    // still be seen by the test.
    std::int32_t status = 0;
    std::vector<Delivery> deliveries;
};

// Starts each block at its own value, so a block delivered late, twice or in place of another is
// recognised by its samples.
SoundBlock numbered(std::int16_t first)
{
    SoundBlock block;
    std::iota(block.begin(), block.end(), first);
    return block;
}

// What the layer and the program do to the device, in a script.
enum class Step {
    initialize, // with the recording delegate
    initializeRecording,
    startRecording,
    stopRecording,
    terminate,
    supply,
    refuse, // the delegate answers -1 from now on
    later, // 5 ms pass
};

// The expected times also tell which blocks were lost: each block supplied takes up 480, whether
// or not it was delivered.
struct ContractCase
{
    const char *name;
    std::vector<Step> steps;
    std::vector<double> deliveredAt; // sample times of the blocks the layer got
    std::int64_t refused;
    bool recordingAtEnd;
};

class SoundDeviceContract : public testing::TestWithParam<ContractCase>
{};

// Plays the script against a fresh device, then checks each delivery against the block its sample
// time points to. The index is the number of blocks supplied before it, which is why dropped
// blocks are noted as well.
TEST_P(SoundDeviceContract, DeliversWhileRecordingAndCountsTimeForEveryBlock)
{
    VirtualTime time;
    SoundDevice device(time);
    const auto delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::uint64_t> suppliedAt; // the host time of every block supplied
    std::int16_t next = 0;
    for (const Step step : GetParam().steps) {
        switch (step) {
        case Step::initialize:
            EXPECT_TRUE(device.initializeWithDelegate(delegate));
            break;
        case Step::initializeRecording:
            EXPECT_TRUE(device.initializeRecording());
            break;
        case Step::startRecording:
            EXPECT_TRUE(device.startRecording());
            break;
        case Step::stopRecording:
            EXPECT_TRUE(device.stopRecording());
            break;
        case Step::terminate:
            EXPECT_TRUE(device.terminateDevice());
            break;
        case Step::supply:
            suppliedAt.push_back(time.hostTimeNs());
            device.supply(numbered(next));
            // Block number n starts at n times 1000, the rule by which the expected samples are
            // rebuilt below.
            next = static_cast<std::int16_t>(next + 1000);
            break;
        case Step::refuse:
            delegate->status = -1;
            break;
        case Step::later:
            time.advance(5ms);
            break;
        }
    }

    std::vector<double> deliveredAt;
    for (const Delivery &delivery : delegate->deliveries) {
        deliveredAt.push_back(delivery.sampleTime);
        // The block's 960 values, as 2 channels in 1,920 bytes, stamped with a valid sample
        // time and host time. The frame count is the number of values, not of stereo frames.
        EXPECT_EQ(delivery.frameCount, 960u);
        EXPECT_EQ(delivery.channels, 2);
        EXPECT_EQ(delivery.bytes, 1920u);
        EXPECT_EQ(delivery.flags, 3u);
        // A block holds 960 values for 2 channels, which is 480 moments in time. A sample time of
        // 1440 therefore belongs to index 3, the fourth block.
        const auto index = static_cast<std::size_t>(delivery.sampleTime / 480);
        // A wrong sample time would otherwise read past the recorded host times.
        ASSERT_LT(index, suppliedAt.size());
        EXPECT_EQ(delivery.hostTime, suppliedAt[index]) << "read when the block was supplied";
        const SoundBlock expected = numbered(static_cast<std::int16_t>(index * 1000));
        EXPECT_TRUE(std::equal(expected.begin(),
                               expected.end(),
                               delivery.samples.begin(),
                               delivery.samples.end()))
            << "the block's own samples at " << delivery.sampleTime;
    }
    EXPECT_EQ(deliveredAt, GetParam().deliveredAt);
    EXPECT_EQ(device.refusedCount(), GetParam().refused);
    const SoundDevice::Report report = device.report();
    EXPECT_EQ(report.recording, GetParam().recordingAtEnd);
    EXPECT_EQ(report.refusedCount, GetParam().refused);
}

using enum Step;

// In "stopAndRestartKeepCounting" blocks 0 and 3 are delivered and 1 and 2 fall into the pause, so
// the times are 0 and 3 × 480 = 1440. After a terminate, recording may be started without a
// delegate; delivery resumes once one is given. Only a delivery answered with an error counts as
// refused, not a block that was never handed over.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SoundDeviceContract,
    testing::Values(
        ContractCase{
            "threeBlocksWhileRecording",
            {initialize, initializeRecording, startRecording, supply, later, supply, later, supply},
            {0, 480, 960},
            0,
            true},
        ContractCase{"beforeInitialisationNothingIsDeliveredButTimeMovesOn",
                     {supply, later, initialize, initializeRecording, startRecording, supply},
                     {480},
                     0,
                     true},
        ContractCase{"recordingNotStarted",
                     {initialize, initializeRecording, supply, startRecording, supply},
                     {480},
                     0,
                     true},
        ContractCase{"stopAndRestartKeepCounting",
                     {initialize,
                      startRecording,
                      supply,
                      stopRecording,
                      supply,
                      supply,
                      startRecording,
                      supply},
                     {0, 1440},
                     0,
                     true},
        ContractCase{"afterTerminateNothingUntilInitialisedAgain",
                     {initialize,
                      startRecording,
                      supply,
                      terminate,
                      supply,
                      startRecording,
                      supply,
                      initialize,
                      supply},
                     {0, 1440},
                     0,
                     true},
        ContractCase{"refusedBlocksAreCountedAndNotRetried",
                     {initialize, startRecording, supply, refuse, supply, later, supply},
                     {0, 480, 960},
                     2,
                     true},
        ContractCase{"aBlockNotDeliveredIsNotRefused",
                     {initialize, refuse, supply, startRecording, stopRecording, supply},
                     {},
                     0,
                     false}),
    CaseName());

// Recording and playout each have an initialised and a running state. Stopping one clears both of
// its own and leaves the other and the device alone, while a terminate clears everything.
TEST(SoundDevice, StoppingClearsTheInitialisationOfWhatStops)
{
    VirtualTime time;
    SoundDevice device(time);
    EXPECT_TRUE(device.initializeWithDelegate(std::make_shared<RecordingDelegate>()));
    EXPECT_TRUE(device.initializePlayout());
    EXPECT_TRUE(device.startPlayout());
    EXPECT_TRUE(device.initializeRecording());
    EXPECT_TRUE(device.startRecording());
    EXPECT_TRUE(device.isInitialized() && device.isPlayoutInitialized()
                && device.isRecordingInitialized() && device.isPlaying() && device.isRecording());

    EXPECT_TRUE(device.stopRecording());
    EXPECT_FALSE(device.isRecording());
    EXPECT_FALSE(device.isRecordingInitialized());
    EXPECT_TRUE(device.isPlaying() && device.isPlayoutInitialized()) << "playout is apart";

    EXPECT_TRUE(device.stopPlayout());
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(device.isPlayoutInitialized());
    EXPECT_TRUE(device.isInitialized());

    // Both start again without being initialised anew, so the terminate that follows has something
    // running to clear.
    EXPECT_TRUE(device.startPlayout());
    EXPECT_TRUE(device.startRecording());
    EXPECT_TRUE(device.terminateDevice());
    EXPECT_FALSE(device.isInitialized());
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(device.isRecording());
}

TEST(SoundDevice, DescribesItselfAs48kHzStereoInAndMonoOut)
{
    VirtualTime time;
    const SoundDevice device(time);
    EXPECT_EQ(device.deviceInputSampleRate(), 48000);
    // Ten milliseconds at 48,000 Hz are 480 frames, the same step by which the sample time grows
    // with each block.
    EXPECT_EQ(device.inputIOBufferDuration(), 0.01);
    EXPECT_EQ(device.inputNumberOfChannels(), 2);
    EXPECT_EQ(device.deviceOutputSampleRate(), 48000) << "though nothing is ever played";
    EXPECT_EQ(device.outputNumberOfChannels(), 1);
    EXPECT_FALSE(device.isInitialized() || device.isPlayoutInitialized()
                 || device.isRecordingInitialized() || device.isPlaying() || device.isRecording());
}

// Holds its delivery until the test lets it go, then writes to itself; records when it is gone.
class HeldDelegate final : public rtc::AudioDeviceDelegate
{
public:
    // The promise and the flag are held by reference and must outlive the delegate. The flag can't
    // be a plain member, since it is read after the object is gone.
    HeldDelegate(std::promise<void> &entered, std::shared_future<void> release, bool &gone)
        : m_entered(entered)
        , m_release(std::move(release))
        , m_gone(gone)
    {}

    ~HeldDelegate() override { m_gone = true; }

    std::int32_t deliverRecordedData(const rtc::AudioTimeStamp &,
                                     std::uint32_t,
                                     const rtc::AudioBufferList &buffers) override
    {
        // A promise can be set only once, so this delegate is good for a single delivery.
        m_entered.set_value();
        m_release.wait();
        // Touches the delegate and the block after the device let both go.
        std::memcpy(m_copy.data(), buffers.data, sizeof m_copy);
        return 0;
    }

private:
    std::promise<void> &m_entered;
    std::shared_future<void> m_release;
    bool &m_gone;
    SoundBlock m_copy{};
};

// The layer may terminate the device while a block is being delivered on another thread. The
// terminate must not wait for the delivery, and the delegate must stay alive until that delivery
// returns.
TEST(SoundDevice, TerminateDuringADeliveryReturnsAndTheDeliveryFinishesSafely)
{
    VirtualTime time;
    SoundDevice device(time);
    std::promise<void> entered;
    std::promise<void> release;
    bool gone = false; // written by the delegate's destructor, read after the join
    // The test keeps no pointer of its own, so the delegate's end depends only on the device and
    // the delivery under way.
    device.initializeWithDelegate(
        std::make_shared<HeldDelegate>(entered, release.get_future().share(), gone));
    device.initializeRecording();
    device.startRecording();

    const SoundBlock block = numbered(7);
    std::thread producer([&] { device.supply(block); });
    // Waits until the producer is inside the delivery; before that, the terminate could come first
    // and nothing would overlap. The 20 seconds are real time and only bound a hang.
    ASSERT_EQ(entered.get_future().wait_for(20s), std::future_status::ready);

    // A terminate that waited for the delivery would never return: the delivery waits for it.
    std::promise<bool> terminated;
    std::thread layer([&] { terminated.set_value(device.terminateDevice()); });
    auto terminatedFuture = terminated.get_future();
    ASSERT_EQ(terminatedFuture.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(terminatedFuture.get());
    // The device already counts as terminated while its last delivery is still held open.
    EXPECT_FALSE(device.isInitialized());
    EXPECT_FALSE(device.isRecording());

    // Released before the joins, as the producer can't return from supply() until then.
    release.set_value();
    producer.join();
    layer.join();
    // Read only after the producer has been joined, which makes the flag's write visible here
    // without a lock.
    EXPECT_TRUE(gone) << "the delivery held the delegate until it returned, then let it go";
    // The delivery ended with 0, so a terminate in the middle doesn't turn it into a refusal.
    EXPECT_EQ(device.refusedCount(), 0);
}

// There is no fixed outcome to compare while the threads race. The test shows that 200 full cycles
// of the layer's calls finish against a producer that supplies without pause, and that the last
// terminate holds.
TEST(SoundDevice, CallsFromTheLayerAndTheProducerAtOnceAreSafe)
{
    VirtualTime time;
    SoundDevice device(time);
    auto delegate = std::make_shared<RecordingDelegate>();
    // Written here and read in the producer's loop, so it has to be atomic.
    std::atomic<bool> done = false;
    std::thread producer([&] {
        const SoundBlock block = numbered(0);
        while (!done) {
            device.supply(block);
        }
    });
    // The layer's calls come from its own threads; the session reads the report meanwhile.
    for (int round = 0; round < 200; ++round) {
        // Even rounds reuse one delegate and odd rounds bring a new one that nobody else holds, so
        // its last reference may go while a block is being delivered.
        device.initializeWithDelegate(round % 2 ? std::make_shared<RecordingDelegate>() : delegate);
        device.initializeRecording();
        device.startRecording();
        device.report();
        device.isRecordingInitialized();
        device.stopRecording();
        device.terminateDevice();
    }
    done = true;
    producer.join();
    // Blocks supplied after the last terminate must not bring the device back to an initialised
    // state.
    EXPECT_FALSE(device.isInitialized());
}

// The layer's factory drives the device: initialised with the factory, terminated with it.
TEST(TolvoFactoryWithAudioDevice, TheDeviceServesTheFactoryItWasGiven)
{
    VirtualTime time;
    const auto device = std::make_shared<SoundDevice>(time);
    {
        // Making the factory is enough to initialise the device; the test itself never calls it.
        // The inner scope then destroys the factory, and the device, still held outside, can be
        // seen terminated.
        const auto factory = TolvoFactoryWithAudioDevice(std::nullopt, device);
        ASSERT_TRUE(factory);
        EXPECT_TRUE(device->isInitialized());
    }
    EXPECT_FALSE(device->isInitialized());
    EXPECT_TRUE(TolvoFactoryWithAudioDevice(std::nullopt, nullptr)) << "a factory without sound";
}

} // namespace
