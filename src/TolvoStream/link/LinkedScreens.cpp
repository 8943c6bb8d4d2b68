/*
 * Keeps the id list and names in the user defaults and one keychain item per screen, tied together
 * by the id list. Reading walks ids() and looks up each secret by its account. Writing depends on
 * order: old items are deleted while the old list still names them, and the new list is written
 * before setNames, which filters by it.
 */
#include "LinkedScreens.h"

#include <algorithm>

#include "core/Base64.h"
#include "platform/crypto/ConstantTime.h"
#include "platform/defaults/UserDefaults.h"

LinkedScreens::LinkedScreens(SecretStore &secrets, UserDefaults &userDefaults)
    : keychain(secrets, std::string(keychainService))
    , defaults(userDefaults)
{}

std::string LinkedScreens::screenAccount(std::string_view id)
{
    return std::string(screenAccountPrefix) + std::string(id);
}

std::vector<std::string> LinkedScreens::ids() const
{
    const std::optional<Json::array_t> stored = defaults.get<Json::array_t>(idsKey);
    if (!stored) {
        return {};
    }
    std::vector<std::string> ids;
    for (const Json &id : *stored) {
        // One entry that is not text voids the whole list; a partial list is not returned.
        if (!id.is_string()) {
            return {};
        }
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

std::optional<Bytes> LinkedScreens::channel() const
{
    const std::optional<std::string> stored = keychain.get(channelAccount);
    std::optional<Bytes> key = stored ? base64Decode(*stored) : std::nullopt;
    // Text that is not base64 and a key of the wrong length both read as no key.
    if (!key || key->size() != MacLink::secretSize) {
        return std::nullopt;
    }
    return key;
}

MacLink::Names LinkedScreens::names() const
{
    const std::optional<Json::object_t> stored = defaults.get<Json::object_t>(namesKey);
    if (!stored) {
        return {};
    }
    MacLink::Names names;
    for (const auto &[id, name] : *stored) {
        if (!name.is_string()) {
            return {};
        }
        names.emplace(id, name.get<std::string>());
    }
    return names;
}

void LinkedScreens::setNames(const MacLink::Names &given)
{
    Json::object_t kept;
    for (const std::string &id : ids()) {
        const auto name = given.find(id);
        // An id without a given name goes through clean as nullopt, and whatever clean turns down
        // gets no entry. The stored names are replaced whole.
        if (const auto cleaned =
                MacLink::clean(name == given.end() ? std::nullopt : std::optional(name->second))) {
            kept.insert_or_assign(id, *cleaned);
        }
    }
    defaults.set(namesKey, std::move(kept));
}

void LinkedScreens::keepOnly(const std::vector<std::string> &kept)
{
    std::vector<std::string> staying;
    std::vector<std::string> dropped;
    // Walks the stored list, so its order survives and unknown ids in `kept` add nothing: stored
    // a, b, c with kept c, a, x leaves a, c and drops b.
    for (std::string &id : ids()) {
        (std::ranges::find(kept, id) != kept.end() ? staying : dropped).push_back(std::move(id));
    }
    if (dropped.empty()) {
        return;
    }
    // Secrets go before the shorter list is written; a stop in between leaves ids without secrets,
    // not secrets that no id names.
    for (const std::string &id : dropped) {
        keychain.deleteItem(screenAccount(id));
    }
    writeIds(staying);
    // Looks redundant but trims: setNames keeps only names whose ids are in the list just written.
    setNames(names());
}

std::optional<std::string> LinkedScreens::nameForSecret(ByteView secret) const
{
    for (const std::string &id : ids()) {
        const std::optional<Bytes> stored = readScreen(id);
        if (stored && crypto::constantTimeEqual(*stored, secret)) {
            const MacLink::Names known = names();
            const auto name = known.find(id);
            // The first match ends the search, even when that screen has no name.
            return name == known.end() ? std::nullopt : std::optional(name->second);
        }
    }
    return std::nullopt;
}

std::vector<Bytes> LinkedScreens::secrets() const
{
    std::vector<Bytes> secrets;
    for (const std::string &id : ids()) {
        std::optional<Bytes> secret = readScreen(id);
        // readScreen does not check the length, so this does. Skipped items make the result
        // shorter than ids(), and positions in the two need not match.
        if (secret && secret->size() == MacLink::secretSize) {
            secrets.push_back(std::move(*secret));
        }
    }
    return secrets;
}

bool LinkedScreens::replace(const MacLink::Secrets &screens,
                            const std::optional<Bytes> &channelKey,
                            const MacLink::Names &names)
{
    // Must come first: once writeIds has run, the old screens' items could no longer be found.
    removeAll();
    // No key given counts as stored; the old one is already gone by then.
    const bool channelStored =
        !channelKey || keychain.set(base64Encode(*channelKey), channelAccount);
    // The map hands the ids over in ascending order of their bytes.
    std::vector<std::string> stored;
    for (const auto &[id, secret] : screens) {
        // A failed store does not stop the loop. If the second of three fails, the first and third
        // are listed and usable, yet the result is false.
        if (keychain.set(base64Encode(secret), screenAccount(id))) {
            stored.push_back(id);
        }
    }
    writeIds(stored);
    setNames(names);
    return channelStored && stored.size() == screens.size();
}

void LinkedScreens::removeAll()
{
    // The list is read before it is removed below, as it alone tells which items to delete.
    for (const std::string &id : ids()) {
        keychain.deleteItem(screenAccount(id));
    }
    keychain.deleteItem(channelAccount);
    defaults.remove(idsKey);
    defaults.remove(namesKey);
}

std::optional<Bytes> LinkedScreens::readScreen(std::string_view id) const
{
    const std::optional<std::string> stored = keychain.get(screenAccount(id));
    return stored ? base64Decode(*stored) : std::nullopt;
}

void LinkedScreens::writeIds(const std::vector<std::string> &ids)
{
    defaults.set(idsKey, Json::array_t(ids.begin(), ids.end()));
}
