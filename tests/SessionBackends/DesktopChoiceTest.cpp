/*
 * Checks which desktop chooseDesktop picks from what was found of the session, and how
 * describeChoice puts such findings into one line of text. The choices form a table of findings
 * and expected kinds, run row by row through a single parameterised test. The Wayland rows start
 * from one complete set, and with() changes a single field of it, so each row shows what that
 * field alone decides.
 */
#include <gtest/gtest.h>

#include "SessionBackends/DesktopChoice.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct ChoiceCase
{
    std::string name;
    // A field that a row leaves out counts as not found; the log test below expects it as unset or
    // absent.
    DesktopFindings found;
    DesktopKind chosen;
};

class DesktopChoice : public testing::TestWithParam<ChoiceCase>
{};

TEST_P(DesktopChoice, FollowsTheSessionAndTheBus)
{
    EXPECT_EQ(chooseDesktop(GetParam().found), GetParam().chosen);
}

// Names an X server too, so the rows that lose a bus service and expect none also show that
// DISPLAY=:0 is no fallback in a Wayland session.
const DesktopFindings gnomeWayland{.waylandDisplay = "wayland-0",
                                   .sessionType = "wayland",
                                   .x11Display = ":0",
                                   .screenCastOnBus = true,
                                   .remoteDesktopOnBus = true};

// Edits its own copy, so the shared constant stays intact and rows cannot affect one another.
DesktopFindings with(DesktopFindings found, auto change)
{
    change(found);
    return found;
}

// Either sign of Wayland is enough: without the session type or without the display name the
// answer is still mutter. Without both signs the bus services do not count, so GnomeOnXorg gives
// x11.
INSTANTIATE_TEST_SUITE_P(
    Desktops,
    DesktopChoice,
    testing::Values(ChoiceCase{"GnomeWayland", gnomeWayland, DesktopKind::mutter},
                    ChoiceCase{"WaylandDisplayWithoutSessionType",
                               with(gnomeWayland, [](auto &f) { f.sessionType.clear(); }),
                               DesktopKind::mutter},
                    ChoiceCase{"WaylandSessionTypeWithoutDisplayName",
                               with(gnomeWayland, [](auto &f) { f.waylandDisplay.clear(); }),
                               DesktopKind::mutter},
                    // Another compositor's Xwayland would take monitors that nobody sees.
                    ChoiceCase{"WaylandWithoutScreenCast",
                               with(gnomeWayland, [](auto &f) { f.screenCastOnBus = false; }),
                               DesktopKind::none},
                    ChoiceCase{"WaylandWithoutRemoteDesktop",
                               with(gnomeWayland, [](auto &f) { f.remoteDesktopOnBus = false; }),
                               DesktopKind::none},
                    ChoiceCase{"X11Session",
                               DesktopFindings{.sessionType = "x11", .x11Display = ":0"},
                               DesktopKind::x11},
                    // GNOME on Xorg offers screen casts too, but no virtual monitors.
                    ChoiceCase{"GnomeOnXorg",
                               DesktopFindings{.sessionType = "x11",
                                               .x11Display = ":1",
                                               .screenCastOnBus = true,
                                               .remoteDesktopOnBus = true},
                               DesktopKind::x11},
                    ChoiceCase{"XServerWithoutSessionType",
                               DesktopFindings{.x11Display = ":99"},
                               DesktopKind::x11},
                    ChoiceCase{"Console", DesktopFindings{.sessionType = "tty"}, DesktopKind::none},
                    ChoiceCase{"Nothing", DesktopFindings{}, DesktopKind::none}),
    CaseName());

TEST(DesktopChoiceLog, NamesWhatWasLookedForAndFound)
{
    const DesktopFindings found = with(gnomeWayland, [](auto &f) {
        f.screenCastOnBus = false;
        // Far over the length the line shows: 64 of the 500 letters remain, then an ellipsis.
        f.waylandDisplay = std::string(500, 'w');
    });
    const std::string line = describeChoice(DesktopKind::none, found);
    EXPECT_TRUE(line.starts_with("no virtual display support: looked for a Wayland session with "
                                 "org.gnome.Mutter.ScreenCast and org.gnome.Mutter.RemoteDesktop "
                                 "on the session bus, or else an X server; found "))
        << line;
    EXPECT_NE(line.find("XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY=" + std::string(64, 'w')
                        + "\u2026, DISPLAY=:0, ScreenCast absent, RemoteDesktop present"),
              std::string::npos)
        << line;
    const std::string nothing = describeChoice(DesktopKind::none, {});
    // Compares everything from "found " to the end, so extra text after the findings fails too.
    EXPECT_EQ(nothing.substr(nothing.find("found ")),
              "found XDG_SESSION_TYPE unset, WAYLAND_DISPLAY unset, DISPLAY unset, ScreenCast "
              "absent, RemoteDesktop absent");
}

} // namespace
