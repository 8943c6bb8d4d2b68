/*
 * Opens a connection to the session bus and runs its GLib main loop on a dedicated thread, while
 * callers on other threads make blocking method calls over the same connection. The opener starts
 * the thread and waits until it has either connected or failed, so a bus object exists only with a
 * live loop behind it. Signals and the connection's end travel from the loop to the two handlers
 * on that thread. Destruction asks the loop to quit, and the thread then closes the connection and
 * drains its context before it is joined.
 */
#include "MutterBus.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gio/gio.h>

#include <pthread.h>

#include "DisplayLog.h"
#include "core/LogText.h"

// Shared between the opener and the bus thread, which holds a raw pointer to it. It therefore
// lives on the heap at a fixed address, and is freed only after the thread was joined.
struct MutterBus::Thread
{
    std::string address;
    SignalHandler onSignal;
    ClosedHandler onClosed;
    glib::GMainContextPtr context{g_main_context_new()};
    glib::GMainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
    // Written by the bus thread before `ready` is set and read by others after they saw `ready`,
    // so the mutex orders the two and later reads need no lock.
    glib::GObjectPtr<GDBusConnection> connection{};

    std::mutex mutex;
    std::condition_variable readied;
    bool ready = false;
    std::jthread thread{};

    void run();

    static void signalled(GDBusConnection *,
                          const gchar *,
                          const gchar *path,
                          const gchar *interface,
                          const gchar *member,
                          GVariant *parameters,
                          gpointer self)
    {
        // GDBus lends the parameters for the length of the callback; the extra reference is what
        // the Signal then owns.
        static_cast<Thread *>(self)->onSignal(
            Signal{path, interface, member, glib::adoptVariant(g_variant_ref(parameters))});
    }

    static void closed(GDBusConnection *, gboolean, GError *, gpointer self)
    {
        static_cast<Thread *>(self)->onClosed();
    }
};

// The connection is made on the bus thread with its context the default there, so that its
// signals and its end are dispatched there.
void MutterBus::Thread::run()
{
    pthread_setname_np(pthread_self(), "dbus-mutter");
    g_main_context_push_thread_default(context.get());
    GError *error = nullptr;
    glib::GCharPtr sessionAddress{
        address.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                        : g_strdup(address.c_str())};
    if (sessionAddress) {
        // The message bus flag makes GDBus send the Hello that gives the connection its unique
        // name. Unlike the shared connection of g_bus_get_sync, this one belongs to nobody else,
        // so closing it disturbs no other user of the bus.
        connection.reset(g_dbus_connection_new_for_address_sync(
            sessionAddress.get(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr,
            nullptr,
            &error));
    }
    const glib::GErrorPtr failure(error);
    if (connection) {
        // With exit-on-close set, GIO would end the process when the bus goes; here the loss is
        // just reported through closed().
        g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
        // The null sender, interface, member, path and first argument match any signal, so the
        // sorting is left to onSignal.
        g_dbus_connection_signal_subscribe(connection.get(),
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE,
                                           &Thread::signalled,
                                           this,
                                           nullptr);
        g_signal_connect(connection.get(), "closed", G_CALLBACK(&Thread::closed), this);
    } else {
        qCInfo(lcDisplay, "no session bus: %s", failure ? failure->message : "no address");
    }
    {
        // Set on failure too, or open() would wait forever. On success the subscription is already
        // in place, so no signal caused by a caller's first call can be missed.
        const std::lock_guard lock(mutex);
        ready = true;
    }
    readied.notify_all();
    if (connection) {
        g_main_loop_run(loop.get());
        // Disconnected before the close, so that our own shutdown is not reported to onClosed as a
        // lost bus.
        g_signal_handlers_disconnect_by_data(connection.get(), this);
        g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        // What the close left to dispatch goes before the context does.
        while (g_main_context_iteration(context.get(), FALSE)) {}
    }
    g_main_context_pop_thread_default(context.get());
}

std::unique_ptr<MutterBus>
MutterBus::open(const std::string &address, SignalHandler onSignal, ClosedHandler onClosed)
{
    auto thread = std::make_unique<Thread>();
    thread->address = address;
    thread->onSignal = std::move(onSignal);
    thread->onClosed = std::move(onClosed);
    Thread *raw = thread.get();
    raw->thread = std::jthread([raw] { raw->run(); });
    std::unique_lock lock(raw->mutex);
    // The predicate covers a thread that got ready before this wait began, whose notification
    // nobody heard.
    raw->readied.wait(lock, [raw] { return raw->ready; });
    lock.unlock();
    if (!raw->connection) {
        raw->thread.join();
        return nullptr;
    }
    return std::unique_ptr<MutterBus>(new MutterBus(std::move(thread)));
}

MutterBus::MutterBus(std::unique_ptr<Thread> thread)
    : m_thread(std::move(thread))
{}

MutterBus::~MutterBus()
{
    // Through the loop's own context: a quit before the loop runs would be lost.
    g_main_context_invoke(
        m_thread->context.get(),
        [](gpointer loop) {
            // Dispatched on the bus thread once the loop iterates, even if the request came before
            // g_main_loop_run. Returning G_SOURCE_REMOVE makes it run once.
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return gboolean(G_SOURCE_REMOVE);
        },
        m_thread->loop.get());
    // The thread still uses the context, loop and handlers while it closes the connection, so the
    // members may go only after this.
    m_thread->thread.join();
}

MutterBus::Reply MutterBus::call(const char *service,
                                 const std::string &path,
                                 const char *interface,
                                 const char *method,
                                 GVariant *parameters,
                                 std::chrono::milliseconds timeout)
{
    GError *error = nullptr;
    // A null reply type accepts whatever the method returns, so readers must know the signature.
    // Without auto-start, a call to an absent service fails instead of launching it.
    GVariant *value = g_dbus_connection_call_sync(m_thread->connection.get(),
                                                  service,
                                                  path.c_str(),
                                                  interface,
                                                  method,
                                                  parameters,
                                                  nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  static_cast<int>(timeout.count()),
                                                  nullptr,
                                                  &error);
    const glib::GErrorPtr failure(error);
    Reply reply{glib::adoptVariant(value), {}};
    if (!reply) {
        // The text comes from the other end of the bus, and goes into logs and failures.
        reply.error = failure ? oneLine(failure->message) : "no reply";
    }
    return reply;
}

// Asks the bus itself, not the service. A failed call leaves `owned` FALSE and so reads the same
// as a name nobody owns.
bool MutterBus::hasOwner(const char *service)
{
    const Reply reply = call("org.freedesktop.DBus",
                             "/org/freedesktop/DBus",
                             "org.freedesktop.DBus",
                             "NameHasOwner",
                             g_variant_new("(s)", service));
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply.value.get(), "(b)", &owned);
    }
    return owned;
}
