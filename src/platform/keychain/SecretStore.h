#pragma once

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

    virtual ~SecretStore() = default;

    // The bytes of the item that `query` names by service and account; none when there is no
    // such item, it is locked, or the store cannot be reached.
    virtual std::optional<Bytes> find(const SecretQuery &query) = 0;
    // Changes the bytes of the existing item and nothing else about it.
    virtual UpdateResult update(const SecretQuery &query, ByteView value) = 0;
    // Adds an item that stays on this machine; true when it is stored.
    virtual bool add(const SecretQuery &query, ByteView value) = 0;
    // Deletes every item the query matches: one account's, or without an account all of the
    // service's. What cannot be deleted stays, unreported.
    virtual void remove(const SecretQuery &query) = 0;
};
