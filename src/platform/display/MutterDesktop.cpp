#include "MutterDesktop.h"

#include <algorithm>

#include <gio/gio.h>

#include "DisplayLog.h"
#include "PipeWireConsumer.h"
#include "ToolkitOutputs.h"
#include "core/LogText.h"
#include "core/MainThread.h"

using namespace std::chrono_literals;

namespace {

constexpr const char *remoteDesktopService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char *remoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char *screenCastService = "org.gnome.Mutter.ScreenCast";
constexpr const char *screenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char *screenCastStream = "org.gnome.Mutter.ScreenCast.Stream";
constexpr const char *displayConfigService = "org.gnome.Mutter.DisplayConfig";
constexpr const char *displayConfigPath = "/org/gnome/Mutter/DisplayConfig";

// The stream's node comes within some 50 ms of the start, the monitor within some 300 ms of
// the consumer's start; these bounds only keep a stuck compositor from hanging us.
constexpr auto streamWait = 5s;
constexpr auto monitorWait = 5s;

// evdev's code of the left button.
constexpr std::int32_t leftButton = 0x110;

constexpr std::uint32_t verticalAxis = 0;
constexpr std::uint32_t horizontalAxis = 1;

// cursor-mode 1: the pointer drawn into the pictures.
constexpr std::uint32_t cursorEmbedded = 1;

GVariant *dictionary(std::initializer_list<std::pair<const char *, GVariant *>> entries)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto &[key, value] : entries) {
        g_variant_builder_add(&builder, "{sv}", key, value);
    }
    return g_variant_builder_end(&builder);
}

std::string objectPath(const MutterBus::Reply &reply)
{
    const char *path = nullptr;
    if (reply && g_variant_is_of_type(reply.value.get(), G_VARIANT_TYPE("(o)"))) {
        g_variant_get(reply.value.get(), "(&o)", &path);
    }
    return path ? path : "";
}

} // namespace

// A capture's hold on one display's pictures; lets go when dropped, on any thread.
class MutterDesktop::Claim final : public Pictures
{
public:
    Claim(std::shared_ptr<PipeWireConsumer> consumer,
          std::shared_ptr<Events> events,
          std::string session)
        : m_consumer(std::move(consumer))
        , m_events(std::move(events))
        , m_session(std::move(session))
    {}

    PipeWireConsumer &consumer() override { return *m_consumer; }

    bool waitUntilGone(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_events->mutex);
        return m_events->changed.wait_for(lock, timeout, [&] {
            return m_events->isClosed(m_session);
        });
    }

private:
    std::shared_ptr<PipeWireConsumer> m_consumer;
    std::shared_ptr<Events> m_events;
    std::string m_session;
};

std::shared_ptr<MutterDesktop> MutterDesktop::open(Settings settings)
{
    std::shared_ptr<MutterDesktop> desktop(new MutterDesktop(std::move(settings)));
    const std::weak_ptr<MutterDesktop> weak = desktop;
    Events *events = desktop->m_events.get();
    const auto report = [weak] {
        postToMain(weak, [](MutterDesktop &strong) { strong.noticeRemovals(); });
    };
    // On the bus thread.
    const auto onSignal = [events, report](const MutterBus::Signal &signal) {
        bool removal = false;
        {
            const std::lock_guard lock(events->mutex);
            if (signal.member == "PipeWireStreamAdded" && signal.interface == screenCastStream
                && g_variant_is_of_type(signal.parameters.get(), G_VARIANT_TYPE("(u)"))) {
                std::uint32_t node = 0;
                g_variant_get(signal.parameters.get(), "(u)", &node);
                events->streamNodes[signal.path] = node;
            } else if (signal.member == "Closed"
                       && (signal.interface == remoteDesktopSession
                           || signal.interface == screenCastSession)) {
                events->closedSessions.insert(signal.path);
                removal = true;
            } else if (signal.member == "MonitorsChanged") {
                ++events->layoutChanges;
            } else {
                return;
            }
        }
        events->changed.notify_all();
        if (removal) {
            report();
        }
    };
    const auto onClosed = [events, report] {
        {
            const std::lock_guard lock(events->mutex);
            events->busClosed = true;
        }
        events->changed.notify_all();
        qCInfo(lcDisplay, "the connection to the session bus closed");
        report();
    };
    desktop->m_bus = MutterBus::open(desktop->m_settings.busAddress, onSignal, onClosed);
    if (!desktop->m_bus || !desktop->m_bus->hasOwner(screenCastService)
        || !desktop->m_bus->hasOwner(remoteDesktopService)) {
        qCInfo(lcDisplay,
               "GNOME's compositor is not on the session bus: no %s and %s there",
               screenCastService,
               remoteDesktopService);
        return nullptr;
    }
    return desktop;
}

MutterDesktop::MutterDesktop(Settings settings)
    : m_settings(std::move(settings))
{}

MutterDesktop::~MutterDesktop()
{
    letToolkitTakeInOutputs();
    for (auto &[id, own] : m_own) {
        if (!own.gone) {
            callSession(own, "Stop", nullptr);
        }
    }
    m_own.clear();
    m_bus.reset();
}

std::optional<MutterLayout> MutterDesktop::layout()
{
    const MutterBus::Reply reply = m_bus->call(displayConfigService,
                                               displayConfigPath,
                                               displayConfigService,
                                               "GetCurrentState",
                                               nullptr);
    if (!reply) {
        qCInfo(lcDisplay, "no display layout: %s", reply.error.c_str());
        return std::nullopt;
    }
    return MutterLayout::read(reply.value.get());
}

DisplayId MutterDesktop::idOf(const std::string &connector)
{
    for (const auto &[id, own] : m_own) {
        if (own.connector == connector && !own.gone) {
            return id;
        }
    }
    const auto [found, added] = m_ids.try_emplace(connector, m_lastId + 1);
    if (added) {
        ++m_lastId;
    }
    return found->second;
}

std::optional<std::string> MutterDesktop::connectorOf(DisplayId display)
{
    if (const auto own = m_own.find(display); own != m_own.end()) {
        if (own->second.gone || own->second.connector.empty()) {
            return std::nullopt;
        }
        return own->second.connector;
    }
    for (const auto &[connector, id] : m_ids) {
        if (id == display) {
            return connector;
        }
    }
    return std::nullopt;
}

const VirtualDisplayDescriptor *MutterDesktop::descriptor(DisplayId display) const
{
    const auto found = m_own.find(display);
    return found == m_own.end() ? nullptr : &found->second.descriptor;
}

bool MutterDesktop::isOwnConnector(const std::string &connector) const
{
    return std::any_of(m_own.begin(), m_own.end(), [&](const auto &entry) {
        return !entry.second.gone && entry.second.connector == connector;
    });
}

std::optional<DisplayId> MutterDesktop::add(const VirtualDisplayDescriptor &descriptor,
                                            DisplayServer::TerminationHandler onTerminated)
{
    Own own{.descriptor = descriptor, .onTerminated = std::move(onTerminated)};
    if (const auto failure = createSessions(own)) {
        qCWarning(lcDisplay, "the compositor refused a virtual monitor: %s", failure->c_str());
        if (!own.remoteSession.empty()) {
            callSession(own, "Stop", nullptr);
        }
        return std::nullopt;
    }
    const DisplayId id = ++m_lastId;
    m_own.emplace(id, std::move(own));
    return id;
}

// A remote-desktop session, a screen-cast session tied to it, a virtual stream in that, and the
// start; the stream's PipeWire node follows as a signal.
std::optional<std::string> MutterDesktop::createSessions(Own &own)
{
    const MutterBus::Reply remote = m_bus->call(remoteDesktopService,
                                                "/org/gnome/Mutter/RemoteDesktop",
                                                remoteDesktopService,
                                                "CreateSession",
                                                nullptr);
    own.remoteSession = objectPath(remote);
    if (own.remoteSession.empty()) {
        return "CreateSession: " + remote.error;
    }
    const MutterBus::Reply id =
        m_bus->call(remoteDesktopService,
                    own.remoteSession,
                    "org.freedesktop.DBus.Properties",
                    "Get",
                    g_variant_new("(ss)", remoteDesktopSession, "SessionId"));
    GVariant *boxed = nullptr;
    if (!id || !g_variant_is_of_type(id.value.get(), G_VARIANT_TYPE("(v)"))) {
        return "SessionId: " + id.error;
    }
    g_variant_get(id.value.get(), "(v)", &boxed);
    const glib::GVariantPtr sessionId(boxed);
    if (!g_variant_is_of_type(sessionId.get(), G_VARIANT_TYPE_STRING)) {
        return std::string("SessionId is not a text");
    }
    const MutterBus::Reply cast = m_bus->call(
        screenCastService,
        "/org/gnome/Mutter/ScreenCast",
        screenCastService,
        "CreateSession",
        g_variant_new(
            "(@a{sv})",
            dictionary({{"remote-desktop-session-id",
                         g_variant_new_string(g_variant_get_string(sessionId.get(), nullptr))}})));
    const std::string castSession = objectPath(cast);
    if (castSession.empty()) {
        return "ScreenCast CreateSession: " + cast.error;
    }
    const MutterBus::Reply stream =
        m_bus->call(screenCastService,
                    castSession,
                    screenCastSession,
                    "RecordVirtual",
                    g_variant_new("(@a{sv})",
                                  dictionary({{"cursor-mode", g_variant_new_uint32(cursorEmbedded)},
                                              {"is-platform", g_variant_new_boolean(TRUE)}})));
    own.stream = objectPath(stream);
    if (own.stream.empty()) {
        return "RecordVirtual: " + stream.error;
    }
    const MutterBus::Reply started = callSession(own, "Start", nullptr);
    if (!started) {
        return "Start: " + started.error;
    }
    std::unique_lock lock(m_events->mutex);
    const bool added = m_events->changed.wait_for(lock, streamWait, [&] {
        return m_events->streamNodes.contains(own.stream) || m_events->isClosed(own.remoteSession);
    });
    if (!added || !m_events->streamNodes.contains(own.stream)) {
        return std::string("the stream's PipeWire node did not come");
    }
    own.node = m_events->streamNodes.at(own.stream);
    return std::nullopt;
}

bool MutterDesktop::resize(DisplayId display, PixelSize size)
{
    noticeRemovals();
    Own *own = live(display);
    if (!own || size.width <= 0 || size.height <= 0) {
        return false;
    }
    if (!own->claim.expired()) {
        qCInfo(lcDisplay, "no resize while a capture takes the display's pictures");
        return false;
    }
    if (own->consumer && own->consumer->size() == size && !own->connector.empty()) {
        return true;
    }
    if (own->connector.empty()) {
        // Whatever shows now is someone else's: ours is the monitor that comes.
        const auto before = layout();
        for (const MutterMonitor &monitor :
             before ? before->monitors : std::vector<MutterMonitor>{}) {
            if (!isOwnConnector(monitor.connector)) {
                idOf(monitor.connector);
            }
        }
    }
    // A consumer keeps the size it negotiated: the new size needs a new one, and the old one
    // goes first, taking the monitor with it.
    letToolkitTakeInOutputs();
    own->consumer.reset();
    std::string failure;
    own->consumer = PipeWireConsumer::start(own->node, size, failure);
    if (!own->consumer) {
        qCWarning(lcDisplay, "no consumer for the virtual monitor: %s", failure.c_str());
        return false;
    }
    const auto connector = waitForMonitor(*own, size);
    letToolkitTakeInOutputs();
    if (!connector) {
        qCWarning(lcDisplay, "the virtual monitor did not show at %dx%d", size.width, size.height);
        return false;
    }
    own->connector = *connector;
    m_ids.erase(*connector);
    return true;
}

std::optional<std::string> MutterDesktop::waitForMonitor(const Own &own, PixelSize size)
{
    const auto deadline = std::chrono::steady_clock::now() + monitorWait;
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_events->mutex);
            seen = m_events->layoutChanges;
        }
        if (const auto current = layout()) {
            for (const MutterMonitor &monitor : current->monitors) {
                const bool candidate = own.connector.empty()
                    ? !isOwnConnector(monitor.connector) && !m_ids.contains(monitor.connector)
                    : monitor.connector == own.connector;
                if (candidate && monitor.pixelsWide == size.width
                    && monitor.pixelsHigh == size.height
                    && current->logicalMonitorOf(monitor.connector)) {
                    return monitor.connector;
                }
            }
        }
        std::unique_lock lock(m_events->mutex);
        if (!m_events->changed.wait_until(lock,
                                          deadline,
                                          [&] {
                                              return m_events->layoutChanges != seen
                                                  || m_events->isClosed(own.remoteSession);
                                          })
            || m_events->isClosed(own.remoteSession)) {
            return std::nullopt;
        }
    }
}

void MutterDesktop::remove(DisplayId display)
{
    const auto found = m_own.find(display);
    if (found == m_own.end()) {
        return;
    }
    Own &own = found->second;
    letToolkitTakeInOutputs();
    own.consumer.reset();
    if (!own.gone) {
        callSession(own, "Stop", nullptr);
    }
    m_own.erase(found);
}

bool MutterDesktop::arrange(const MutterLayout &layout,
                            const std::vector<MutterLogicalMonitor> &arrangement)
{
    const MutterBus::Reply reply = m_bus->call(displayConfigService,
                                               displayConfigPath,
                                               displayConfigService,
                                               "ApplyMonitorsConfig",
                                               temporaryConfiguration(layout, arrangement));
    if (!reply) {
        qCInfo(lcDisplay, "the compositor refused the layout: %s", reply.error.c_str());
    }
    return bool(reply);
}

std::shared_ptr<MutterDesktop::Pictures> MutterDesktop::claimPictures(DisplayId display,
                                                                      std::string &failure)
{
    noticeRemovals();
    Own *own = live(display);
    if (!own || !own->consumer) {
        failure = "the display to capture is not shown";
        return nullptr;
    }
    if (!own->claim.expired()) {
        failure = "another capture takes the display's pictures";
        return nullptr;
    }
    auto claim = std::make_shared<Claim>(own->consumer, m_events, own->remoteSession);
    own->claim = claim;
    return claim;
}

std::optional<MutterDesktop::PointerPlace> MutterDesktop::pointer()
{
    if (m_pointer && !live(m_pointer->display)) {
        m_pointer.reset();
    }
    return m_pointer;
}

bool MutterDesktop::pointerMotion(DisplayId display, double x, double y)
{
    const Own *own = live(display);
    const bool moved = own
        && callSession(*own,
                       "NotifyPointerMotionAbsolute",
                       g_variant_new("(sdd)", own->stream.c_str(), x, y));
    if (moved) {
        m_pointer = PointerPlace{display, x, y};
    }
    return moved;
}

bool MutterDesktop::pointerButton(DisplayId display, bool pressed)
{
    const Own *own = live(display);
    return own
        && callSession(*own,
                       "NotifyPointerButton",
                       g_variant_new("(ib)", leftButton, gboolean(pressed)));
}

bool MutterDesktop::pointerAxis(DisplayId display, int verticalSteps, int horizontalSteps)
{
    const Own *own = live(display);
    if (!own) {
        return false;
    }
    bool sent = true;
    for (const auto &[axis, steps] :
         {std::pair{verticalAxis, verticalSteps}, std::pair{horizontalAxis, horizontalSteps}}) {
        if (steps != 0) {
            sent = callSession(*own,
                               "NotifyPointerAxisDiscrete",
                               g_variant_new("(ui)", axis, std::int32_t(steps)))
                && sent;
        }
    }
    return sent;
}

void MutterDesktop::noticeRemovals()
{
    std::vector<DisplayServer::TerminationHandler> handlers;
    {
        const std::lock_guard lock(m_events->mutex);
        for (auto &[id, own] : m_own) {
            if (!own.gone && m_events->isClosed(own.remoteSession)) {
                qCInfo(lcDisplay,
                       "the virtual monitor %s was removed",
                       oneLine(own.connector).c_str());
                own.gone = true;
                handlers.push_back(std::exchange(own.onTerminated, {}));
            }
        }
    }
    for (auto &[id, own] : m_own) {
        if (own.gone) {
            own.consumer.reset();
        }
    }
    for (const auto &handler : handlers) {
        if (handler) {
            handler();
        }
    }
}

MutterBus::Reply
MutterDesktop::callSession(const Own &own, const char *method, GVariant *parameters)
{
    return m_bus->call(remoteDesktopService,
                       own.remoteSession,
                       remoteDesktopSession,
                       method,
                       parameters);
}

MutterDesktop::Own *MutterDesktop::live(DisplayId display)
{
    const auto found = m_own.find(display);
    return found == m_own.end() || found->second.gone ? nullptr : &found->second;
}
