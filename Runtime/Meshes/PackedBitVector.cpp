/*
 * Packs floats and unsigned integers into a contiguous bit stream and expands them again. Packing
 * scans the source first, because the bit size must be known before the data array can be sized
 * and zeroed; only then are items ORed in one after another through WritePackedBits. Unpacking
 * goes the other way: the count and bit size are checked against the data length, then items are
 * read with ReadPackedBits and, for floats, scaled back in blocks. The vector's own fields are the
 * only state that links the two directions.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
inline uint32_t MaxValue(int bitSize)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own. 5 bits
    // give 31, 0 bits give 0.
    return bitSize >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bitSize) - 1;
}

bool DataHoldsItems(size_t dataSize, uint32_t items, int bitSize)
{
    // With 0 bits the size test below passes for every count, so the lower item limit is the only
    // bound there.
    if (bitSize > 32 || items > uint32_t(kMaxPackedItems) || (bitSize == 0 && items > uint32_t(kMaxZeroBitPackedItems)))
        return false;
    // Rounds up to whole bytes: 3 items of 5 bits are 15 bits and need 2 bytes. Surplus bytes are
    // accepted.
    return dataSize >= (uint64_t(items) * uint64_t(bitSize) + 7) / 8;
}

template <class T>
void PackIntegers(PackedIntVector& vector, const T* source, size_t count)
{
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = source[i] > largest ? uint32_t(source[i]) : largest;
    // The bit length comes from the integer itself: sized in single
    // precision, a largest item of 2^31 or more would round to 2^31 and lose
    // its top bit (a colour word with alpha 128 would decode with alpha 0).
    const int bitSize = BitLength(largest);
    // If all items are 0, the bit size is 0 and no data is stored; the count alone restores the
    // zeros.
    vector.m_NumItems = UInt32(count);
    vector.m_BitSize = UInt8(bitSize);
    vector.m_Data.clear();
    vector.m_Data.resize_initialized((uint64_t(count) * uint64_t(bitSize) + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i)
        WritePackedBits(vector.m_Data.data(), vector.m_Data.size(), uint64_t(i) * bitSize, bitSize, uint32_t(source[i]));
}

template <class T>
bool UnpackIntegers(const PackedIntVector& vector, T* destination)
{
    if (!vector.IsConsistent())
        return false;
    if (vector.m_NumItems == 0)
        return true; // the arrays may be null
    // A bit size of 0 ends in the general loop, where ReadPackedBits returns 0 for each item.
    // Items wider than T keep only their low bits.
    const int bitSize = vector.m_BitSize;
    const uint8_t* data = vector.m_Data.data();
    const size_t size = vector.m_Data.size();
    const uint32_t count = vector.m_NumItems;
    // Items of a whole number of bytes are the data's little-endian values.
    if (bitSize == 8 * int(sizeof(T)))
        std::memcpy(destination, data, size_t(count) * sizeof(T));
    else if (bitSize == 8)
        for (uint32_t i = 0; i < count; ++i)
            destination[i] = T(data[i]);
    else
        for (uint32_t i = 0; i < count; ++i)
            destination[i] = T(ReadPackedBits(data, size, uint64_t(i) * bitSize, bitSize));
    return true;
}

struct FloatUnpacking
{
    const uint8_t* data;
    size_t size;
    int bitSize;
    // Stored steps per unit of value, so an item decodes as stored / denominator + start. With 8
    // bits and a range of 2 it is 127.5, and a stored 255 gives start + 2.
    float denominator;
    float start;
};

// `chunkCount` chunks of kItems floats from item `first`, chunks `stride`
// bytes apart. The items are read in blocks of whole chunks and converted
// together: a fixed-length loop the compiler turns into vector divisions
// (the same operations, so the same values as one at a time).
template <int kItems>
void UnpackChunks(const FloatUnpacking& in, uint8_t* out, size_t stride, uint64_t first, uint64_t chunkCount)
{
    // For 3 items per chunk a block is 21 chunks, or 63 items; the 64th slot is converted too but
    // never copied out.
    enum { kChunksPerBlock = 64 / kItems, kBlock = 64 };
    // Zeroed because the conversion loop runs over all 64 slots even when fewer were read.
    int32_t items[kBlock] = {};
    float values[kBlock];
    uint64_t position = first * uint64_t(in.bitSize);
    for (uint64_t done = 0; done < chunkCount;)
    {
        // The last block may be short: 50 chunks of 3 run as 21, 21 and 8.
        const int chunks = int(std::min<uint64_t>(kChunksPerBlock, chunkCount - done));
        const int n = chunks * kItems;
        if (in.bitSize == 0)
            for (int k = 0; k < kBlock; ++k)
                values[k] = in.start;
        else if (in.bitSize < 32)
        {
            // Below 32 bits an item fits a signed int, so the int32_t conversion keeps its value;
            // 32-bit items need the unsigned path.
            for (int k = 0; k < n; ++k, position += uint64_t(in.bitSize))
                items[k] = int32_t(ReadPackedBits(in.data, in.size, position, in.bitSize));
            for (int k = 0; k < kBlock; ++k)
                values[k] = float(items[k]) / in.denominator + in.start;
        }
        else
            for (int k = 0; k < n; ++k, position += 32)
                values[k] = float(ReadPackedBits(in.data, in.size, position, 32)) / in.denominator + in.start;
        for (int c = 0; c < chunks; ++c, out += stride)
            std::memcpy(out, &values[c * kItems], kItems * 4);
        done += uint64_t(chunks);
    }
}
} // namespace

int BitLength(uint32_t value)
{
    // __builtin_clz is undefined for 0.
    return value == 0 ? 0 : 32 - __builtin_clz(value);
}

void WritePackedBits(uint8_t* data, size_t size, uint64_t bitPosition, int bitCount, uint32_t value)
{
    const uint64_t bits = uint64_t(value) & MaxValue(bitCount);
    size_t byte = size_t(bitPosition >> 3);
    int shift = int(bitPosition & 7);
    // Up to 32 bits shifted by up to 7 take 39 bits, hence the 64-bit type.
    uint64_t pending = bits << shift;
    // Starting at -shift counts the bits of the first byte that belong to earlier items. 7 bits at
    // position 13 have shift 5, so written runs -5, 3 and two bytes are touched.
    for (int written = -shift; written < bitCount && byte < size; written += 8, ++byte, pending >>= 8)
        data[byte] |= uint8_t(pending);
}

// --- Floats ----------------------------------------------------------------------

void PackedFloatVector::PackFloats(const float* source, int itemsPerChunk, size_t chunkStride, size_t chunkCount,
                                   int bitSize, bool adjustBitSize)
{
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    const uint8_t* chunks = reinterpret_cast<const uint8_t*>(source);
    for (size_t c = 0; c < chunkCount; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(chunks + c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float x;
            std::memcpy(&x, chunk + i, 4);
            // Two separate tests, since the first value must set both bounds. A NaN fails both and
            // leaves the range alone.
            if (x > maximum)
                maximum = x;
            if (x < minimum)
                minimum = x;
        }
    }
    m_Range = maximum - minimum;
    if (adjustBitSize && m_Range == std::numeric_limits<float>::infinity())
        bitSize = 32; // values at both ends of the float range
    else if (adjustBitSize && m_Range > 0.0f)
    {
        // Rounding to float absorbs the tiny error of the double quotient, which could otherwise
        // lift an exact power of two to the next integer in ceil.
        const float log2Range = float(std::log(double(m_Range)) / 0.6931471805599453);
        // The requested size thus acts as precision per unit: 10 bits with a range of 5 become 13,
        // with a range of 0.1 they become 7.
        bitSize += int(std::ceil(log2Range));
        // A range at most 2^-(bit size) would leave no bit at all, and a
        // vector of 0 bits cannot give its values back: one bit keeps both
        // ends of the range.
        if (bitSize < 1)
            bitSize = 1;
    }
    if (bitSize > 32)
        bitSize = 32;
    if (bitSize < 0)
        bitSize = 0;
    m_Start = minimum;
    m_NumItems = UInt32(size_t(itemsPerChunk) * chunkCount);
    m_BitSize = UInt8(bitSize);
    m_Data.clear();
    m_Data.resize_initialized((uint64_t(m_NumItems) * uint64_t(bitSize) + 7) / 8, 0);

    // A range of 0 makes this infinite; 0 times infinity is then NaN, which is stored as 0 below.
    const float scale = 1.0f / m_Range;
    const uint32_t maxValue = MaxValue(bitSize);
    const float levels = float(maxValue);
    uint64_t position = 0;
    for (size_t c = 0; c < chunkCount; ++c)
    {
        const float* chunk = reinterpret_cast<const float*>(chunks + c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i, position += uint64_t(bitSize))
        {
            float x;
            std::memcpy(&x, chunk + i, 4);
            float v = (x - m_Start) * scale;
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); // NaN stays NaN
            const float q = v * levels;
            // Remains 0 for NaN, as both comparisons fail, so such an item decodes as m_Start.
            uint32_t stored = 0;
            // From 25 bits up, float(maxValue) rounds up to a power of two, so converting q
            // directly could exceed the bit size, or overflow at 32 bits. Other values are
            // truncated: 0.5 in a range of 0 to 1 with 8 bits gives 127.5 and stores 127.
            if (q >= float(maxValue))
                stored = maxValue;
            else if (q > 0.0f)
                stored = uint32_t(q);
            WritePackedBits(m_Data.data(), m_Data.size(), position, bitSize, stored);
        }
    }
}

bool PackedFloatVector::UnpackFloats(float* destination, int itemsPerChunk, size_t chunkStride, size_t firstItem,
                                     long long chunkCount) const
{
    if (!IsConsistent() || itemsPerChunk <= 0)
        return false;
    // Integer division drops an incomplete last chunk: 10 items in chunks of 3 give 3 chunks.
    if (chunkCount < 0)
        chunkCount = (long long)(m_NumItems / uint32_t(itemsPerChunk));
    if (uint64_t(firstItem) + uint64_t(chunkCount) * uint64_t(itemsPerChunk) > m_NumItems)
        return false;
    // Multiplying by the reciprocal must stay the same expression as in the reader, or the last
    // bits of the results could differ. For a range of 0 the denominator is infinite and every
    // item decodes as m_Start.
    const float denominator = float(double(MaxValue(m_BitSize))) * (1.0f / m_Range); // as PackedFloatReader
    const FloatUnpacking unpacking {m_Data.data(), m_Data.size(), m_BitSize, denominator, m_Start};
    const uint64_t first = uint64_t(firstItem);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    switch (itemsPerChunk)
    {
        case 1: UnpackChunks<1>(unpacking, out, chunkStride, first, uint64_t(chunkCount)); break;
        case 2: UnpackChunks<2>(unpacking, out, chunkStride, first, uint64_t(chunkCount)); break;
        case 3: UnpackChunks<3>(unpacking, out, chunkStride, first, uint64_t(chunkCount)); break;
        default:
            // Each chunk is unpacked as a run of single floats 4 bytes apart, while out moves by
            // the real stride. With 4 items per chunk, chunk 2 starts at item first + 8.
            for (long long c = 0; c < chunkCount; ++c, out += chunkStride)
                UnpackChunks<1>(unpacking, out, 4, first + uint64_t(c) * uint64_t(itemsPerChunk), uint64_t(itemsPerChunk));
            break;
    }
    return true;
}

bool PackedFloatVector::IsConsistent() const
{
    // Covers count, bit size and data length only; m_Range and m_Start may hold any float.
    return DataHoldsItems(m_Data.size(), m_NumItems, m_BitSize);
}

// --- Integers --------------------------------------------------------------------------

void PackedIntVector::PackInts(const uint32_t* source, size_t count)
{
    PackIntegers(*this, source, count);
}

void PackedIntVector::PackInts(const uint16_t* source, size_t count)
{
    PackIntegers(*this, source, count);
}

bool PackedIntVector::UnpackInts(uint32_t* destination) const
{
    return UnpackIntegers(*this, destination);
}

bool PackedIntVector::UnpackInts(uint16_t* destination) const
{
    // Items of more than 16 bits are cut to their low 16 bits, and the result is still true.
    return UnpackIntegers(*this, destination);
}

bool PackedIntVector::IsConsistent() const
{
    return DataHoldsItems(m_Data.size(), m_NumItems, m_BitSize);
}
