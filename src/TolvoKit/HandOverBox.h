#pragma once

#include <string_view>

#include "TolvoKit/MacLink.h"

// The sealed hand-over below its payload: the key both ends agree on and the box that carries the
// payload's bytes. MacLink's seal and open wrap the payload around it; tests and the fuzz target
// use it to seal payloads that seal() would never write. Internal to TolvoKit.
namespace MacLink::detail {

// HKDF-SHA256 of the X25519 shared secret, salted with the link id, its info the hand-over label,
// the phone's public key and the Mac key.
Bytes handOverKey(ByteView sharedSecret, std::string_view id, ByteView phoneKey, ByteView macKey);

Sealed
sealBytes(ByteView plaintext, const Request &request, const crypto::X25519PrivateKey &ephemeral);

struct OpenedBytes
{
    Bytes plaintext;
    Bytes key; // the hand-over key
};

OpenedBytes openBytes(std::string_view eph,
                      std::string_view sealed,
                      std::string_view id,
                      const crypto::X25519PrivateKey &privateKey);

} // namespace MacLink::detail
