#include "Runtime/Serialize/Bundles/CRC32.h"

#include <cstdlib>

// Entry i is the remainder of byte i under the reflected polynomial, i.e. the
// bit reversal of the MSB-first remainder of the bit-reversed byte.
static uint32_t* BuildCrc32Table()
{
    // From the run-time library's heap and never freed: the table lives as
    // long as the process and any thread may be using it at exit.
    uint32_t* table = static_cast<uint32_t*>(malloc(256 * sizeof(uint32_t)));
    if (table == nullptr)
        abort();
    const uint32_t reflectedPolynomial = 0xEDB88320u; // 0x04C11DB7 bit-reversed
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, uint32_t length)
{
    // Function-local static: initialised exactly once, thread-safe.
    static const uint32_t* const s_Table = BuildCrc32Table();
    const uint32_t* table = s_Table;
    for (uint32_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    return crc;
}
