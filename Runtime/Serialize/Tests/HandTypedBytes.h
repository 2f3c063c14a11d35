#pragma once

// Building blocks of fixtures typed byte by byte: values in a chosen byte
// order, stored strings, and concatenation.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace HandTypedBytes
{
typedef std::vector<uint8_t> Bytes;

// `size` bytes of `value`, least significant first unless `big`.
inline Bytes Number(uint64_t value, int size, bool big)
{
    Bytes out(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        out[size_t(big ? size - 1 - i : i)] = uint8_t(value >> (8 * i));
    return out;
}

inline Bytes U16(uint16_t value, bool big)
{
    return Number(value, 2, big);
}

inline Bytes U32(uint32_t value, bool big)
{
    return Number(value, 4, big);
}

inline Bytes I32(int32_t value, bool big)
{
    return Number(uint32_t(value), 4, big);
}

inline Bytes F32(float value, bool big)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return Number(word, 4, big);
}

inline Bytes F64(double value, bool big)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return Number(bits, 8, big);
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Floats(std::initializer_list<float> values, bool big)
{
    Bytes out;
    for (float value : values)
        out = Join({out, F32(value, big)});
    return out;
}

// A stored string: its length, its bytes, zero bytes to a multiple of 4.
inline Bytes Text(const std::string& text, bool big)
{
    Bytes out = U32(uint32_t(text.size()), big);
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4)
        out.push_back(0);
    return out;
}
} // namespace HandTypedBytes
