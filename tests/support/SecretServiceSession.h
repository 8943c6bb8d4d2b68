/*
 * Holds one libsecret connection for a test and offers checks and actions on it. Counting items
 * and locking the default collection go through libsecret, while unlocking talks D-Bus directly
 * over the same connection and passes the password in the call. The methods use the service
 * pointer unchecked, so connected() has to be true before they are called. Errors are not reported
 * in detail: a failed step shows up as a zero count or as false.
 */
#pragma once

#include <cstdlib>
#include <cstring>

#include <gio/gio.h>
#include <glib.h>

#include <libsecret/secret.h>

// The test's own view of the session's Secret Service, to look behind the backend's back, and
// to lock and unlock its default collection as the desktop does.
class SecretServiceSession
{
public:
    // Passing no GError means a failed connection shows only as a null m_service, which
    // connected() reports. The collections are loaded up front with the service.
    SecretServiceSession()
        : m_service(secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr))
    {}

    // Gives back the one reference the constructor received; there is none when the connection
    // failed.
    ~SecretServiceSession()
    {
        if (m_service) {
            g_object_unref(m_service);
        }
    }

    // Not copyable, because a copy would hold the same pointer and release the single reference
    // twice.
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    bool connected() const { return m_service != nullptr; }

    // Items that carry these attributes, whatever program stored them.
    guint itemsWith(const char *service, const char *account) const
    {
        // The table gets no destroy functions, so it only borrows its keys and values. That is why
        // the const_casts are harmless and why both strings must stay valid until the search
        // returns.
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account));
        // Without a schema the search matches on the attributes alone. SECRET_SEARCH_ALL is needed
        // for a real count, as the search otherwise stops at one match. No unlock flag is given,
        // so counting leaves a locked collection locked.
        GList *items = secret_service_search_sync(m_service,
                                                  nullptr,
                                                  attributes,
                                                  SECRET_SEARCH_ALL,
                                                  nullptr,
                                                  nullptr);
        // A failed search gives a null list, whose length is 0, so it looks the same as no match.
        const guint count = g_list_length(items);
        g_list_free_full(items, g_object_unref);
        g_hash_table_unref(attributes);
        return count;
    }

    // Locks the default collection, as the session does when the screen is locked.
    bool lockDefaultCollection() const
    {
        SecretCollection *collection = secret_collection_for_alias_sync(m_service,
                                                                        SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE,
                                                                        nullptr,
                                                                        nullptr);
        if (!collection) {
            return false;
        }
        // The list only borrows the collection: g_list_free releases the nodes, and the
        // collection's own reference is dropped separately after the call.
        GList *objects = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(m_service, objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
        g_object_unref(collection);
        // The call returns how many objects it locked. One was passed, so 1 is success, and 0
        // covers a refusal or an error.
        return locked == 1;
    }

    // Unlocks the default collection with the password tests/support/with-secret-service made
    // it with, through gnome-keyring's own interface: the Secret Service's Unlock would want a
    // prompt, which has no display to show on.
    bool unlockDefaultCollection() const
    {
        const char *password = std::getenv("PENDROWEL_TEST_KEYRING_PASSWORD");
        // Borrowed from the proxy, so it is not released here. The session opened below belongs to
        // this connection, so the unlock has to travel over it too.
        GDBusConnection *bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(m_service));
        GVariant *alias = call(bus,
                               "org.freedesktop.Secret.Service",
                               "ReadAlias",
                               g_variant_new("(s)", "default"));
        GVariant *opened = call(bus,
                                "org.freedesktop.Secret.Service",
                                "OpenSession",
                                g_variant_new("(sv)", "plain", g_variant_new_string("")));
        bool unlocked = false;
        // A missing password or a failed call skips the unlock, and the result stays false.
        if (password && alias && opened) {
            const gchar *collection = nullptr;
            const gchar *session = nullptr;
            // The & formats lend pointers into alias and opened instead of copying, so both
            // replies have to live until the unlock call has returned.
            g_variant_get(alias, "(&o)", &collection);
            g_variant_get(opened, "(v&o)", nullptr, &session);
            // The Secret Service's form of a secret: session path, parameters (zero bytes here),
            // value and content type. strlen leaves the terminating null out of the value. The new
            // variant is floating and is taken over by the arguments it is put into, so it needs
            // no unref.
            GVariant *secret = g_variant_new(
                "(o@ay@ays)",
                session,
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, std::strlen(password), 1),
                "text/plain");
            GVariant *reply = call(bus,
                                   "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                                   "UnlockWithMasterPassword",
                                   g_variant_new("(o@(oayays))", collection, secret));
            unlocked = reply != nullptr;
            if (reply) {
                g_variant_unref(reply);
            }
        }
        // Either call may have failed by itself, so each reply is checked before it is released.
        for (GVariant *answer : {alias, opened}) {
            if (answer) {
                g_variant_unref(answer);
            }
        }
        return unlocked;
    }

private:
    // A method of the service's own object; none when it failed.
    static GVariant *
    call(GDBusConnection *bus, const char *interface, const char *method, GVariant *arguments)
    {
        // Takes over the floating arguments; the caller owns the reply and must unref it. The call
        // blocks for at most 10000 ms, and a timeout gives null like any other error.
        return g_dbus_connection_call_sync(bus,
                                           "org.freedesktop.secrets",
                                           "/org/freedesktop/secrets",
                                           interface,
                                           method,
                                           arguments,
                                           nullptr,
                                           G_DBUS_CALL_FLAGS_NONE,
                                           10000,
                                           nullptr,
                                           nullptr);
    }

    SecretService *m_service;
};
