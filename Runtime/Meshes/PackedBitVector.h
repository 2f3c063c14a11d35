#pragma once

// Bit-packed vectors of the compressed mesh and the compressed animation
// curves. Item k of a vector of bit size b occupies stream bits k*b to
// k*b + b - 1; stream bit n is bit n mod 8 of byte n / 8; each item is
// written least significant bit first. The data holds ceil(items * b / 8)
// bytes and the bits of the last byte beyond the last item are 0.
//
// Three forms share the stored type "PackedBitVector": floats quantised over
// [start, start + range], unsigned integers, and quaternions (32 bits each,
// see CompressedAnimationCurve.h). Stored data is checked before it is used
// (IsConsistent): a bit size above 32, or fewer data bytes than the items
// need, or more items than any mesh or curve can hold, and the vector is not
// unpacked. Plain data; no state beyond the vector.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializationTypes.h"

// The most items a stored vector may claim (a bound on what a read can make
// a reader allocate). A vector of 0 bits per item has no data that vouches
// for its count, so it is held to a lower bound: twice the vertices a
// compressed mesh may have (its tangent signs), with room to spare.
enum { kMaxPackedItems = 1 << 24, kMaxZeroBitPackedItems = 1 << 18 };

// The smallest number of bits that holds `value` (0 for 0, 32 for values of
// the top bit).
int BitLength(uint32_t value);

struct PackedFloatVector
{
    UInt32 m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data;

    // Packs `chunkCount` chunks of `itemsPerChunk` consecutive floats, chunks
    // `chunkStride` bytes apart. With adjust, the bit size grows by
    // ceil(log2(range)) (clamped to 1-32; a range of 0 keeps it).
    void PackFloats(const float* source, int itemsPerChunk, size_t chunkStride, size_t chunkCount, int bitSize,
                    bool adjustBitSize);
    // Writes chunks back from item `firstItem`; chunkCount -1: all items /
    // itemsPerChunk. False, with nothing written, when the vector is not
    // consistent or holds fewer items than asked for. A bit size of 0
    // unpacks every item as m_Start.
    bool UnpackFloats(float* destination, int itemsPerChunk, size_t chunkStride, size_t firstItem = 0,
                      long long chunkCount = -1) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
    }
};

struct PackedIntVector
{
    UInt32 m_NumItems = 0;
    UInt8 m_BitSize = 0;
    dynamic_array<UInt8> m_Data;

    // The bit size is the bit length of the largest item.
    void PackInts(const uint32_t* source, size_t count);
    void PackInts(const uint16_t* source, size_t count);
    // All m_NumItems items; false (nothing written) when not consistent.
    bool UnpackInts(uint32_t* destination) const;
    bool UnpackInts(uint16_t* destination) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
    }
};

// Bit access over a byte array, least significant bit first. The writer
// ORs into zeroed bytes; both take the whole byte array so that no access
// leaves it (bytes past the end read as 0 and are not written).
void WritePackedBits(uint8_t* data, size_t size, uint64_t bitPosition, int bitCount, uint32_t value);

// Reading takes a 64-bit little-endian window at the item's first byte,
// which holds any item of up to 32 bits whatever its bit offset; near the
// end of the data the window is assembled from the bytes that exist.
inline uint32_t ReadPackedBits(const uint8_t* data, size_t size, uint64_t bitPosition, int bitCount)
{
    if (bitCount <= 0)
        return 0;
    const size_t byte = size_t(bitPosition >> 3);
    uint64_t window = 0;
    if (byte + 8 <= size)
        std::memcpy(&window, data + byte, 8);
    else
        for (size_t i = byte; i < size; ++i)
            window |= uint64_t(data[i]) << (8 * (i - byte));
    const uint64_t mask = bitCount >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << bitCount) - 1;
    return uint32_t((window >> (bitPosition & 7)) & mask);
}

// One item at a time, for decoders that combine several vectors per
// vertex: the value UnpackFloats writes for the item. The vector must be
// consistent and hold the item.
class PackedFloatReader
{
public:
    explicit PackedFloatReader(const PackedFloatVector& vector)
        : m_Data(vector.m_Data.data()), m_Size(vector.m_Data.size()), m_BitSize(vector.m_BitSize),
          m_Denominator(float(double(vector.m_BitSize >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << vector.m_BitSize) - 1)) *
                        (1.0f / vector.m_Range)),
          m_Start(vector.m_Start)
    {
    }
    float Read(uint64_t item) const
    {
        if (m_BitSize == 0)
            return m_Start;
        return float(ReadPackedBits(m_Data, m_Size, item * uint64_t(m_BitSize), m_BitSize)) / m_Denominator + m_Start;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_BitSize;
    float m_Denominator;
    float m_Start;
};

inline uint32_t ReadPackedItem(const PackedIntVector& vector, uint64_t item)
{
    return ReadPackedBits(vector.m_Data.data(), vector.m_Data.size(), item * uint64_t(vector.m_BitSize), vector.m_BitSize);
}
