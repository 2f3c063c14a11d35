/*
 * Two one-shot hashes over a byte range. Both consume whole words in a loop, fold in the few bytes
 * left over, and end with shifts and multiplies that spread the last input across the result. They
 * differ in where the length enters: the 32-bit hash mixes it in last, while the 64-bit one puts
 * it into the starting state.
 */
#include "Runtime/Core/Utilities/MurmurHash.h"

#include <cstring>

static inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static inline uint64_t ReadLE64(const uint8_t* p)
{
    return uint64_t(ReadLE32(p)) | uint64_t(ReadLE32(p + 4)) << 32;
}

static const uint32_t kMurmur32M = 0x5bd1e995u;
static const int kMurmur32R = 24;

static inline void MurmurMix(uint32_t& h, uint32_t k)
{
    k *= kMurmur32M;
    k ^= k >> kMurmur32R;
    k *= kMurmur32M;
    h *= kMurmur32M;
    h ^= k;
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The length block is the length as a 32-bit word, as in the reference.
    uint32_t lengthWord = uint32_t(length);
    uint32_t h = seed;
    size_t remaining = length;
    while (remaining >= 4)
    {
        MurmurMix(h, ReadLE32(p));
        p += 4;
        remaining -= 4;
    }
    uint32_t t = 0;
    switch (remaining)
    {
        case 3: t ^= uint32_t(p[2]) << 16; [[fallthrough]];
        case 2: t ^= uint32_t(p[1]) << 8; [[fallthrough]];
        case 1: t ^= uint32_t(p[0]);
    }
    // Runs even when no bytes remain and t is 0, because it still multiplies h once; skipping it
    // would change the hash of each length divisible by four.
    MurmurMix(h, t);
    MurmurMix(h, lengthWord);
    h ^= h >> 13;
    h *= kMurmur32M;
    h ^= h >> 15;
    return h;
}

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed ^ (uint64_t(length) * m);
    size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; ++i, p += 8)
    {
        uint64_t k = ReadLE64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    // Cases fall through from the highest byte down, so a tail of 11 22 33 (hex) folds in
    // 0x332211. The multiply sits in case 1, so lengths divisible by eight skip it.
    switch (length & 7)
    {
        case 7: h ^= uint64_t(p[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(p[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(p[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(p[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(p[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(p[1]) << 8; [[fallthrough]];
        case 1:
            h ^= uint64_t(p[0]);
            h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
