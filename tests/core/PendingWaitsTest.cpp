/*
 * Registers callbacks for outstanding waits and checks that completed ones are forgotten, while
 * abandoned ones are called later from the event loop.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "core/PendingWaits.h"

namespace {

TEST(PendingWaits, CompletedWaitsLeaveAndOnlyOutstandingOnesAreAbandoned)
{
    PendingWaits waits;
    int abandoned = 0;
    for (int i = 0; i < 1000; ++i) {
        waits.complete(waits.add([&] { ++abandoned; }));
    }
    EXPECT_EQ(waits.size(), 0u) << "a long-lived owner keeps nothing of its finished waits";

    const PendingWaits::Key first = waits.add([&] { ++abandoned; });
    waits.add([&] { ++abandoned; });
    waits.complete(first);
    // Completing a key twice does nothing; the second wait must stay registered.
    waits.complete(first);
    EXPECT_EQ(waits.size(), 1u);

    waits.abandonAll();
    EXPECT_EQ(waits.size(), 0u);
    EXPECT_EQ(abandoned, 0) << "never inside the closing call";
    QCoreApplication::processEvents();
    EXPECT_EQ(abandoned, 1);
}

} // namespace
