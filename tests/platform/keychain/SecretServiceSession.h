/*
 * Gives tests direct access to the Secret Service through libsecret, to count stored items and to
 * lock the default collection. The connection is made once in the constructor and held until
 * destruction; check connected() before using the other methods, as they pass the service on
 * without testing it.
 */
#pragma once

#include <glib.h>

#include <libsecret/secret.h>

// The test's own view of the session's Secret Service, to look behind the backend's back.
class SecretServiceSession
{
public:
    // Blocks until the service answers. No GError is requested, so a failure shows only as a null
    // m_service.
    SecretServiceSession()
        : m_service(secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr))
    {}

    ~SecretServiceSession()
    {
        if (m_service) {
            g_object_unref(m_service);
        }
    }

    // A copy would release the same reference a second time.
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    bool connected() const { return m_service != nullptr; }

    // Items that carry these attributes, whatever program stored them.
    guint itemsWith(const char *service, const char *account) const
    {
        // The table has no destroy functions: it borrows the strings, and releasing it leaves them
        // alone.
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account));
        // Without SECRET_SEARCH_ALL the search stops at one match, and duplicates would go
        // unnoticed. A failed search gives a null list, which counts as 0.
        GList *items = secret_service_search_sync(m_service,
                                                  nullptr,
                                                  attributes,
                                                  SECRET_SEARCH_ALL,
                                                  nullptr,
                                                  nullptr);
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
        // The list only borrows the collection, so the nodes and the collection's reference are
        // released separately.
        GList *objects = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(m_service, objects, nullptr, nullptr, nullptr);
        g_list_free(objects);
        g_object_unref(collection);
        // One object was passed in, so success means exactly one was locked.
        return locked == 1;
    }

private:
    SecretService *m_service;
};
