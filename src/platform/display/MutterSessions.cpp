/*
 * Sets up a virtual monitor through a chain of blocking bus calls, then sends its pointer events.
 * Each reply in createInto supplies the path or id that a later call needs, so the order is fixed.
 * The last result, the stream's node, is not in a reply: it is recorded in MutterEvents from a
 * signal while the creating thread waits. So create() must not run on the thread that records
 * signals, or the wait could only time out. Everything after the setup goes to the remote-desktop
 * session through call().
 */
#include "MutterSessions.h"

#include <chrono>
#include <initializer_list>
#include <utility>

#include <gio/gio.h>

#include "MutterEvents.h"
#include "MutterNames.h"

using namespace std::chrono_literals;
using namespace mutterNames;

namespace {

// The stream's node comes within some 50 ms of the start; this bound only keeps a stuck
// compositor from hanging us.
constexpr auto streamWait = 5s;

// cursor-mode 1: the pointer drawn into the pictures.
constexpr std::uint32_t cursorEmbedded = 1;

// evdev's code of the left button.
constexpr std::int32_t leftButton = 0x110;

constexpr std::uint32_t verticalAxis = 0;
constexpr std::uint32_t horizontalAxis = 1;

// Gives a floating a{sv}. The builder takes over floating values, so callers can pass fresh
// g_variant_new results without releasing them.
GVariant *dictionary(std::initializer_list<std::pair<const char *, GVariant *>> entries)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto &[key, value] : entries) {
        g_variant_builder_add(&builder, "{sv}", key, value);
    }
    return g_variant_builder_end(&builder);
}

// A failed reply and one of another type both give an empty text, which is never a valid object
// path, so callers test for that alone. The borrowed pointer is copied on return, while the reply
// still lives.
std::string objectPath(const MutterBus::Reply &reply)
{
    const char *path = nullptr;
    if (reply && g_variant_is_of_type(reply.value.get(), G_VARIANT_TYPE("(o)"))) {
        g_variant_get(reply.value.get(), "(&o)", &path);
    }
    return path ? path : "";
}

// Each step, the start last; the stream's PipeWire node follows as a signal.
Refusable<> createInto(MutterSessions &sessions, MutterBus &bus, MutterEvents &events)
{
    const MutterBus::Reply remote = bus.call(remoteDesktopService,
                                             remoteDesktopPath,
                                             remoteDesktopService,
                                             "CreateSession",
                                             nullptr);
    // Stored before any later step can fail: create() tells from it whether there is a session to
    // stop.
    sessions.remoteSession = objectPath(remote);
    if (sessions.remoteSession.empty()) {
        return Refusal("CreateSession: " + remote.error);
    }
    const MutterBus::Reply id = bus.call(remoteDesktopService,
                                         sessions.remoteSession,
                                         "org.freedesktop.DBus.Properties",
                                         "Get",
                                         g_variant_new("(ss)", remoteDesktopSession, "SessionId"));
    GVariant *boxed = nullptr;
    if (!id || !g_variant_is_of_type(id.value.get(), G_VARIANT_TYPE("(v)"))) {
        return Refusal("SessionId: " + id.error);
    }
    // Unboxing yields a new reference, which `sessionId` takes over and releases.
    g_variant_get(id.value.get(), "(v)", &boxed);
    const glib::GVariantPtr sessionId(boxed);
    if (!g_variant_is_of_type(sessionId.get(), G_VARIANT_TYPE_STRING)) {
        return Refusal("SessionId is not a text");
    }
    // The id ties the screen cast to the remote-desktop session. Stopping that one ends both, so
    // the cast session's path is needed only for the next call and is not kept.
    const MutterBus::Reply cast = bus.call(
        screenCastService,
        screenCastPath,
        screenCastService,
        "CreateSession",
        g_variant_new(
            "(@a{sv})",
            dictionary({{"remote-desktop-session-id",
                         g_variant_new_string(g_variant_get_string(sessionId.get(), nullptr))}})));
    const std::string castSession = objectPath(cast);
    if (castSession.empty()) {
        return Refusal("ScreenCast CreateSession: " + cast.error);
    }
    const MutterBus::Reply stream =
        bus.call(screenCastService,
                 castSession,
                 screenCastSession,
                 "RecordVirtual",
                 g_variant_new("(@a{sv})",
                               dictionary({{"cursor-mode", g_variant_new_uint32(cursorEmbedded)},
                                           {"is-platform", g_variant_new_boolean(TRUE)}})));
    sessions.stream = objectPath(stream);
    if (sessions.stream.empty()) {
        return Refusal("RecordVirtual: " + stream.error);
    }
    // The stream's path must be known by now, because the node is filed under it.
    const MutterBus::Reply started = sessions.call(bus, "Start", nullptr);
    if (!started) {
        return Refusal("Start: " + started.error);
    }
    // The signal may have arrived before this lock. The map keeps it, so the condition then holds
    // at once and nothing is missed. A closed session or bus ends the wait early instead of using
    // up the five seconds.
    std::unique_lock lock(events.mutex);
    const bool added = events.changed.wait_for(lock, streamWait, [&] {
        return events.streamNodes.contains(sessions.stream)
            || events.isClosed(sessions.remoteSession);
    });
    // The wait also ends well when the session closed, so the node itself has to be looked for
    // again.
    if (!added || !events.streamNodes.contains(sessions.stream)) {
        return Refusal("the stream's PipeWire node did not come");
    }
    sessions.node = events.streamNodes.at(sessions.stream);
    return {};
}

} // namespace

// An empty `remoteSession` after a refusal means that the first step failed and there is nothing
// to stop.
Refusable<MutterSessions> MutterSessions::create(MutterBus &bus, MutterEvents &events)
{
    MutterSessions sessions;
    if (const Refusable<> created = createInto(sessions, bus, events); !created) {
        if (!sessions.remoteSession.empty()) {
            sessions.stop(bus);
        }
        return Refusal(created.reason());
    }
    return sessions;
}

MutterBus::Reply
MutterSessions::call(MutterBus &bus, const char *method, GVariant *parameters) const
{
    return bus.call(remoteDesktopService, remoteSession, remoteDesktopSession, method, parameters);
}

void MutterSessions::stop(MutterBus &bus) const
{
    call(bus, "Stop", nullptr);
}

// The stream's path goes along to say which monitor's pixels x and y are counted in.
bool MutterSessions::pointerMotion(MutterBus &bus, double x, double y) const
{
    return bool(
        call(bus, "NotifyPointerMotionAbsolute", g_variant_new("(sdd)", stream.c_str(), x, y)));
}

bool MutterSessions::pointerButton(MutterBus &bus, bool pressed) const
{
    return bool(
        call(bus, "NotifyPointerButton", g_variant_new("(ib)", leftButton, gboolean(pressed))));
}

// An axis without steps sends nothing: 3 and 0 send one vertical event, 0 and 0 send none and give
// true.
bool MutterSessions::pointerAxis(MutterBus &bus, int verticalSteps, int horizontalSteps) const
{
    bool sent = true;
    for (const auto &[axis, steps] :
         {std::pair{verticalAxis, verticalSteps}, std::pair{horizontalAxis, horizontalSteps}}) {
        if (steps != 0) {
            // The call stands before `sent`, so a failed vertical event does not hold back the
            // horizontal one, yet still makes the result false.
            sent = call(bus,
                        "NotifyPointerAxisDiscrete",
                        g_variant_new("(ui)", axis, std::int32_t(steps)))
                && sent;
        }
    }
    return sent;
}
