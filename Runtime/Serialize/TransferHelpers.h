#pragma once

// Compile-time facts the transfer kinds share about containers.

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

template <class C>
struct IsContiguousContainer : std::false_type
{
};
template <class T>
struct IsContiguousContainer<std::vector<T>> : std::bool_constant<!std::is_same_v<T, bool>>
{
};
template <class T>
struct IsContiguousContainer<dynamic_array<T>> : std::true_type
{
};
template <>
struct IsContiguousContainer<std::string> : std::true_type
{
};

template <class C>
struct IsDynamicArray : std::false_type
{
};
template <class T>
struct IsDynamicArray<dynamic_array<T>> : std::true_type
{
};

// Arrays whose elements move in one bulk copy: basic elements other than
// bool (a stored bool byte is normalised to 0 or 1 one by one) in contiguous
// memory.
template <class C>
constexpr bool CanTransferInBulk()
{
    typedef typename C::value_type E;
    return IsContiguousContainer<C>::value && SerializeTraits<E>::kIsBasic && !std::is_same_v<E, bool>;
}

// Where streamed data of a resource image lies; the image's path is kept so
// the data can be read later.
struct StreamingInfo
{
    UInt32 offset = 0;
    UInt32 size = 0;
    std::string path;
};
