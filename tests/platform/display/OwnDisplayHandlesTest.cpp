// The virtual-display handle and the configuration collector every backend shares, against a
// registry that records what it is asked.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/OwnDisplayHandles.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Has the functions that the two templates call on their backend; they are bound at compile time,
// so no base class is needed. Only display 7 has a descriptor, which makes any other number
// someone else's display.
struct Registry
{
    struct Settings
    {
        PointScale pointScale{};
    };

    const Settings &settings() const { return given; }

    const VirtualDisplayDescriptor *descriptor(DisplayId display) const
    {
        const auto found = own.find(display);
        return found == own.end() ? nullptr : &found->second;
    }

    // Accepts whatever comes, so when apply answers false the refusal was made before the backend
    // was asked.
    bool resize(DisplayId display, PixelSize size)
    {
        resized.emplace_back(display, size);
        return true;
    }

    void remove(DisplayId display) { removed.push_back(display); }

    Settings given{};
    // The odd height tells the rounding apart: 1200 points need 2400 pixels and fit, 1201 need
    // 2402 and do not, though one pixel is left over.
    std::map<DisplayId, VirtualDisplayDescriptor> own{
        {7, {.maxPixelsWide = 3840, .maxPixelsHigh = 2401}}};
    std::vector<std::pair<DisplayId, PixelSize>> resized{};
    std::vector<DisplayId> removed{};
};

struct ModeCase
{
    std::string name;
    int pointScale;
    DisplayMode mode;
    std::optional<PixelSize> shownAt; // empty: refused
};

class Mode : public testing::TestWithParam<ModeCase>
{};

// The maxima count two pixels per point whatever the window system shows a point at.
TEST_P(Mode, FitsTheMaximaAndShowsAtTheBackendsScale)
{
    const auto registry = std::make_shared<Registry>();
    registry->given.pointScale = GetParam().pointScale;
    OwnVirtualDisplay<Registry> display(registry, 7);

    EXPECT_EQ(display.apply(GetParam().mode), GetParam().shownAt.has_value());
    using Resized = std::vector<std::pair<DisplayId, PixelSize>>;
    // A refused mode must leave the list empty: the backend may not even be asked.
    const Resized expected = GetParam().shownAt ? Resized{{7, *GetParam().shownAt}} : Resized{};
    EXPECT_EQ(registry->resized, expected);
}

// Fitting and showing use different factors. 1920 points need 3840 pixels of the maximum even at
// scale 1, where they are shown as 1920; 1921 would need 3842 and is refused at scale 1 too. A
// scale of 0 counts as 1, and sides of zero or less are refused.
INSTANTIATE_TEST_SUITE_P(
    OwnVirtualDisplay,
    Mode,
    testing::Values(ModeCase{"LargestAtTwo", 2, {1920, 1200, 60}, PixelSize{3840, 2400}},
                    ModeCase{"LargestAtOne", 1, {1920, 1200, 60}, PixelSize{1920, 1200}},
                    ModeCase{"ScaleBelowOneIsOne", 0, {640, 400, 60}, PixelSize{640, 400}},
                    ModeCase{"SmallestAtTwo", 2, {1, 1, 60}, PixelSize{2, 2}},
                    ModeCase{"APointTooWide", 1, {1921, 1200, 60}, std::nullopt},
                    ModeCase{"AHalfPointOfRoomIsNone", 2, {1920, 1201, 60}, std::nullopt},
                    ModeCase{"NoWidth", 2, {0, 400, 60}, std::nullopt},
                    ModeCase{"NegativeHeight", 2, {640, -400, 60}, std::nullopt}),
    CaseName());

TEST(OwnVirtualDisplay, ReleasingItRemovesTheDisplayUnlessTheBackendWentFirst)
{
    auto registry = std::make_shared<Registry>();
    {
        OwnVirtualDisplay<Registry> display(registry, 7);
    }
    EXPECT_EQ(registry->removed, std::vector<DisplayId>{7});

    auto display = std::make_unique<OwnVirtualDisplay<Registry>>(registry, 7);
    // Drops the last shared owner. The handle does not keep the backend alive, so from here on it
    // has nothing to work on.
    registry.reset();
    // This mode would fit the maxima, so the refusal comes from the missing backend alone.
    EXPECT_FALSE(display->apply({640, 400, 60}));
    display.reset(); // nothing to remove from
}

// The commit function is static and gets no object of its own, so its record and its answer are
// static too. They outlast a single test, which is why the fixture resets them.
struct Committed
{
    static inline std::vector<std::vector<LayoutChange>> calls{};
    static inline bool answer = true;

    static bool commit(Registry &, const std::vector<LayoutChange> &changes)
    {
        calls.push_back(changes);
        return answer;
    }
};

class Configuration : public testing::Test
{
protected:
    void SetUp() override
    {
        Committed::calls.clear();
        Committed::answer = true;
    }

    // Must be declared before the configuration, which is initialised from it.
    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
    CollectedConfiguration<Registry> configuration{registry, Committed::commit};
};

// Changes are checked for ownership when they are added but handed over only on completion. The
// refused change to display 3 leaves no trace, so two entries remain; the one from mirrorNone
// carries no origin. Completion ends the configuration for good.
TEST_F(Configuration, HandsOverOurChangesInOneGoInTheirOrder)
{
    EXPECT_FALSE(configuration.setOrigin(3, 0, 0)) << "another's display was taken";
    EXPECT_TRUE(configuration.mirrorNone(7));
    EXPECT_TRUE(configuration.setOrigin(7, -640, 12));
    EXPECT_TRUE(Committed::calls.empty()) << "a change was made before completion";

    EXPECT_TRUE(configuration.completeForSession());
    ASSERT_EQ(Committed::calls.size(), 1U);
    const std::vector<LayoutChange> &changes = Committed::calls[0];
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].display, 7U);
    EXPECT_FALSE(changes[0].origin);
    EXPECT_EQ(changes[1].origin, (PointF{-640, 12}));

    EXPECT_FALSE(configuration.setOrigin(7, 0, 0)) << "a finished configuration took a change";
    EXPECT_FALSE(configuration.completeForSession()) << "completed twice";
    EXPECT_EQ(Committed::calls.size(), 1U);
}

TEST_F(Configuration, ARefusalOrACancelOrAGoneBackendMakesNothing)
{
    // Here the commit is reached and says no, and completion passes that answer on. It is the one
    // call counted at the end.
    Committed::answer = false;
    configuration.mirrorNone(7);
    EXPECT_FALSE(configuration.completeForSession());

    CollectedConfiguration<Registry> cancelled(registry, Committed::commit);
    cancelled.mirrorNone(7);
    cancelled.cancel();
    EXPECT_FALSE(cancelled.completeForSession());
    EXPECT_FALSE(cancelled.mirrorNone(7));

    // Set back to true so that the last false can come only from the missing registry, not from
    // the commit's answer.
    Committed::answer = true;
    CollectedConfiguration<Registry> orphaned(registry, Committed::commit);
    orphaned.mirrorNone(7);
    registry.reset();
    EXPECT_FALSE(orphaned.completeForSession());
    EXPECT_EQ(Committed::calls.size(), 1U) << "only the refused one reached the backend";
}

} // namespace
