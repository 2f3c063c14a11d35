#include "Runtime/Animator/Core/CRC32OfString.h"

#include <array>
#include <cstring>

// Eight tables, one per byte position of a 64-bit word ("slicing by eight"):
// table 0 is the classic byte table; table k advances a byte's remainder
// over k more zero bytes. A word then costs eight look-ups and no
// dependency between its bytes, which is what makes long names cheap; the
// value is exactly the byte-at-a-time CRC's.
namespace
{
typedef std::array<std::array<uint32_t, 256>, 8> CRC32Tables;

constexpr CRC32Tables BuildCRC32Tables()
{
    CRC32Tables tables {};
    const uint32_t reflectedPolynomial = 0xEDB88320u;
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
        tables[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

constexpr CRC32Tables kTables = BuildCRC32Tables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du, "the reflected CRC-32 table");

inline uint32_t AppendByte(uint32_t state, uint8_t byte)
{
    return kTables[0][(state ^ byte) & 0xFF] ^ (state >> 8);
}
} // namespace

uint32_t CRC32Append(uint32_t state, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (; length >= 8; p += 8, length -= 8)
    {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + 4, 4);
        low ^= state;
        state = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
                kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
                kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; length > 0; ++p, --length)
        state = AppendByte(state, *p);
    return state;
}

uint32_t CRC32OfBytes(const void* data, size_t length)
{
    return CRC32Finish(CRC32Append(kCRC32InitialState, data, length));
}

uint32_t CRC32OfString(const char* text)
{
    return text ? CRC32OfBytes(text, std::strlen(text)) : 0;
}

namespace
{
uint32_t AppendNameHash(uint32_t parentState, const char* name, uint8_t separator)
{
    uint32_t state = parentState;
    if (state != kCRC32InitialState)
        state = AppendByte(state, separator);
    return name ? CRC32Append(state, name, std::strlen(name)) : state;
}
} // namespace

uint32_t AppendPathHash(uint32_t parentState, const char* name)
{
    return AppendNameHash(parentState, name, '/');
}

uint32_t AppendFieldHash(uint32_t parentState, const char* name)
{
    return AppendNameHash(parentState, name, '.');
}
