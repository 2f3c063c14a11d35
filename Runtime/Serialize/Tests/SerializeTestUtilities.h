#pragma once

// Round-trip helpers for tests: write through StreamedBinaryWrite into a byte
// array, read back through the streamed or the safe reader.

#include <vector>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// Big-endian with kSwap.
template <bool kSwap, class T>
std::vector<UInt8> WriteToBytesInOrder(T& object, UInt32 flags = 0)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<kSwap> writer(flags);
    writer.Init(provider);
    writer.Transfer(object, "Base");
    writer.FinishWriting();
    return bytes;
}

template <class T>
std::vector<UInt8> WriteToBytes(T& object, UInt32 flags = 0)
{
    return WriteToBytesInOrder<false>(object, flags);
}

// Returns the end position of the read.
template <bool kSwap, class T>
size_t ReadFromBytes(const std::vector<UInt8>& bytes, T& object, UInt32 flags = 0)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(flags | (kSwap ? UInt32(kTransferSwapEndian) : 0u));
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    return reader.End();
}

template <class T>
size_t SafeReadFromBytes(const std::vector<UInt8>& bytes, const TypeTree& stored, T& object, UInt32 flags = 0)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(flags);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
    return reader.End();
}
