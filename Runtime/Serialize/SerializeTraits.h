#pragma once

// How each C++ type is transferred. Every transfer kind calls
//   SerializeTraits<T>::GetTypeString()       type name of the field's node
//   SerializeTraits<T>::Transfer(data, kind)  the field's body
// A class that is not specialised here supplies `static const char*
// GetTypeString()` and `template <class TransferFunction> void
// Transfer(TransferFunction&)` members.
//
// kIsBasic marks the twelve basic values (natural width, no padding, the
// streamed kinds may move arrays of them in bulk); kMinimumStoredSize is the
// fewest bytes one stored value can take and bounds stored element counts
// before a container is resized (a class is assumed to store at least 1 byte).

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializationTypes.h"

template <class T, class Enable = void>
struct SerializeTraits
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 1;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T>
struct SerializeTraitsBasic
{
    static const bool kIsBasic = true;
    static const size_t kMinimumStoredSize = sizeof(T);
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define KAVIO_BASIC_SERIALIZE_TRAITS(cppType, typeName)                      \
    template <>                                                              \
    struct SerializeTraits<cppType> : SerializeTraitsBasic<cppType>          \
    {                                                                        \
        static const char* GetTypeString() { return typeName; }              \
    };

KAVIO_BASIC_SERIALIZE_TRAITS(bool, "bool")
KAVIO_BASIC_SERIALIZE_TRAITS(char, "char")
KAVIO_BASIC_SERIALIZE_TRAITS(UInt8, "UInt8")
KAVIO_BASIC_SERIALIZE_TRAITS(SInt8, "SInt8")
KAVIO_BASIC_SERIALIZE_TRAITS(UInt16, "UInt16")
KAVIO_BASIC_SERIALIZE_TRAITS(SInt16, "SInt16")
KAVIO_BASIC_SERIALIZE_TRAITS(SInt32, "int")
KAVIO_BASIC_SERIALIZE_TRAITS(UInt32, "unsigned int")
KAVIO_BASIC_SERIALIZE_TRAITS(UInt64, "UInt64")
KAVIO_BASIC_SERIALIZE_TRAITS(SInt64, "SInt64")
KAVIO_BASIC_SERIALIZE_TRAITS(float, "float")
KAVIO_BASIC_SERIALIZE_TRAITS(double, "double")
#undef KAVIO_BASIC_SERIALIZE_TRAITS

// A string: a 4-byte length, the bytes, alignment to 4.
template <>
struct SerializeTraits<std::string>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaHidden);
        transfer.Align();
    }
};

template <class T>
struct SerializeTraits<std::vector<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(std::vector<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T>
struct SerializeTraits<dynamic_array<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(dynamic_array<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class K, class V>
struct SerializeTraits<std::map<K, V>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(std::map<K, V>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// Elements sharing a key keep their stored order (insertion after equals).
template <class K, class V>
struct SerializeTraits<std::multimap<K, V>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    static void Transfer(std::multimap<K, V>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template <class T>
struct SerializeTraits<std::set<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(std::set<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleSet(data);
    }
};

template <class A, class B>
struct SerializeTraits<std::pair<A, B>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = SerializeTraits<A>::kMinimumStoredSize + SerializeTraits<B>::kMinimumStoredSize;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(std::pair<A, B>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// The element type stored for a container, with const removed from map keys.
template <class C>
struct ContainerElement
{
    typedef typename C::value_type type;
};
template <class K, class V>
struct ContainerElement<std::map<K, V>>
{
    typedef std::pair<K, V> type;
};
template <class K, class V>
struct ContainerElement<std::multimap<K, V>>
{
    typedef std::pair<K, V> type;
};
