/*
 * Checks which samples from the capture stream reach the owner as frames, and what a frame
 * carries. Each case starts a capture, sends one sample through the simulated service and counts
 * the frames that come out. A sample has to be valid, of the screen kind and with a picture; its
 * first status, if it is a number, must be complete.
 */
#include "CaptureFixture.h"
#include "harness/RunTask.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

struct SampleCase
{
    std::string name;
    CaptureSample sample;
    bool delivered = false;
};

// Like ofKind(), starts from a sample that would be delivered and changes one thing, so a refusal
// has a single cause. An absent list and an empty one are different inputs here.
CaptureSample with(std::optional<std::vector<FrameInfo>> attachments)
{
    CaptureSample sample = screenSample();
    sample.attachments = std::move(attachments);
    return sample;
}

CaptureSample ofKind(SampleKind kind)
{
    CaptureSample sample = screenSample();
    sample.kind = kind;
    return sample;
}

// Only a numeric status other than complete holds a picture back. With no attachments, no status
// or a status that is text, the picture passes, so a picture is not lost for want of information.
std::vector<SampleCase> sampleCases()
{
    CaptureSample invalid = screenSample();
    invalid.valid = false;
    CaptureSample withoutPicture = screenSample();
    withoutPicture.image = nullptr;
    return {
        {"Complete", with({{{frameStatus::complete}}}), true},
        {"NoAttachments", with(std::nullopt), true},
        {"EmptyAttachments", with(std::vector<FrameInfo>{}), true},
        {"NoStatus", with({{FrameInfo{}}}), true},
        {"StatusNotANumber", with({{FrameInfo{std::string("idle")}}}), true},
        {"OnlyTheFirstInformationCounts",
         with({{{frameStatus::complete}, {frameStatus::idle}}}),
         true},
        {"Idle", with({{{frameStatus::idle}}}), false},
        {"Blank", with({{{2}}}), false},
        {"Suspended", with({{{3}}}), false},
        {"Started", with({{{4}}}), false},
        {"Stopped", with({{{5}}}), false},
        {"Negative", with({{{-1}}}), false},
        {"Audio", ofKind(SampleKind::audio), false},
        {"Microphone", ofKind(SampleKind::microphone), false},
        {"Invalid", invalid, false},
        {"WithoutPicture", withoutPicture, false},
    };
}

class SampleFilter : public CaptureFixture, public testing::WithParamInterface<SampleCase>
{};

TEST_P(SampleFilter, PassesOnlyCompleteScreenPictures)
{
    runTask(capture->start(display, 2560, 1464, 60));
    sim.emitSample(GetParam().sample);
    EXPECT_EQ(takeFrames().size(), GetParam().delivered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture, SampleFilter, testing::ValuesIn(sampleCases()), CaseName());

// The two times are independent: displayTime stays the sample's own 1/60 s, while hostTime is the
// virtual clock in nanoseconds, 1500 ms = 1,500,000,000.
TEST_F(CaptureFixture, AFrameCarriesThePictureItsTimeAndTheHostTimeOnTheCaptureQueue)
{
    runTask(capture->start(display, 2560, 1464, 60));
    time.advance(1500ms);
    const CaptureSample sample = screenSample();
    sim.emitSample(sample);

    const auto delivered = takeFrames();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].pixels, sample.image);
    EXPECT_EQ(delivered[0].displayTime, (MediaTime{1, 60}));
    EXPECT_EQ(delivered[0].hostTime, 1'500'000'000u);
    EXPECT_EQ(frameThread, "capture"); // the last part of "app.pendrowel.capture"
}

} // namespace
