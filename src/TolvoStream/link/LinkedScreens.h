#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TolvoKit/Keychain.h"
#include "TolvoKit/MacLink.h"

class UserDefaults;

// What linking with the phone left on this Mac: the linked car screens' ids and names in the user
// defaults, their secrets and the note channel's key in the keychain. Every operation reads the
// stores afresh; nothing is cached here and nothing throws. A keychain that cannot be read (a
// locked keyring) only hides the channel and the secrets until it is: the index of the screens
// lives in the user defaults, and nothing is written on the strength of a keychain read. Main
// thread.
class LinkedScreens
{
public:
    static constexpr std::string_view keychainService = "org.dremmerick.tolvo.mac";
    static constexpr std::string_view idsKey = "linkedScreenIds";
    static constexpr std::string_view namesKey = "linkedScreenNames";
    static constexpr std::string_view channelAccount = "channel";
    static constexpr std::string_view screenAccountPrefix = "screen.";

    // Reads and writes nothing yet. Both stores must outlive the value.
    LinkedScreens(SecretStore &secrets, UserDefaults &userDefaults);

    Keychain keychain;
    UserDefaults &defaults;

    // The only index of the screens' keychain items: a screen not listed is never read.
    std::vector<std::string> ids() const;
    // The channel key when its item reads as exactly 32 bytes of standard base64.
    std::optional<Bytes> channel() const;
    // Empty when the stored value is not a dictionary of texts.
    MacLink::Names names() const;
    // The cleaned name given for each linked screen; every other name goes.
    void setNames(const MacLink::Names &given);
    // Forgets the screens not in `kept`: their secrets, their ids and their names. When every
    // screen is kept, nothing is written.
    void keepOnly(const std::vector<std::string> &kept);
    // The name of the first linked screen whose secret is these bytes (of any length).
    std::optional<std::string> nameForSecret(ByteView secret) const;
    // The 32-byte secrets in the order of ids(), without their ids.
    std::vector<Bytes> secrets() const;
    // Forgets everything, then stores the channel key when given, the screens' secrets, the ids
    // of those stored and the names. True only when the channel key (when given) and every
    // secret were stored: a link that can never hear or say is not a stored link.
    bool replace(const MacLink::Secrets &screens,
                 const std::optional<Bytes> &channelKey,
                 const MacLink::Names &names);
    // Deletes the listed screens' secrets and the channel key, and both user defaults. Items
    // that the ids do not name are left in place.
    void removeAll();

private:
    static std::string screenAccount(std::string_view id);

    std::optional<Bytes> readScreen(std::string_view id) const;
    void writeIds(const std::vector<std::string> &ids);
};
