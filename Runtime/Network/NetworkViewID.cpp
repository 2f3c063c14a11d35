/*
 * Turns view ids into the compact bit form that state packets carry, and back. CompactViewIDBits
 * alone decides between 16 bits, 32 bits and refusal, and WriteCompactViewID lays out the fields
 * for that size. ReadCompactViewID learns size and kind from the leading bits, so the field widths
 * in writer and reader must change together.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/NetworkLog.h"

using NetworkTransport::BitStream;

std::string NetworkViewID::ToString() const
{
    if (IsScene())
        return Format("SceneID: %u Level Prefix: %u", id, levelPrefix);
    return Format("AllocatedID: %u", id);
}

// The short form is 1 form bit, 1 kind bit and 14 of payload; the long form is 2, 1 and 29. A
// scene id shares the payload with its prefix: id 1000 fits 16 bits with prefix 3 but needs 32
// with prefix 20, and id 20000 gives 0, not encodable.
int CompactViewIDBits(const NetworkViewID& viewID)
{
    if (viewID.IsScene())
    {
        if (viewID.id < 1024 && viewID.levelPrefix <= 15)
            return 16;
        if (viewID.id <= 16383 && viewID.levelPrefix <= 32767)
            return 32;
        return 0;
    }
    if (viewID.id <= 16383)
        return 16;
    if (viewID.id <= (1u << 29) - 1)
        return 32;
    return 0;
}

bool WriteCompactViewID(BitStream& stream, const NetworkViewID& viewID)
{
    const int bits = CompactViewIDBits(viewID);
    // Checked before the first write, so a refused id leaves no partial bits in the stream.
    if (bits == 0)
    {
        NetworkError("View ID %s is beyond the encodable range and was not sent", viewID.ToString().c_str());
        return false;
    }
    if (bits == 16)
    {
        stream.Write(false);
        if (viewID.IsScene())
        {
            stream.Write(false);
            stream.WriteBE(viewID.levelPrefix, 4);
            stream.WriteBE(viewID.id, 10);
        }
        else
        {
            stream.Write(true);
            stream.WriteBE(viewID.id, 14);
        }
        return true;
    }
    stream.Write(true);
    stream.Write(false);
    if (viewID.IsScene())
    {
        stream.Write(false);
        stream.WriteBE(viewID.levelPrefix, 15);
        stream.WriteBE(viewID.id, 14);
    }
    else
    {
        stream.Write(true);
        stream.WriteBE(viewID.id, 29);
    }
    return true;
}

bool ReadCompactViewID(BitStream& stream, NetworkViewID& viewID)
{
    viewID = NetworkViewID();
    const size_t start = stream.GetReadOffset();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false, widest = false, allocated = false;
    stream.Read(longForm);
    if (longForm)
    {
        stream.Read(widest);
        if (stream.GetNumberOfUnreadBits() < (widest ? 62u : 30u))
        {
            // Two bits were already read to learn the size; going back to the start means a failed
            // read consumes nothing.
            stream.SetReadOffset(start);
            return false;
        }
        if (widest)
            return true;
    }
    stream.Read(allocated);
    uint32_t prefix = 0, id = 0;
    if (!longForm)
    {
        if (!allocated)
            stream.ReadBE(prefix, 4);
        stream.ReadBE(id, allocated ? 14 : 10);
    }
    else
    {
        if (!allocated)
            stream.ReadBE(prefix, 15);
        stream.ReadBE(id, allocated ? 29 : 14);
    }
    viewID.levelPrefix = prefix;
    viewID.id = id;
    viewID.type = allocated ? NetworkViewID::kAllocated : NetworkViewID::kScene;
    return true;
}
