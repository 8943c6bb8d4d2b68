#pragma once

#include <memory>

#include "SecretStore.h"

// SecretStore on the Secret Service of the session bus (gnome-keyring, KWallet ...), through
// libsecret. Items carry the attributes "service" and "account" under a schema of their own, and
// new ones go into the default collection. There is no fallback: without a reachable, unlocked
// Secret Service every read gives none and every write fails. Safe to call from any thread.
//
// Unlike the keychain of other systems, the Secret Service has no "readable after the first
// unlock, on this device only" class: the default collection is unlocked with the session, and
// it is never synchronised elsewhere.
class LibsecretStore final : public SecretStore
{
public:
    LibsecretStore();
    ~LibsecretStore() override;

    LibsecretStore(const LibsecretStore &) = delete;
    LibsecretStore &operator=(const LibsecretStore &) = delete;

    std::optional<Bytes> find(const SecretQuery &query) override;
    UpdateResult update(const SecretQuery &query, ByteView value) override;
    bool add(const SecretQuery &query, ByteView value) override;
    void remove(const SecretQuery &query) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
