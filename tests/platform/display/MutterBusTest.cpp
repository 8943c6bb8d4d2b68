/*
 * Calls a D-Bus service that refuses everything and checks the error text that MutterBus hands
 * back. RefusingService takes the compositor's name on the session bus from its own thread, and
 * its constructor returns once the name is held, so a call made after it finds its receiver. The
 * refusal then travels over the real bus to MutterBus::call, whose reply is compared with the
 * expected line. The name must be free on that bus.
 */
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gio/gio.h>

#include <gtest/gtest.h>

#include "core/OutsideBounds.h"
#include "platform/display/MutterBus.h"
#include "platform/glib/GLibHandles.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

constexpr const char *serviceName = "org.gnome.Mutter.DisplayConfig";
constexpr const char *objectPath = "/org/gnome/Mutter/DisplayConfig";

// Whoever holds the compositor's name on the session bus: here a program that answers every call
// with an error of its own wording, on a thread and connection of its own.
class RefusingService
{
public:
    explicit RefusingService(std::string message)
        : m_message(std::move(message))
    {
        m_thread = std::thread([this] { run(); });
        // The predicate covers both orders: if the name came before this wait, m_owned is already
        // true and no wake-up is needed. The wait has no time limit, so the service must be able
        // to get its name.
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_owned; });
    }

    ~RefusingService()
    {
        // Queues the quit on the service's own context, where its loop runs it once. The loop is
        // surely running by then, since m_owned is set from a callback that the loop dispatches.
        g_main_context_invoke(
            m_context.get(),
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop *>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            m_loop.get());
        // The thread uses the context, the loop and the message, so it must end before the members
        // are destroyed.
        m_thread.join();
    }

private:
    void run()
    {
        // GDBus delivers method calls and name callbacks to the context that is the thread's
        // default at registration, so this has to come before both registrations below.
        g_main_context_push_thread_default(m_context.get());
        const glib::GCharPtr address(
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        // A private connection, not the one that g_bus_get_sync shares within a process, keeps the
        // service a separate peer on the bus. The second flag makes it say hello to the bus,
        // without which it could not own a name.
        const glib::GObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
            address.get(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr,
            nullptr,
            nullptr));
        GDBusNodeInfo *node =
            g_dbus_node_info_new_for_xml("<node><interface name='org.gnome.Mutter.DisplayConfig'>"
                                         "<method name='GetCurrentState'/></interface></node>",
                                         nullptr);
        const GDBusInterfaceVTable table{&RefusingService::answer, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so whoever sees the name also
        // finds the object behind it.
        const guint object = g_dbus_connection_register_object(connection.get(),
                                                               objectPath,
                                                               node->interfaces[0],
                                                               &table,
                                                               this,
                                                               nullptr,
                                                               nullptr);
        const guint owner = g_bus_own_name_on_connection(connection.get(),
                                                         serviceName,
                                                         G_BUS_NAME_OWNER_FLAGS_NONE,
                                                         &RefusingService::owned,
                                                         nullptr,
                                                         this,
                                                         nullptr);
        g_main_loop_run(m_loop.get());
        // Taken down in reverse: the name goes first so that no new caller is led here, then the
        // object, then the connection that carried both.
        g_bus_unown_name(owner);
        g_dbus_connection_unregister_object(connection.get(), object);
        g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(m_context.get());
    }

    static void owned(GDBusConnection *, const gchar *, gpointer self)
    {
        auto *service = static_cast<RefusingService *>(self);
        {
            // The lock ends before the notification, so the woken constructor need not wait for
            // it.
            const std::lock_guard lock(service->m_mutex);
            service->m_owned = true;
        }
        service->m_ready.notify_all();
    }

    static void answer(GDBusConnection *,
                       const gchar *,
                       const gchar *,
                       const gchar *,
                       const gchar *,
                       GVariant *,
                       GDBusMethodInvocation *invocation,
                       gpointer self)
    {
        // This call takes over the invocation, so nothing here releases it.
        g_dbus_method_invocation_return_dbus_error(
            invocation,
            "org.freedesktop.DBus.Error.Failed",
            static_cast<RefusingService *>(self)->m_message.c_str());
    }

    // Set before the thread starts and not changed after, so the service thread reads it without
    // the mutex.
    std::string m_message;
    glib::GMainContextPtr m_context{g_main_context_new()};
    // Made from m_context, which must therefore be declared above it.
    glib::GMainLoopPtr m_loop{g_main_loop_new(m_context.get(), FALSE)};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_owned = false;
    std::thread m_thread;
};

struct RefusalCase
{
    std::string name;
    std::string message;
    std::string error;
};

class MutterBusRefusal : public testing::TestWithParam<RefusalCase>
{};

// A refusal's wording reaches logs and the failures shown to the owner: it comes as one line of
// bounded length, whatever the other end sent.
TEST_P(MutterBusRefusal, ReportsTheWordingAsOneBoundedLine)
{
    const RefusingService service(GetParam().message);
    const auto bus = MutterBus::open(
        "",
        [](const MutterBus::Signal &) {},
        [] {});
    ASSERT_TRUE(bus);

    const MutterBus::Reply reply =
        bus->call(serviceName, objectPath, serviceName, "GetCurrentState", nullptr);

    EXPECT_FALSE(reply);
    EXPECT_EQ(reply.error, GetParam().error);
    EXPECT_LE(reply.error.size(), outsideBounds::logTextMaxBytes);
}

// GDBus puts the remote error's name before its message on the caller's side, and this prefix
// counts towards the bound.
const std::string remoteFailure = "GDBus.Error:org.freedesktop.DBus.Error.Failed: ";

// In the long case the line breaks become spaces and the text is cut to exactly logTextMaxBytes:
// 47 bytes of prefix, 13 of "first second ", then x's, and 3 for the ellipsis, which is one
// character but three bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    MutterBus,
    MutterBusRefusal,
    testing::Values(RefusalCase{"Short", "no layout now", remoteFailure + "no layout now"},
                    RefusalCase{"LongAndOverSeveralLines",
                                "first\nsecond\n" + std::string(64 * 1024, 'x'),
                                remoteFailure + "first second "
                                    + std::string(outsideBounds::logTextMaxBytes
                                                      - remoteFailure.size() - 13 - 3,
                                                  'x')
                                    + "\u2026"}),
    CaseName());

} // namespace
