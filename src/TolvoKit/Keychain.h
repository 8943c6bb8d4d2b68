#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain/SecretStore.h"

// The small store of short secret texts that the link code keeps in the system's secret store:
// one item per account under the store's service, holding the text's UTF-8 bytes. It never
// throws: a failed read gives none, a failed write answers false, a failed delete goes
// unreported. A read that must not take a locked store for an empty one asks read() instead.
// Copies are independent and equivalent; the secret store must outlive them.
class Keychain
{
public:
    Keychain(SecretStore &store, std::string serviceName);

    std::string service;

    // The search attributes of that account's item.
    SecretQuery query(std::string_view account) const;

    // None for a missing item and for one that could not be read alike.
    std::optional<std::string> get(std::string_view account) const;
    // Tells them apart: unavailable when the store could not tell (locked or unreachable). An
    // item whose bytes are not UTF-8 reads as no text.
    SecretLookup<std::string> read(std::string_view account) const;
    // Changes the value of an existing item; only when there is none, adds one. False when the
    // value is not stored now, including when the change failed for any other reason.
    bool set(std::string_view value, std::string_view account) const;
    void deleteItem(std::string_view account) const;
    // Every item of the service, whatever its account.
    void deleteAll() const;
    // See SecretStore::watchUnlocks.
    std::unique_ptr<SecretStore::Watch> watchUnlocks(std::function<void()> mayRead) const;

private:
    SecretStore *m_store;
};
