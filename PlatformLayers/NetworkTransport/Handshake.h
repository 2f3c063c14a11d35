#pragma once

// The messages of the transport's control channel: the connect handshake
// (HELLO, CHALLENGE, RESPONSE, ACCEPT) and the clock pings (PING, PONG).
// Each message is its type byte and its fields, numbers most significant
// byte first. Write writes the type byte too; Read starts after it and
// fails, leaving the message partly filled, when the stream runs short.
//
// HELLO      version (u32), client GUID (u64), client nonce (32 bytes),
//            client time (u64)
// CHALLENGE  server GUID, server nonce (32), echoed client time, server
//            time, sealed (1 bit) [, server X25519 key (32)]
// RESPONSE   echoed server time, client time, sealed (1 bit) [, client key
//            (32), the proof sealed (72 bytes)] or the proof (32 bytes)
// ACCEPT     the client's address as the server sees it
// PING       sender time; PONG  echoed sender time, answering peer's time

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/NetworkTransport/BitStream.h"

namespace NetworkTransport
{
namespace Handshake
{
const uint32_t kProtocolVersion = 1;
const size_t kNonceBytes = 32;
const size_t kKeyBytes = 32;
const size_t kProofBytes = 32;
// A sealed proof: its nonce (24), the proof, its tag (16).
const size_t kSealedProofBytes = 24 + kProofBytes + 16;

enum ControlType : uint8_t
{
    kHello = 1,
    kChallenge = 2,
    kResponse = 3,
    kAccept = 4,
    kPing = 5,
    kPong = 6,
};

struct Hello
{
    uint32_t version = kProtocolVersion;
    NetworkGUID guid;
    uint8_t nonce[kNonceBytes] = {};
    uint64_t time = 0;
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

struct Challenge
{
    NetworkGUID guid;
    uint8_t nonce[kNonceBytes] = {};
    uint64_t echo = 0;
    uint64_t time = 0;
    bool sealed = false;
    uint8_t key[kKeyBytes] = {};
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

struct Response
{
    uint64_t echo = 0;
    uint64_t time = 0;
    bool sealed = false;
    uint8_t key[kKeyBytes] = {};
    // kSealedProofBytes when sealed, else kProofBytes.
    uint8_t proof[kSealedProofBytes] = {};
    size_t ProofLength() const { return sealed ? kSealedProofBytes : kProofBytes; }
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

struct Accept
{
    SystemAddress address;
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

struct Ping
{
    uint64_t time = 0;
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};

struct Pong
{
    uint64_t echo = 0;
    uint64_t time = 0;
    void Write(BitStream& out) const;
    bool Read(BitStream& in);
};
} // namespace Handshake
} // namespace NetworkTransport
