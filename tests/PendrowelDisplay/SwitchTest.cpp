/*
 * Clicks a switch inside a small window and checks what reaches the setter, what assistive tools
 * are told and how the knob ends up. A click only passes on the opposite value, while setOn
 * changes what the switch shows. The fixture's setter records each request and changes nothing, so
 * the tests can tell a request from a change.
 */
#include <chrono>
#include <vector>

#include <QAccessible>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "support/EventWait.h"
#include "support/WidgetPicture.h"

namespace {

using namespace std::chrono_literals;

// The centre of the 40 by 24 switch, whose last pixel is (39, 23).
const QPoint middle{20, 12};

// A switch bound to a value that the test owns, as a view's switch is bound to the model.
class BoundSwitch : public testing::Test
{
protected:
    BoundSwitch()
        : bound(new Switch(
            QStringLiteral("Touch from the car"),
            value,
            [this](bool on) { writes.push_back(on); },
            &window))
    {
        window.resize(60, 40);
    }

    bool value = false;
    std::vector<bool> writes;
    QWidget window;
    Switch *bound;
};

TEST_F(BoundSwitch, AClickHandsTheOppositeValueToTheSetterOnce)
{
    QTest::mouseClick(bound, Qt::LeftButton, {}, middle);

    EXPECT_EQ(writes, std::vector<bool>{true});
    EXPECT_FALSE(bound->isChecked()) << "the owner's answer decides";
}

TEST_F(BoundSwitch, AClickWhileOnAsksForOff)
{
    // Exactly one write is expected below, so setOn itself must not call the setter.
    bound->setOn(true);
    QTest::mouseClick(bound, Qt::LeftButton, {}, middle);

    EXPECT_EQ(writes, std::vector<bool>{false});
}

TEST_F(BoundSwitch, ADisabledOneIgnoresClicks)
{
    // Disabling the window disables the switch within it.
    window.setEnabled(false);
    QTest::mouseClick(bound, Qt::LeftButton, {}, middle);

    EXPECT_TRUE(writes.empty());
}

TEST_F(BoundSwitch, OnlyTheCapsuleTakesClicks)
{
    // Opposite corners of the widget's rectangle, outside the capsule's rounded ends.
    QTest::mouseClick(bound, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseClick(bound, Qt::LeftButton, {}, QPoint(39, 23));

    EXPECT_TRUE(writes.empty());
}

TEST_F(BoundSwitch, IsAToggleNamedByItsLabel)
{
    bound->setOn(true);
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(bound);
    ASSERT_NE(toggle, nullptr);

    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("Touch from the car"));
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_TRUE(toggle->state().checked);
}

TEST_F(BoundSwitch, TheKnobTravelsWhenTheValueChangesOnScreen)
{
    window.show();
    auto *knob = bound->findChild<QVariantAnimation *>();
    ASSERT_NE(knob, nullptr);
    EventWait wait;
    // Connected before the change, so the end of the animation cannot be missed.
    QObject::connect(knob, &QAbstractAnimation::finished, [&wait] { wait.wake(); });

    bound->setOn(true);
    EXPECT_EQ(knob->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(wait.until([&] { return knob->state() == QAbstractAnimation::Stopped; }, 10s));

    const QImage shown = picture(*bound);
    // When on, the knob rests at the right, leaving the blue track visible at the left.
    EXPECT_EQ(colourAt(shown, {28, 12}).name(), Theme::white.name());
    EXPECT_EQ(colourAt(shown, {12, 12}).name(), Theme::blue.name());
}

} // namespace
