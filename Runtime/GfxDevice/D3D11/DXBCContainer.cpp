/*
 * Looks up chunks in compiled shader containers and assembles new containers with their checksum.
 * FindChunk and ParseChunks share two bounds checks: UsableContainerEnd settles where the
 * container ends, then ChunkAt tests an offset table entry against that end before the chunk is
 * used. BuildContainer works the other way: it adds up the chunk sizes, sizes the buffer, and has
 * WriteContainer copy the chunks and compute the checksum last. The writing side takes the sizes
 * in the chunk headers as given, so its chunk pointers must already be known to be whole.
 */
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"

#include <cstring>

uint32_t ReadDXBCWord(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

static void WriteWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Reads the second header word, just after the four-character code. The result leaves out the 8
// header bytes, and nothing is checked here: the caller must know that 8 bytes are readable.
uint32_t GetChunkDataSize(const void* chunk)
{
    return ReadDXBCWord(static_cast<const uint8_t*>(chunk) + 4);
}

namespace
{
// The end of the usable bytes of a container with the right magic and a
// header and offset table inside the block, or 0 when it has none: the
// smaller of the block's size and the total size the header states.
size_t UsableContainerEnd(const uint8_t* c, size_t size)
{
    // The size test comes before the magic is read, because a block shorter than 4 bytes has no
    // complete first word.
    if (c == nullptr || size < 4 || ReadDXBCWord(c) != kDXBCMagic)
        return 0;
    if (size < kDXBCHeaderSize)
        return 0;
    const size_t total = ReadDXBCWord(c + 24);
    if (total < kDXBCHeaderSize || total > size)
        return 0;
    // The count is widened to 64 bits before it is multiplied. In 32 bits a count of 0x40000000
    // times 4 would wrap to 0 and pass the test.
    const uint64_t count = ReadDXBCWord(c + 28);
    if (kDXBCHeaderSize + 4 * count > total)
        return 0;
    // The stated total is the limit from here on, even in a larger block: with 200 bytes given and
    // 160 stated, a chunk that ends at 170 is refused.
    return total;
}

// The chunk at table entry `i`, or null when its header or data reaches past `end`.
const uint8_t* ChunkAt(const uint8_t* c, size_t end, size_t i)
{
    // Offset and data size are 64-bit so that their sums cannot wrap: an offset of 0xFFFFFFFC plus
    // 8 stays above `end` instead of becoming 4.
    const uint64_t offset = ReadDXBCWord(c + kDXBCHeaderSize + 4 * i);
    if (offset + kDXBCChunkHeaderSize > end)
        return nullptr;
    const uint64_t dataSize = ReadDXBCWord(c + offset + 4);
    if (offset + kDXBCChunkHeaderSize + dataSize > end)
        return nullptr;
    return c + offset;
}
} // namespace

const uint8_t* FindChunk(const void* container, size_t size, uint32_t fourCC)
{
    const uint8_t* c = static_cast<const uint8_t*>(container);
    const size_t end = UsableContainerEnd(c, size);
    if (end == 0)
        return nullptr;
    const uint32_t count = ReadDXBCWord(c + 28);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* chunk = ChunkAt(c, end, i);
        // A bad entry ends the search, even if a later entry would match. Entries behind a match
        // are not looked at, so a hit does not prove the whole table good; ParseChunks does check
        // the whole table.
        if (chunk == nullptr)
            return nullptr;
        if (ReadDXBCWord(chunk) == fourCC)
            return chunk;
    }
    return nullptr;
}

DXBCChunkList* ParseChunks(const void* container, size_t size)
{
    const uint8_t* c = static_cast<const uint8_t*>(container);
    const size_t end = UsableContainerEnd(c, size);
    if (end == 0)
        return nullptr;
    const uint32_t count = ReadDXBCWord(c + 28);
    // Checked before anything is allocated.
    for (uint32_t i = 0; i < count; ++i)
        if (ChunkAt(c, end, i) == nullptr)
            return nullptr;
    // The list points into the caller's block, which must outlive it. A valid container with no
    // chunks gives an empty list, not null.
    DXBCChunkList* list = new DXBCChunkList;
    list->container = c;
    list->chunks.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        list->chunks.push_back(ChunkAt(c, end, i));
    return list;
}

void FreeChunkList(DXBCChunkList* list)
{
    delete list;
}

size_t ComputeContainerSize(const uint8_t* const* chunks, size_t count)
{
    size_t total = kDXBCHeaderSize;
    // Each chunk costs 4 bytes in the offset table, its 8-byte header and its data. One chunk with
    // 20 data bytes gives 32 + 4 + 8 + 20 = 64.
    for (size_t i = 0; i < count; ++i)
        total += 4 + kDXBCChunkHeaderSize + GetChunkDataSize(chunks[i]);
    return total;
}

void WriteContainer(const uint8_t* const* chunks, size_t count, uint8_t* output, size_t totalSize)
{
    WriteWord(output, kDXBCMagic);
    std::memset(output + 4, 0, 16);
    WriteWord(output + 20, 1);
    WriteWord(output + 24, uint32_t(totalSize));
    WriteWord(output + 28, uint32_t(count));
    // Offsets count from the start of the container, and the chunks follow the table without
    // padding. With two chunks the first lies at 32 + 8 = 40; if it has 20 data bytes, the second
    // lies at 68.
    size_t offset = kDXBCHeaderSize + 4 * count;
    for (size_t i = 0; i < count; ++i)
    {
        WriteWord(output + kDXBCHeaderSize + 4 * i, uint32_t(offset));
        const size_t bytes = kDXBCChunkHeaderSize + GetChunkDataSize(chunks[i]);
        std::memcpy(output + offset, chunks[i], bytes);
        offset += bytes;
    }
    // Must stay the last step, since the checksum covers the size, the count, the offset table and
    // the chunks written above. It starts at byte 20 and so leaves out its own field.
    ComputeContainerChecksum(output + 20, totalSize - 20, output + 4);
}

void BuildContainer(const uint8_t* const* chunks, size_t count, std::vector<uint8_t>& bytes)
{
    // The chunks must not lie inside `bytes`: growing the vector can move its storage, and
    // WriteContainer overwrites it from the start.
    const size_t total = ComputeContainerSize(chunks, count);
    if (bytes.capacity() < total)
        bytes.reserve(total);
    bytes.resize(total);
    WriteContainer(chunks, count, bytes.data(), total);
}

// ---------------------------------------------------------------------------
// The checksum: RFC 1321's compression function unchanged.

namespace
{
constexpr uint32_t kRoundConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// `n` must be 1 to 31, because a shift by 32 is undefined for a 32-bit value. The steps below use
// 4 to 23.
inline uint32_t Rotate(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The 64 steps written out, so that each step's function, message word,
// constant and rotation are fixed at compile time.
#define KAVIO_MD5_STEP(f, a, b, c, d, x, k, s) a = b + Rotate((a + x + k) + f(b, c, d), s)
// Selects bit by bit: c where b is set, otherwise d. G does the same with d choosing between b and
// c.
#define KAVIO_MD5_F(b, c, d) (d ^ (b & (c ^ d)))
#define KAVIO_MD5_G(b, c, d) (c ^ (d & (b ^ c)))
#define KAVIO_MD5_H(b, c, d) (b ^ c ^ d)
#define KAVIO_MD5_I(b, c, d) (c ^ (b | ~d))

// Mixes one 64-byte block into the state. The four variables swap roles from step to step and are
// back in place after four, which is why the loops advance by 4.
void Compress(uint32_t state[4], const uint8_t block[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = LoadWord(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    const uint32_t* k = kRoundConstants;
#pragma GCC unroll 4
    for (int i = 0; i < 16; i += 4)
    {
        KAVIO_MD5_STEP(KAVIO_MD5_F, a, b, c, d, m[i + 0], k[i + 0], 7);
        KAVIO_MD5_STEP(KAVIO_MD5_F, d, a, b, c, m[i + 1], k[i + 1], 12);
        KAVIO_MD5_STEP(KAVIO_MD5_F, c, d, a, b, m[i + 2], k[i + 2], 17);
        KAVIO_MD5_STEP(KAVIO_MD5_F, b, c, d, a, m[i + 3], k[i + 3], 22);
    }
#pragma GCC unroll 4
    for (int i = 16; i < 32; i += 4)
    {
        // The message words are taken in a different order in each round. Here i = 16 gives words
        // 1, 6, 11 and 0, and i = 20 goes on with 5.
        KAVIO_MD5_STEP(KAVIO_MD5_G, a, b, c, d, m[(5 * i + 1) & 15], k[i + 0], 5);
        KAVIO_MD5_STEP(KAVIO_MD5_G, d, a, b, c, m[(5 * i + 6) & 15], k[i + 1], 9);
        KAVIO_MD5_STEP(KAVIO_MD5_G, c, d, a, b, m[(5 * i + 11) & 15], k[i + 2], 14);
        KAVIO_MD5_STEP(KAVIO_MD5_G, b, c, d, a, m[(5 * i + 16) & 15], k[i + 3], 20);
    }
#pragma GCC unroll 4
    for (int i = 32; i < 48; i += 4)
    {
        KAVIO_MD5_STEP(KAVIO_MD5_H, a, b, c, d, m[(3 * i + 5) & 15], k[i + 0], 4);
        KAVIO_MD5_STEP(KAVIO_MD5_H, d, a, b, c, m[(3 * i + 8) & 15], k[i + 1], 11);
        KAVIO_MD5_STEP(KAVIO_MD5_H, c, d, a, b, m[(3 * i + 11) & 15], k[i + 2], 16);
        KAVIO_MD5_STEP(KAVIO_MD5_H, b, c, d, a, m[(3 * i + 14) & 15], k[i + 3], 23);
    }
#pragma GCC unroll 4
    for (int i = 48; i < 64; i += 4)
    {
        KAVIO_MD5_STEP(KAVIO_MD5_I, a, b, c, d, m[(7 * i) & 15], k[i + 0], 6);
        KAVIO_MD5_STEP(KAVIO_MD5_I, d, a, b, c, m[(7 * i + 7) & 15], k[i + 1], 10);
        KAVIO_MD5_STEP(KAVIO_MD5_I, c, d, a, b, m[(7 * i + 14) & 15], k[i + 2], 15);
        KAVIO_MD5_STEP(KAVIO_MD5_I, b, c, d, a, m[(7 * i + 21) & 15], k[i + 3], 21);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef KAVIO_MD5_STEP
#undef KAVIO_MD5_F
#undef KAVIO_MD5_G
#undef KAVIO_MD5_H
#undef KAVIO_MD5_I
} // namespace

void ComputeContainerChecksum(const void* data, size_t length, uint8_t result[16])
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t state[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    // The mask keeps the product within 32 bits. For 40 bytes the bit count is 320 and the last
    // word is 81, a quarter of the bit count with the lowest bit set.
    const uint32_t bitCount = uint32_t((length & 0x1FFFFFFFu) * 8);
    const uint32_t lastWord = uint32_t((length & 0x1FFFFFFFu) * 2 + 1);

    const size_t whole = length / 64;
    for (size_t i = 0; i < whole; ++i)
        Compress(state, bytes + 64 * i);
    const uint8_t* rest = bytes + 64 * whole;
    const size_t r = length - 64 * whole;

    uint8_t block[64];
    // The last block needs 4 bytes for the bit count, the rest, the 0x80 marker and 4 bytes for
    // the last word. With r = 55 the marker lands on byte 59 and just fits; r = 56 would put it on
    // byte 60, under the last word, so a second block is used and the bit count opens that one.
    if (r >= 56)
    {
        std::memset(block, 0, sizeof block);
        std::memcpy(block, rest, r);
        block[r] = 0x80;
        Compress(state, block);
        std::memset(block, 0, sizeof block);
        WriteWord(block, bitCount);
        WriteWord(block + 60, lastWord);
        Compress(state, block);
    }
    else
    {
        std::memset(block, 0, sizeof block);
        WriteWord(block, bitCount);
        if (r > 0)
            std::memcpy(block + 4, rest, r);
        block[4 + r] = 0x80;
        WriteWord(block + 60, lastWord);
        Compress(state, block);
    }
    for (int i = 0; i < 4; ++i)
        WriteWord(result + 4 * i, state[i]);
}
