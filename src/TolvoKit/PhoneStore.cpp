/*
 * Keeps the phone's state in two places: secrets as base64 items in the keychain, under a prefix
 * plus an id, and lists and names in the user defaults. The keychain items are reached by id, so
 * the screen ids and the Mac lists in the defaults are what tells later calls which items to read
 * or delete. Record lists pass through records and saveRecords, which share one reader so that
 * nothing is written that the next load would refuse.
 */
#include "PhoneStore.h"

#include <set>

#include "PhoneTexts.h"
#include "RecordFields.h"
#include "core/Base64.h"
#include "platform/defaults/UserDefaults.h"

namespace {

// The prefix keeps the kinds of item apart: id "7" is "screenKey.7" for a screen and
// "macChannel.7" for a Mac.
std::string account(std::string_view prefix, std::string_view id)
{
    return std::string(prefix) + std::string(id);
}

// Used both for loading and for the check before saving, so the size limit and the strict reading
// are the same on both sides.
template<class Record>
std::optional<std::vector<Record>>
readStoredList(std::string_view text, std::optional<std::vector<Record>> (*read)(const Json &))
{
    const std::optional<Json> json = parseJson(text, PhoneStore::maxStoredListBytes);
    return json ? read(*json) : std::nullopt;
}

} // namespace

PhoneStore::PhoneStore(Keychain engineKeychain, UserDefaults &userDefaults)
    : keychain(std::move(engineKeychain))
    , defaults(userDefaults)
{}

SecretLookup<std::string> PhoneStore::pushToken() const
{
    return keychain.read(pushTokenAccount);
}

bool PhoneStore::hasScreenKey(std::string_view id) const
{
    return keychain.get(account(screenKeyPrefix, id)).has_value();
}

SecretLookup<Bytes> PhoneStore::screenSecret(std::string_view id) const
{
    const SecretLookup<std::string> stored = keychain.read(account(screenKeyPrefix, id));
    // The unavailable flag is passed on beside the value, so a caller can tell an item that does
    // not decode from a keychain that gave no answer.
    return {stored.value ? base64Decode(*stored.value) : std::nullopt, stored.unavailable};
}

bool PhoneStore::setScreenSecret(const std::optional<Bytes> &secret, std::string_view id)
{
    // The set drops duplicate ids and sorts them, so storing a second secret for a screen leaves
    // one entry for it.
    const std::vector<std::string> listed = textList(screenKeyIdsKey);
    std::set<std::string> ids(listed.begin(), listed.end());
    bool stored = true;
    if (secret) {
        stored = keychain.set(base64Encode(*secret), account(screenKeyPrefix, id));
        // A new id is listed only once its secret is stored. When storing fails, an id listed
        // earlier stays listed, so forgetAllScreenSecrets still reaches any older secret.
        if (stored) {
            ids.emplace(id);
        }
    } else {
        keychain.deleteItem(account(screenKeyPrefix, id));
        ids.erase(std::string(id));
    }
    defaults.set(screenKeyIdsKey, Json::array_t(ids.begin(), ids.end()));
    return stored;
}

void PhoneStore::forgetAllScreenSecrets()
{
    // The items go before the list, because the list is the only thing here that names them.
    for (const std::string &id : textList(screenKeyIdsKey)) {
        keychain.deleteItem(account(screenKeyPrefix, id));
    }
    defaults.remove(screenKeyIdsKey);
}

std::optional<std::vector<PairedScreen>> PhoneStore::savedScreens() const
{
    return records(pairedScreensKey, &recordFields::readList<PairedScreen>);
}

bool PhoneStore::saveScreens(const std::vector<PairedScreen> &screens)
{
    return saveRecords(pairedScreensKey, screens, &recordFields::readList<PairedScreen>);
}

SecretLookup<Bytes> PhoneStore::macChannel(std::string_view id) const
{
    const SecretLookup<std::string> stored = keychain.read(account(macChannelPrefix, id));
    std::optional<Bytes> key = stored.value ? base64Decode(*stored.value) : std::nullopt;
    // A key that decodes to another length, say 31 bytes, is treated like a missing one, so
    // callers that get a value can rely on its size.
    if (!key || key->size() != MacLink::secretSize) {
        return {std::nullopt, stored.unavailable};
    }
    return {std::move(key)};
}

bool PhoneStore::setMacChannel(ByteView channel, std::string_view id)
{
    return keychain.set(base64Encode(channel), account(macChannelPrefix, id));
}

void PhoneStore::deleteMacChannel(std::string_view id)
{
    keychain.deleteItem(account(macChannelPrefix, id));
}

std::optional<std::vector<LinkedMac>> PhoneStore::loadMacs() const
{
    std::vector<LinkedMac> macs;
    // A current list that reads wins even when it is empty; the older one is not consulted then,
    // so removed Macs do not come back from it.
    if (std::optional<std::vector<LinkedMac>> stored =
            records(linkedMacListKey, &LinkedMac::listFromJson)) {
        macs = std::move(*stored);
    } else {
        for (std::string &id : textList(macChannelIdsKey)) {
            // The older list holds ids alone, so each Mac from it gets the placeholder name.
            macs.emplace_back(std::move(id), std::string(phoneTexts::unnamedMac));
        }
    }
    std::vector<LinkedMac> usable;
    for (LinkedMac &mac : macs) {
        const SecretLookup<Bytes> channel = macChannel(mac.id());
        // One unanswered read voids the whole result. Leaving out just that Mac would return a
        // shortened list, and saving that list would drop the Mac for good. A key that is merely
        // missing or malformed does leave out its own Mac, below.
        if (channel.unavailable) {
            return std::nullopt;
        }
        if (channel.value) {
            usable.push_back(std::move(mac));
        }
    }
    return usable;
}

bool PhoneStore::saveMacs(const std::vector<LinkedMac> &macs)
{
    // The older list is removed only after the current one is written, so a failed save leaves
    // loadMacs something to read.
    if (!saveRecords(linkedMacListKey, macs, &LinkedMac::listFromJson)) {
        return false;
    }
    defaults.remove(macChannelIdsKey);
    return true;
}

void PhoneStore::forgetMacs(const std::vector<LinkedMac> &macs)
{
    for (const LinkedMac &mac : macs) {
        keychain.deleteItem(account(macChannelPrefix, mac.id()));
    }
    defaults.remove(linkedMacListKey);
    // The older list must go too: with the current one gone, loadMacs would fall back to it.
    defaults.remove(macChannelIdsKey);
}

MacLink::Names PhoneStore::screenNames() const
{
    const std::optional<Json::object_t> stored = defaults.get<Json::object_t>(screenNamesKey);
    MacLink::Names names;
    for (const auto &[id, name] : stored.value_or(Json::object_t{})) {
        // One entry that is not text discards the names already collected as well.
        if (!name.is_string()) {
            return {};
        }
        names.emplace(id, name.get<std::string>());
    }
    return names;
}

void PhoneStore::saveScreenNames(const MacLink::Names &names)
{
    defaults.set(screenNamesKey, Json::object_t(names.begin(), names.end()));
}

std::vector<std::string> PhoneStore::textList(std::string_view key) const
{
    std::vector<std::string> texts;
    for (const Json &entry : defaults.get<Json::array_t>(key).value_or(Json::array_t{})) {
        if (entry.is_string()) {
            texts.push_back(entry.get<std::string>());
        }
    }
    return texts;
}

template<class Record>
std::optional<std::vector<Record>> PhoneStore::records(std::string_view key,
                                                       ListReader<Record> read) const
{
    const std::optional<Bytes> stored = defaults.get<Bytes>(key);
    return stored ? readStoredList(toText(*stored), read) : std::nullopt;
}

template<class Record>
bool PhoneStore::saveRecords(std::string_view key,
                             const std::vector<Record> &records,
                             ListReader<Record> read)
{
    std::string text;
    try {
        text = writeCompact(recordFields::writeList(records));
    } catch (const Json::exception &) {
        return false; // a text that is not UTF-8 cannot be written as JSON
    }
    // A list the next read refuses would lose every entry, those stored before included.
    const std::optional<std::vector<Record>> readBack = readStoredList(text, read);
    // The text is read back before anything is stored. Over 262,144 bytes, or with one record its
    // own fromJson refuses, the read gives none and the previous list stays in place.
    if (!readBack || readBack->size() != records.size()) {
        return false;
    }
    return defaults.set(key, toBytes(text));
}
