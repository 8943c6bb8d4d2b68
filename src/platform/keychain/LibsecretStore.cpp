#include "LibsecretStore.h"

#include <mutex>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <glib.h>

#include <libsecret/secret.h>

#include "SecretServiceWatch.h"
#include "platform/glib/GLibHandles.h"

namespace {

struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};

struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

struct ItemListFree
{
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};

using ServicePtr = glib::GObjectPtr<SecretService>;
using CollectionPtr = glib::GObjectPtr<SecretCollection>;
using ItemPtr = glib::GObjectPtr<SecretItem>;
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// A call's GError is owned at once (GErrorPtr) and only told apart from success, never logged: a
// secret may stand beside it.

// The schema name stands in for the item class: our searches never reach other programs' items.
const SecretSchema &schema()
{
    static const SecretSchema made = [] {
        SecretSchema s{};
        s.name = "org.dremmerick.tolvo.GenericPassword";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return made;
}

// The table borrows the query's texts, so it must not outlive the query.
HashTablePtr attributesOf(const SecretQuery &query)
{
    HashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(),
                        const_cast<char *>("service"),
                        const_cast<char *>(query.service.c_str()));
    if (query.account) {
        g_hash_table_insert(table.get(),
                            const_cast<char *>("account"),
                            const_cast<char *>(query.account->c_str()));
    }
    return table;
}

ValuePtr secretValue(ByteView value)
{
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar *>(value.data()),
                                     static_cast<gssize>(value.size()),
                                     "application/octet-stream"));
}

// Whether the collection is locked, as the service answers now; none when it could not be asked.
std::optional<bool> lockedNow(SecretService *service, SecretCollection *collection)
{
    GDBusProxy *serviceProxy = G_DBUS_PROXY(service);
    GError *raw = nullptr;
    const glib::GVariantPtr reply(g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(serviceProxy),
        g_dbus_proxy_get_name(serviceProxy),
        g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection)),
        "org.freedesktop.DBus.Properties",
        "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
        G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        &raw));
    const glib::GErrorPtr error(raw);
    if (!reply) {
        return std::nullopt;
    }
    const glib::GVariantPtr value = glib::adoptVariant(g_variant_get_child_value(reply.get(), 0));
    const glib::GVariantPtr locked = glib::adoptVariant(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(locked.get(), G_VARIANT_TYPE_BOOLEAN)) {
        return std::nullopt;
    }
    return g_variant_get_boolean(locked.get()) != FALSE;
}

} // namespace

struct LibsecretStore::Private
{
    std::mutex mutex;
    ServicePtr service; // connected on first use; a failed connection is tried again next time

    SecretService *connected()
    {
        if (!service) {
            GError *raw = nullptr;
            service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
            const glib::GErrorPtr error(raw);
        }
        return service.get();
    }

    // The collection new items go into, when it is unlocked now; null when it is locked, there
    // is none, or the store could not be asked. Its lock is asked of the service itself: a
    // proxy's cached properties follow the service only as the main loop runs.
    CollectionPtr unlockedDefaultCollection()
    {
        SecretService *connection = connected();
        if (!connection) {
            return nullptr;
        }
        GError *raw = nullptr;
        CollectionPtr collection(secret_collection_for_alias_sync(connection,
                                                                  SECRET_COLLECTION_DEFAULT,
                                                                  SECRET_COLLECTION_NONE,
                                                                  nullptr,
                                                                  &raw));
        const glib::GErrorPtr error(raw);
        if (!collection || lockedNow(connection, collection.get()).value_or(true)) {
            return nullptr;
        }
        return collection;
    }

    // The items of one account, an empty list when there are none; none when the store could not
    // be asked.
    std::optional<ItemListPtr> search(const SecretQuery &query, SecretSearchFlags flags)
    {
        SecretService *connection = connected();
        if (!connection || !query.account) {
            return std::nullopt;
        }
        // Never SECRET_SEARCH_UNLOCK: that would put an unlock prompt in front of the user.
        const HashTablePtr attributes = attributesOf(query);
        GError *raw = nullptr;
        ItemListPtr items(secret_service_search_sync(connection,
                                                     &schema(),
                                                     attributes.get(),
                                                     flags,
                                                     nullptr,
                                                     &raw));
        const glib::GErrorPtr error(raw);
        if (error) {
            return std::nullopt;
        }
        return items;
    }
};

LibsecretStore::LibsecretStore()
    : d(std::make_unique<Private>())
{}

LibsecretStore::~LibsecretStore() = default;

SecretLookup<Bytes> LibsecretStore::find(const SecretQuery &query)
{
    const std::lock_guard lock(d->mutex);
    const std::optional<ItemListPtr> items = d->search(query, SECRET_SEARCH_LOAD_SECRETS);
    if (!items) {
        return SecretLookup<Bytes>::cannotTell();
    }
    if (!*items) {
        return d->unlockedDefaultCollection() ? SecretLookup<Bytes>{}
                                              : SecretLookup<Bytes>::cannotTell();
    }
    // A locked item comes back without its secret.
    auto *item = static_cast<SecretItem *>((*items)->data);
    const ValuePtr value(secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item));
    if (!value) {
        return SecretLookup<Bytes>::cannotTell();
    }
    gsize length = 0;
    const auto *data =
        reinterpret_cast<const std::uint8_t *>(secret_value_get(value.get(), &length));
    return {Bytes(data, data + length)};
}

SecretStore::UpdateResult LibsecretStore::update(const SecretQuery &query, ByteView value)
{
    const std::lock_guard lock(d->mutex);
    const std::optional<ItemListPtr> items = d->search(query, SECRET_SEARCH_ALL);
    if (!items) {
        return UpdateResult::failed;
    }
    if (!*items) {
        return UpdateResult::notFound;
    }
    const ValuePtr secret = secretValue(value);
    for (GList *entry = items->get(); entry; entry = entry->next) {
        auto *item = static_cast<SecretItem *>(entry->data);
        if (secret_item_get_locked(item)) {
            return UpdateResult::failed;
        }
        GError *raw = nullptr;
        const bool set = secret_item_set_secret_sync(item, secret.get(), nullptr, &raw) != FALSE;
        const glib::GErrorPtr error(raw);
        if (!set) {
            return UpdateResult::failed;
        }
    }
    return UpdateResult::updated;
}

bool LibsecretStore::add(const SecretQuery &query, ByteView value)
{
    const std::lock_guard lock(d->mutex);
    if (!query.account) {
        return false;
    }
    // Adding to a locked collection would ask the user to unlock it.
    const CollectionPtr collection = d->unlockedDefaultCollection();
    if (!collection) {
        return false;
    }
    const HashTablePtr attributes = attributesOf(query);
    const std::string label = *query.account + " (" + query.service + ")";
    const ValuePtr secret = secretValue(value);
    GError *raw = nullptr;
    const ItemPtr item(secret_item_create_sync(collection.get(),
                                               &schema(),
                                               attributes.get(),
                                               label.c_str(),
                                               secret.get(),
                                               SECRET_ITEM_CREATE_NONE,
                                               nullptr,
                                               &raw));
    const glib::GErrorPtr error(raw);
    return item != nullptr;
}

void LibsecretStore::remove(const SecretQuery &query)
{
    const std::lock_guard lock(d->mutex);
    SecretService *connection = d->connected();
    if (!connection) {
        return;
    }
    const HashTablePtr attributes = attributesOf(query);
    GError *raw = nullptr;
    secret_service_clear_sync(connection, &schema(), attributes.get(), nullptr, &raw);
    const glib::GErrorPtr error(raw);
}

std::unique_ptr<SecretStore::Watch> LibsecretStore::watchUnlocks(std::function<void()> mayRead)
{
    return watchSecretServiceUnlocks(std::move(mayRead));
}
