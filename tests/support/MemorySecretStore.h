#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/keychain/SecretStore.h"

// A secret store in memory, with switches for the failures a real one can have (a locked
// collection among them), and a count of the calls that change it.
class MemorySecretStore final : public SecretStore
{
public:
    using Key = std::pair<std::string, std::string>; // service, account

    SecretLookup<Bytes> find(const SecretQuery &query) override;
    UpdateResult update(const SecretQuery &query, ByteView value) override;
    bool add(const SecretQuery &query, ByteView value) override;
    void remove(const SecretQuery &query) override;
    std::unique_ptr<Watch> watchUnlocks(std::function<void()> mayRead) override;

    // Unlocks every item and tells every live watch, as the system announces an unlock.
    void unlock();

    // Any bytes, UTF-8 or not, as another program could have left them.
    void put(const std::string &service, const std::string &account, Bytes value);
    // Present items only; nothing is counted.
    std::optional<Bytes> peek(const std::string &service, const std::string &account) const;

    std::map<Key, Bytes> items;
    // Updates of these accounts fail although the item exists (a locked or denied item).
    std::set<std::string> failingUpdates;
    // Adds of these accounts fail (a locked or missing collection).
    std::set<std::string> failingAdds;
    // Adds of accounts that start with one of these fail too.
    std::set<std::string> failingAddPrefixes;
    // Every item is locked, as in a locked collection: nothing reads, changes, is added or goes.
    bool locked = false;
    // Only the items of accounts that start with one of these are locked (a second collection).
    std::set<std::string> lockedPrefixes;

    int updates = 0;
    int adds = 0;
    int removals = 0;

private:
    bool isLocked(const std::string &account) const;

    std::vector<std::weak_ptr<std::function<void()>>> m_watches;
};
