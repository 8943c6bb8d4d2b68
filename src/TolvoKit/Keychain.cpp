/*
 * Keeps texts as UTF-8 bytes in the secret store, one item per account under the service name.
 * Nothing is cached, so each call reflects the store as it is at that moment.
 */
#include "Keychain.h"

#include "core/Text.h"

Keychain::Keychain(SecretStore &store, std::string serviceName)
    : service(std::move(serviceName))
    , m_store(&store)
{}

SecretQuery Keychain::query(std::string_view account) const
{
    return {service, std::string(account)};
}

std::optional<std::string> Keychain::get(std::string_view account) const
{
    return read(account).value;
}

SecretLookup<std::string> Keychain::read(std::string_view account) const
{
    const SecretLookup<Bytes> found = m_store->find(query(account));
    if (!found.value) {
        // Passes on whether the store could not tell, which get drops by returning the value
        // alone.
        return {std::nullopt, found.unavailable};
    }
    std::string text = toText(*found.value);
    if (!isValidUtf8(text)) {
        return {};
    }
    return {std::move(text)};
}

bool Keychain::set(std::string_view value, std::string_view account) const
{
    // Updating comes first, and adding follows only when the store reports no such item. A failed
    // update, as from a locked store, therefore never leads to an add.
    switch (m_store->update(query(account), asBytes(value))) {
    case SecretStore::UpdateResult::updated:
        return true;
    case SecretStore::UpdateResult::notFound:
        return m_store->add(query(account), asBytes(value));
    case SecretStore::UpdateResult::failed:
        return false;
    }
    return false;
}

void Keychain::deleteItem(std::string_view account) const
{
    m_store->remove(query(account));
}

void Keychain::deleteAll() const
{
    // A query without an account covers the whole service.
    m_store->remove({service, std::nullopt});
}

std::unique_ptr<SecretStore::Watch> Keychain::watchUnlocks(std::function<void()> mayRead) const
{
    return m_store->watchUnlocks(std::move(mayRead));
}
