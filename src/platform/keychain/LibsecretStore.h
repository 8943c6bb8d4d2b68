#pragma once

#include <memory>

#include "SecretStore.h"

// SecretStore on the Secret Service of the session bus (gnome-keyring, KWallet ...), through
// libsecret. Items carry the attributes "service" and "account" under a schema of their own, and
// new ones go into the default collection. There is no fallback: without a reachable, unlocked
// Secret Service every read is unavailable and every write fails. An item is missing only when
// the search found none and the default collection is unlocked, since a locked collection may
// keep its items from a search. Safe to call from any thread; a watch must be made on the main
// thread, whose event loop serves GLib's main context (as Qt's does on Linux).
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

    SecretLookup<Bytes> find(const SecretQuery &query) override;
    UpdateResult update(const SecretQuery &query, ByteView value) override;
    bool add(const SecretQuery &query, ByteView value) override;
    void remove(const SecretQuery &query) override;
    // Hears the Secret Service's collections announce that they were unlocked, and the service
    // itself come onto the session bus. Null without a session bus.
    std::unique_ptr<Watch> watchUnlocks(std::function<void()> mayRead) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
