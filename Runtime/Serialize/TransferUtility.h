#pragma once

// Moving an object through memory: write it to a byte array with
// StreamedBinaryWrite<false>, read it back with StreamedBinaryRead<false>. Any
// class with a Transfer member template works; engine objects pass through
// their own Transfer body.

#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Empties `bytes` and writes `object` into it with `flags`; logs "Error while
// writing serialized data." when the writing fails or the array's size differs
// from the written length.
template <class T>
void WriteObjectToBytes(T& object, std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags)
{
    bytes.clear();
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<false> writer(flags);
    writer.Init(provider);
    writer.Transfer(object, "Base");
    size_t written = writer.GetCachedWriter().GetPosition();
    if (!writer.FinishWriting() || bytes.size() != written)
        ErrorString("Error while writing serialized data.");
}

// Reads `object` from `bytes` with `flags`; logs "Error while reading
// serialized data." when the read ends beyond the array (the reader also
// reports the first out-of-range read itself). True when the read fit.
template <class T>
bool ReadObjectFromBytes(T& object, const std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader(flags);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    bool outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    size_t end = reader.End();
    if (outOfBounds || end > bytes.size())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}
