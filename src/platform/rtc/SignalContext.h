#pragma once

#include <memory>

#include <glib-object.h>

namespace rtc {

// What a GLib signal handler gets as its data: the owner, held weakly, since handlers run on
// GStreamer's threads and the owner may be gone by the time their work reaches the main thread.
template<class Owner>
struct SignalContext
{
    std::weak_ptr<Owner> owner;
};

// Connects a handler whose data is a SignalContext of `owner`; the context lives as long as the
// connection. Returns the handler id.
template<class Owner>
gulong
connectWeakly(gpointer instance, const char *signal, GCallback handler, std::weak_ptr<Owner> owner)
{
    return g_signal_connect_data(
        instance,
        signal,
        handler,
        new SignalContext<Owner>{std::move(owner)},
        [](gpointer data, GClosure *) { delete static_cast<SignalContext<Owner> *>(data); },
        GConnectFlags{});
}

// Signal connections of one owner, undone together.
class SignalConnections
{
public:
    SignalConnections() = default;
    SignalConnections(const SignalConnections &) = delete;
    SignalConnections &operator=(const SignalConnections &) = delete;

    ~SignalConnections() { disconnectAll(); }

    void add(gpointer instance, gulong id)
    {
        m_connections.push_back({G_OBJECT(g_object_ref(instance)), id});
    }

    void disconnectAll()
    {
        for (const auto &[instance, id] : m_connections) {
            if (g_signal_handler_is_connected(instance, id)) {
                g_signal_handler_disconnect(instance, id);
            }
            g_object_unref(instance);
        }
        m_connections.clear();
    }

private:
    struct Connection
    {
        GObject *instance;
        gulong id;
    };

    std::vector<Connection> m_connections;
};

} // namespace rtc
