#pragma once

// Byte reversal of 2-, 4- and 8-byte values; 1-byte values stay as they are.

#include <cstring>

#include "Runtime/Serialize/SerializationTypes.h"

template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic values only");
    if constexpr (sizeof(T) == 2)
    {
        UInt16 v;
        memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        UInt32 v;
        memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        UInt64 v;
        memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        memcpy(&value, &v, 8);
    }
}

// Reverses `size` bytes in place (size 2, 4 or 8; other sizes are left alone).
inline void SwapEndianBytesRaw(void* data, size_t size)
{
    UInt8* p = static_cast<UInt8*>(data);
    if (size == 2 || size == 4 || size == 8)
        for (size_t i = 0; i < size / 2; ++i)
        {
            UInt8 t = p[i];
            p[i] = p[size - 1 - i];
            p[size - 1 - i] = t;
        }
}

// Reverses every element of an array of 2-, 4- or 8-byte values.
template <class T>
inline void SwapEndianArray(T* data, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        SwapEndianBytes(data[i]);
}
