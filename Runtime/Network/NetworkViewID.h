#pragma once

// The id every peer knows a network view by: a level prefix, an id and a
// type (1 a scene view id, any other value an id allocated at run time).
// Equal when all three fields are; the unassigned id is all zero.
//
// On the wire an id takes 16 or 32 bits (the short form when it fits):
//   short scene id      0 0 prefix(4) id(10)      id < 1024, prefix <= 15
//   long scene id       1 0 0 prefix(15) id(14)    id <= 16383, prefix <= 32767
//   short allocated id  0 1 id(14)                 id <= 16383
//   long allocated id   1 0 1 id(29)               id <= 2^29 - 1
// An id outside these ranges is refused with a log line and nothing is
// written. Reading with fewer than 16 bits left (or 30 after "1 0") fails
// with the id all zero and the read position where it was; the 64-bit form
// ("1 1", 62 more bits present) reads as zero with success and takes no
// further bits.

#include <cstdint>
#include <string>

#include "PlatformLayers/NetworkTransport/BitStream.h"

struct NetworkViewID
{
    enum
    {
        kAllocated = 0,
        kScene = 1,
    };

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    static NetworkViewID Allocated(uint32_t id)
    {
        NetworkViewID viewID;
        viewID.id = id;
        return viewID;
    }
    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix)
    {
        NetworkViewID viewID;
        viewID.levelPrefix = levelPrefix;
        viewID.id = id;
        viewID.type = kScene;
        return viewID;
    }
    static NetworkViewID Unassigned() { return NetworkViewID(); }

    bool IsScene() const { return type == kScene; }
    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // "SceneID: %u Level Prefix: %u" (id, prefix) or "AllocatedID: %u".
    std::string ToString() const;

    // The stored form in a saved network view: "m_ID", "m_Type" (the level
    // prefix is not saved).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};

// The number of bits the compact form of the id takes: 16, 32, or 0 when it
// cannot be encoded.
int CompactViewIDBits(const NetworkViewID& viewID);

// Writes the compact form; an id outside the ranges logs an error and
// writes nothing (false).
bool WriteCompactViewID(NetworkTransport::BitStream& stream, const NetworkViewID& viewID);

// Reads a compact form (see above).
bool ReadCompactViewID(NetworkTransport::BitStream& stream, NetworkViewID& viewID);
