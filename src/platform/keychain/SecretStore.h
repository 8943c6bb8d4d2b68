#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Bytes.h"

// The items an operation of the secret store reaches: the generic-password items of one service
// and, when it is given, of one account. Nothing else takes part in a search.
struct SecretQuery
{
    std::string service;
    std::optional<std::string> account;

    bool operator==(const SecretQuery &) const = default;
};

// What a read found. Without a value, `unavailable` tells why: false, there is no such item;
// true, the store could not tell (the item or its collection is locked, or the store cannot be
// reached), and nothing may be concluded about the item.
template<class T>
struct SecretLookup
{
    std::optional<T> value{};
    bool unavailable = false;

    static SecretLookup cannotTell() { return {std::nullopt, true}; }

    bool operator==(const SecretLookup &) const = default;

    bool operator==(const T &found) const { return value == found; }
};

// The system's store of secrets. A call blocks until the store has answered, and none of them
// ever asks the user anything: a locked or missing store simply fails. Backends never throw.
class SecretStore
{
public:
    enum class UpdateResult {
        updated,
        notFound,
        failed, // the item exists but could not be changed, or the store could not be asked
    };

    // Held for as long as its owner wants to hear of unlocks.
    class Watch
    {
    public:
        virtual ~Watch() = default;
    };

    virtual ~SecretStore() = default;

    // The bytes of the item that `query` names by service and account.
    virtual SecretLookup<Bytes> find(const SecretQuery &query) = 0;
    // Changes the bytes of the existing item and nothing else about it.
    virtual UpdateResult update(const SecretQuery &query, ByteView value) = 0;
    // Adds an item that stays on this machine; true when it is stored.
    virtual bool add(const SecretQuery &query, ByteView value) = 0;
    // Deletes every item the query matches: one account's, or without an account all of the
    // service's. What cannot be deleted stays, unreported.
    virtual void remove(const SecretQuery &query) = 0;
    // Calls `mayRead` on the main thread whenever items that could not be read may have become
    // readable (a collection was unlocked, or the store came up), until the watch is dropped.
    // Null where nothing announces that.
    virtual std::unique_ptr<Watch> watchUnlocks(std::function<void()> mayRead) = 0;
};
