#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TolvoKit/EndToEnd.h"
#include "TolvoKit/Keychain.h"
#include "TolvoKit/LinkedMac.h"
#include "TolvoKit/MacLink.h"
#include "TolvoKit/PairedScreen.h"

class UserDefaults;

// What the phone's engine keeps between launches, in its stored forms: the device token, the
// screens' secrets and the Macs' channel keys in the keychain, everything else in the user
// defaults. Reads the stores afresh on every call; a value that cannot be read counts as missing,
// except that a keychain read the keychain could not answer (locked, unreachable) says so.
// Never throws. Main thread.
class PhoneStore
{
public:
    static constexpr std::string_view keychainService = "org.dremmerick.tolvo";

    // Keychain accounts.
    static constexpr std::string_view pushTokenAccount = "pushToken";
    static constexpr std::string_view screenKeyPrefix = "screenKey.";
    static constexpr std::string_view macChannelPrefix = "macChannel.";

    // User-defaults keys.
    static constexpr std::string_view hasLaunchedKey = "hasLaunched";
    static constexpr std::string_view lastSyncKey = "lastSync";
    static constexpr std::string_view lastCountKey = "lastCount";
    static constexpr std::string_view lastSendSealedKey = "lastSendSealed";
    static constexpr std::string_view carJoinsKey = "carJoins";
    static constexpr std::string_view screenNamesKey = "screenNames";
    static constexpr std::string_view pairedScreensKey = "pairedScreens";
    static constexpr std::string_view screenKeyIdsKey = "screenKeyIds";
    static constexpr std::string_view linkedMacListKey = "linkedMacList";
    static constexpr std::string_view macChannelIdsKey = "macChannelIds"; // the older Mac list
    static constexpr std::string_view apnsTokenKey = "apnsToken";
    static constexpr std::string_view tipPromptDoneKey = "tipPromptDone";

    // The stored lists hold what the service and the owner gave, far below this.
    static constexpr std::size_t maxStoredListBytes = 256 * 1024;

    // Both stores must outlive the value.
    PhoneStore(Keychain engineKeychain, UserDefaults &userDefaults);

    Keychain keychain;
    UserDefaults &defaults;

    SecretLookup<std::string> pushToken() const;

    // Whether the screen has a key item at all, readable or not; false when the keychain cannot
    // tell.
    bool hasScreenKey(std::string_view id) const;
    // The screen's secret when its item is standard base64, of any length.
    SecretLookup<Bytes> screenSecret(std::string_view id) const;
    // Stores the secret, or deletes it when none is given, and keeps "screenKeyIds" in step
    // either way. False only when a given secret could not be stored.
    bool setScreenSecret(const std::optional<Bytes> &secret, std::string_view id);
    // Deletes the secrets that "screenKeyIds" lists, then the list itself.
    void forgetAllScreenSecrets();

    // None when nothing readable is stored.
    std::optional<std::vector<PairedScreen>> savedScreens() const;
    // False when the list is not written; see saveRecords.
    bool saveScreens(const std::vector<PairedScreen> &screens);

    // The channel key when its item decodes to exactly 32 bytes.
    SecretLookup<Bytes> macChannel(std::string_view id) const;
    // False when the key is not stored now.
    bool setMacChannel(ByteView channel, std::string_view id);
    void deleteMacChannel(std::string_view id);
    // The stored Macs whose channel keys are usable; the older list only when there is no
    // readable current one. None when a channel key could not be read: no Mac is taken for gone
    // on a locked keychain. Writes nothing.
    std::optional<std::vector<LinkedMac>> loadMacs() const;
    // Writes the current list and drops the older one; false when the list is not written (see
    // saveRecords), and then both stay as they were.
    bool saveMacs(const std::vector<LinkedMac> &macs);
    // Deletes the Macs' channel keys and both lists.
    void forgetMacs(const std::vector<LinkedMac> &macs);

    // Empty unless every stored name is text.
    MacLink::Names screenNames() const;
    void saveScreenNames(const MacLink::Names &names);

private:
    // How a stored list of records is read: none when it does not read.
    template<class Record>
    using ListReader = std::optional<std::vector<Record>> (*)(const Json &);

    // The texts of a stored list; entries of another kind are passed over.
    std::vector<std::string> textList(std::string_view key) const;
    // A stored list of records; none when it is missing or does not read.
    template<class Record>
    std::optional<std::vector<Record>> records(std::string_view key, ListReader<Record> read) const;
    // Writes the records as JSON only when the next read would give every one of them back;
    // otherwise (too large, an entry that would not read, text that is not UTF-8) the stored
    // list stays as it was, and the answer is false.
    template<class Record>
    bool
    saveRecords(std::string_view key, const std::vector<Record> &records, ListReader<Record> read);
};
