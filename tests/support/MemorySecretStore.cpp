/*
 * Keeps secrets in a map under service and account, and lets the lock and failure switches decide
 * what each call may do. Calls that change the store are counted before any check, so refused ones
 * count too. put() and peek() pass by the locks and the counts. Unlock callbacks belong to the
 * watches handed out; unlock() calls those whose watch still lives.
 */
#include "MemorySecretStore.h"

#include <algorithm>

namespace {

// Holds its function for as long as the watch lives; the store holds it weakly.
class MemoryWatch final : public SecretStore::Watch
{
public:
    explicit MemoryWatch(std::shared_ptr<std::function<void()>> mayRead)
        : m_mayRead(std::move(mayRead))
    {}

private:
    // Never called from here: owning it is what keeps the store's weak pointer valid.
    std::shared_ptr<std::function<void()>> m_mayRead;
};

} // namespace

SecretLookup<Bytes> MemorySecretStore::find(const SecretQuery &query)
{
    // A locked account gives "cannot tell" whether or not the item exists, so that it isn't taken
    // for absent.
    if (query.account && isLocked(*query.account)) {
        return SecretLookup<Bytes>::cannotTell();
    }
    return {query.account ? peek(query.service, *query.account) : std::nullopt};
}

SecretStore::UpdateResult MemorySecretStore::update(const SecretQuery &query, ByteView value)
{
    ++updates;
    const auto item = items.find({query.service, query.account.value_or("")});
    // Absence is checked before the lock, so a locked account without an item gives notFound, not
    // failed.
    if (!query.account || item == items.end()) {
        return UpdateResult::notFound;
    }
    if (failingUpdates.contains(*query.account) || isLocked(*query.account)) {
        return UpdateResult::failed;
    }
    item->second.assign(value.begin(), value.end());
    return UpdateResult::updated;
}

bool MemorySecretStore::add(const SecretQuery &query, ByteView value)
{
    ++adds;
    if (!query.account || isLocked(*query.account) || failingAdds.contains(*query.account)
        || std::ranges::any_of(failingAddPrefixes, [&](const std::string &prefix) {
               return query.account->starts_with(prefix);
           })) {
        return false;
    }
    // An item already there is overwritten, and the add still succeeds.
    items.insert_or_assign({query.service, *query.account}, Bytes(value.begin(), value.end()));
    return true;
}

void MemorySecretStore::remove(const SecretQuery &query)
{
    ++removals;
    // Without an account, all items of the service go except the locked ones.
    std::erase_if(items, [&](const auto &item) {
        return item.first.first == query.service
            && (!query.account || item.first.second == *query.account)
            && !isLocked(item.first.second);
    });
}

void MemorySecretStore::put(const std::string &service, const std::string &account, Bytes value)
{
    items.insert_or_assign({service, account}, std::move(value));
}

std::optional<Bytes> MemorySecretStore::peek(const std::string &service,
                                             const std::string &account) const
{
    const auto item = items.find({service, account});
    if (item == items.end()) {
        return std::nullopt;
    }
    return item->second;
}

bool MemorySecretStore::isLocked(const std::string &account) const
{
    return locked || std::ranges::any_of(lockedPrefixes, [&](const std::string &prefix) {
               return account.starts_with(prefix);
           });
}

std::unique_ptr<SecretStore::Watch> MemorySecretStore::watchUnlocks(std::function<void()> mayRead)
{
    auto shared = std::make_shared<std::function<void()>>(std::move(mayRead));
    m_watches.push_back(shared);
    return std::make_unique<MemoryWatch>(std::move(shared));
}

void MemorySecretStore::unlock()
{
    // The locks open before the callbacks run, so that a callback can read at once.
    locked = false;
    lockedPrefixes.clear();
    std::erase_if(m_watches, [](const auto &watch) { return watch.expired(); });
    // The loop runs over a copy, since a callback may add a watch and so move the vector's
    // contents. Locking each pointer keeps a function alive while it runs, even if it drops its
    // own watch.
    for (const auto &watch : std::vector(m_watches)) {
        if (const auto mayRead = watch.lock()) {
            (*mayRead)();
        }
    }
}
