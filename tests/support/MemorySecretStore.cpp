#include "MemorySecretStore.h"

#include <algorithm>

std::optional<Bytes> MemorySecretStore::find(const SecretQuery &query)
{
    if (!query.account) {
        return std::nullopt;
    }
    return peek(query.service, *query.account);
}

SecretStore::UpdateResult MemorySecretStore::update(const SecretQuery &query, ByteView value)
{
    ++updates;
    const auto item = items.find({query.service, query.account.value_or("")});
    if (!query.account || item == items.end()) {
        return UpdateResult::notFound;
    }
    if (failingUpdates.contains(*query.account)) {
        return UpdateResult::failed;
    }
    item->second.assign(value.begin(), value.end());
    return UpdateResult::updated;
}

bool MemorySecretStore::add(const SecretQuery &query, ByteView value)
{
    ++adds;
    if (!query.account || failingAdds.contains(*query.account)
        || std::ranges::any_of(failingAddPrefixes, [&](const std::string &prefix) {
               return query.account->starts_with(prefix);
           })) {
        return false;
    }
    items.insert_or_assign({query.service, *query.account}, Bytes(value.begin(), value.end()));
    return true;
}

void MemorySecretStore::remove(const SecretQuery &query)
{
    ++removals;
    std::erase_if(items, [&](const auto &item) {
        return item.first.first == query.service
            && (!query.account || item.first.second == *query.account);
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
