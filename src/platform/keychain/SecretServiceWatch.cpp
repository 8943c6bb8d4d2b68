/*
 * Listens on the session bus for signs that secrets may have become readable, and calls the
 * owner's function for each. Two subscriptions feed one path: a collection's property change and a
 * new owner of the service's name both end in announce(). Each subscription holds its own
 * heap-allocated reference to the shared function, so the function's holder lives until the watch
 * and both subscriptions have let go of it.
 */
#include "SecretServiceWatch.h"

#include <gio/gio.h>

#include "platform/glib/GLibHandles.h"

namespace {

// Filters the first subscription by sender and the second by first argument.
constexpr const char *secretServiceName = "org.freedesktop.secrets";

// The owner's function, shared with the signal callbacks: a callback already queued may run
// after the subscription is gone, and then finds the function cleared.
using Announcement = std::shared_ptr<std::function<void()>>;

// Subscribed to both announcements for as long as it lives.
class UnlockWatch final : public SecretStore::Watch
{
public:
    UnlockWatch(glib::GObjectPtr<GDBusConnection> bus, std::function<void()> mayRead)
        : m_bus(std::move(bus))
        , m_announcement(std::make_shared<std::function<void()>>(std::move(mayRead)))
    {
        // The null object path lets signals from every collection through, while the interface
        // name, matched against the first argument, keeps out changes to other interfaces'
        // properties.
        m_unlocks = g_dbus_connection_signal_subscribe(m_bus.get(),
                                                       secretServiceName,
                                                       "org.freedesktop.DBus.Properties",
                                                       "PropertiesChanged",
                                                       nullptr,
                                                       "org.freedesktop.Secret.Collection",
                                                       G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &UnlockWatch::collectionChanged,
                                                       new Announcement(m_announcement),
                                                       &UnlockWatch::release);
        // The bus itself sends this signal, not the service, so the service's name can only be
        // matched as an argument.
        m_arrivals = g_dbus_connection_signal_subscribe(m_bus.get(),
                                                        "org.freedesktop.DBus",
                                                        "org.freedesktop.DBus",
                                                        "NameOwnerChanged",
                                                        "/org/freedesktop/DBus",
                                                        secretServiceName,
                                                        G_DBUS_SIGNAL_FLAGS_NONE,
                                                        &UnlockWatch::ownerChanged,
                                                        new Announcement(m_announcement),
                                                        &UnlockWatch::release);
    }

    // The function is cleared before the subscriptions end, and m_bus is dropped only after this
    // body, so both calls still have their connection.
    ~UnlockWatch() override
    {
        *m_announcement = nullptr;
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_unlocks);
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_arrivals);
    }

    // A copy would end the same two subscriptions a second time and clear the function under the
    // other watch.
    UnlockWatch(const UnlockWatch &) = delete;
    UnlockWatch &operator=(const UnlockWatch &) = delete;

private:
    static void announce(gpointer data)
    {
        const Announcement &announcement = *static_cast<Announcement *>(data);
        if (*announcement) {
            (*announcement)();
        }
    }

    // GLib calls this when it is done with a subscription, once for each of the two references.
    static void release(gpointer data) { delete static_cast<Announcement *>(data); }

    // PropertiesChanged (interface, changed, invalidated) of a collection: unlocked when
    // "Locked" became false, perhaps when it was only invalidated.
    static void collectionChanged(GDBusConnection *,
                                  const gchar *,
                                  const gchar *,
                                  const gchar *,
                                  const gchar *,
                                  GVariant *parameters,
                                  gpointer data)
    {
        // The type is checked first because the calls below take the children's positions and
        // types for granted.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
            return;
        }
        const glib::GVariantPtr changed =
            glib::adoptVariant(g_variant_get_child_value(parameters, 1));
        const glib::GVariantPtr invalidated =
            glib::adoptVariant(g_variant_get_child_value(parameters, 2));
        // A change to other properties leaves told false and so announces nothing, whatever locked
        // holds.
        gboolean locked = TRUE;
        const bool told = g_variant_lookup(changed.get(), "Locked", "b", &locked);
        // The array is newly allocated but its strings belong to the variant, so g_free on the
        // array alone is enough, and only after the search.
        const gchar **names = g_variant_get_strv(invalidated.get(), nullptr);
        const bool unknown = names && g_strv_contains(names, "Locked");
        g_free(names);
        if ((told && !locked) || unknown) {
            announce(data);
        }
    }

    // NameOwnerChanged (name, old owner, new owner) of the service's name.
    static void ownerChanged(GDBusConnection *,
                             const gchar *,
                             const gchar *,
                             const gchar *,
                             const gchar *,
                             GVariant *parameters,
                             gpointer data)
    {
        const gchar *newOwner = nullptr;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
            // The & in the format borrows the string from parameters, so nothing is freed and
            // newOwner is valid only as long as they are.
            g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
        }
        // When the service leaves the bus, the new owner is an empty string and nothing is
        // announced; when it arrives, it is a unique name such as :1.42.
        if (newOwner && *newOwner) {
            announce(data);
        }
    }

    glib::GObjectPtr<GDBusConnection> m_bus;
    Announcement m_announcement;
    guint m_unlocks = 0;
    guint m_arrivals = 0;
};

} // namespace

// Signals are delivered in the GLib main context that is the calling thread's default, so that
// context has to run for mayRead to be called.
std::unique_ptr<SecretStore::Watch> watchSecretServiceUnlocks(std::function<void()> mayRead)
{
    GError *failure = nullptr;
    // The session connection is shared within the process; the pointer holds one reference to it,
    // which the watch takes over.
    glib::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure));
    const glib::GErrorPtr error(failure); // only told apart from success
    if (!bus) {
        return nullptr;
    }
    return std::make_unique<UnlockWatch>(std::move(bus), std::move(mayRead));
}
