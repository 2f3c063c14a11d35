#pragma once

// The arrays of blob records, in memory and in serialized data.
//
// A counted array is a 32-bit unsigned count and an OffsetPtr to the first
// element (null with count 0); two arrays may share one count. A fixed array
// is an inline C array whose elements always exist. A record's Transfer
// declares them so:
//
//   TransferBlobOnly(transfer, m_Count, "m_Count");   // only the blob writer
//   TransferBlobArray(transfer, m_Node, m_Count, "m_Node");
//   TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
//
// Stored forms: a counted array is a "vector" (its count, then the
// elements); a fixed array a "staticvector" (its count, then the elements;
// writers store the capacity and every element). What each transfer kind does:
// - Streamed readers read the count as stored and check count times the
//   fewest bytes an element takes (in 64 bits) against the bytes left before
//   anything is allocated; a count that cannot fit gives an empty counted
//   array (a fixed array keeps its values) and the reader's corrupted-data
//   error. A counted array then gets a fresh allocation from the transfer's
//   blob allocator (the old one is given back to it), default-constructed and
//   read. A fixed array reads min(count, capacity) elements and reads and
//   drops the rest, so the fields after it are read from their places.
// - The safe reader goes through its own array reading (counts checked the
//   same way, elements found by the stored type tree).
// - Type trees declare "vector" or "staticvector", "Array" and one
//   default-constructed "data" element; reference visits walk the elements.
// - The blob writer lays counted arrays out behind their pointer and fixed
//   arrays in place; only it transfers the fields named with TransferBlobOnly
//   (the counts, which the stored forms imply).

#include <type_traits>

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

// The transfers that copy a blob as it lies in memory (the blob writer).
template <class TransferFunction>
concept BlobLayoutTransfer = requires(TransferFunction& transfer, OffsetPtr<int>& pointer) {
    transfer.TransferOffsetPtrArray(pointer, 0u);
};

template <class TransferFunction>
struct IsStreamedBinaryWrite : std::false_type
{
};
template <bool kSwap>
struct IsStreamedBinaryWrite<StreamedBinaryWrite<kSwap>> : std::true_type
{
};

// The fewest bytes one stored element of T takes (at least 1), from the
// layout its Transfer declares; found once per type.
template <class T>
size_t BlobElementMinimumStoredSize()
{
    if constexpr (SerializeTraits<T>::kIsBasic)
        return sizeof(T);
    else
    {
        static const size_t s_Size = []
        {
            T prototype {};
            TypeTree tree;
            BuildTypeTree(prototype, tree);
            const size_t size = MinimumStoredSize(tree);
            return size > 1 ? size : size_t(1);
        }();
        return s_Size;
    }
}

// Elements of these types move between memory and the stream as one block.
template <class T>
constexpr bool kBlobArrayInBulk = SerializeTraits<T>::kIsBasic && !std::is_same_v<T, bool>;

// A counted array seen as a container.
template <class T>
class BlobArrayRef
{
public:
    typedef T value_type;

    BlobArrayRef(OffsetPtr<T>& data, UInt32& count, BlobAllocator* allocator)
        : m_Data(data), m_Count(count), m_Allocator(allocator)
    {
    }

    OffsetPtr<T>& Pointer() const { return m_Data; }
    UInt32& Count() const { return m_Count; }
    // No elements without storage, whatever the count says.
    size_t size() const { return m_Data.IsNull() ? 0 : m_Count; }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.IsNull() ? nullptr : m_Data.Get() + m_Count; }
    T& operator[](size_t i) const { return m_Data.Get()[i]; }

    // A fresh array of n default elements in place of the old one, which
    // goes back to the allocator. False, with the array empty, when there is
    // no allocator or no memory.
    bool Reallocate(size_t n)
    {
        if (m_Allocator && !m_Data.IsNull())
            DeleteBlobMemory(*m_Allocator, m_Data.Get());
        m_Data.Set(nullptr);
        m_Count = 0;
        if (n == 0)
            return true;
        T* elements = m_Allocator ? NewBlobArray<T>(*m_Allocator, n) : nullptr;
        if (!elements)
            return false;
        m_Data.Set(elements);
        m_Count = UInt32(n);
        return true;
    }
    void resize(size_t n) { Reallocate(n); }
    void clear() { Reallocate(0); }

private:
    OffsetPtr<T>& m_Data;
    UInt32& m_Count;
    BlobAllocator* m_Allocator;
};

// A fixed array seen as a container whose size a reader may lower.
template <class T, size_t kCapacity>
class StaticArrayRef
{
public:
    typedef T value_type;

    explicit StaticArrayRef(T (&data)[kCapacity]) : m_Data(data) {}

    static constexpr size_t Capacity() { return kCapacity; }
    size_t size() const { return m_Size; }
    T* begin() const { return m_Data; }
    T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) const { return m_Data[i]; }
    // The elements a reader fills: the first min(n, capacity).
    void resize(size_t n) { m_Size = n < kCapacity ? n : kCapacity; }
    void clear() { m_Size = 0; }

private:
    T (&m_Data)[kCapacity];
    size_t m_Size = kCapacity;
};

namespace BlobArrayDetail
{
// The streamed kinds, reading and writing.
template <bool kSwap, class T>
void Stream(StreamedBinaryRead<kSwap>& transfer, BlobArrayRef<T>& array)
{
    UInt32 count = 0;
    transfer.TransferBasicData(count);
    if (!transfer.GetCachedReader().CheckCount(SInt64(count), BlobElementMinimumStoredSize<T>()))
    {
        array.clear();
        return;
    }
    if (!array.Reallocate(count))
    {
        // Nowhere to keep them: the elements pass through a temporary.
        T temporary {};
        for (UInt32 i = 0; i < count; ++i)
            transfer.Transfer(temporary, "data");
        return;
    }
    if (count == 0)
        return;
    if constexpr (kBlobArrayInBulk<T>)
    {
        transfer.GetCachedReader().ReadBulk(array.begin(), size_t(count) * sizeof(T));
        if constexpr (kSwap && sizeof(T) > 1)
            SwapEndianArray(array.begin(), size_t(count));
    }
    else
    {
        for (T& element : array)
            transfer.Transfer(element, "data");
    }
}

template <bool kSwap, class T>
void Stream(StreamedBinaryWrite<kSwap>& transfer, BlobArrayRef<T>& array)
{
    UInt32 count = UInt32(array.size());
    transfer.TransferBasicData(count);
    if constexpr (kBlobArrayInBulk<T> && (!kSwap || sizeof(T) == 1))
    {
        if (count > 0)
            transfer.GetCachedWriter().Write(array.begin(), size_t(count) * sizeof(T));
    }
    else
    {
        for (T& element : array)
            transfer.Transfer(element, "data");
    }
}

template <bool kSwap, class T, size_t kCapacity>
void Stream(StreamedBinaryRead<kSwap>& transfer, StaticArrayRef<T, kCapacity>& array)
{
    UInt32 count = 0;
    transfer.TransferBasicData(count);
    if (!transfer.GetCachedReader().CheckCount(SInt64(count), BlobElementMinimumStoredSize<T>()))
        return;
    array.resize(count);
    for (T& element : array)
        transfer.Transfer(element, "data");
    T dropped {};
    for (UInt32 i = UInt32(kCapacity); i < count; ++i)
        transfer.Transfer(dropped, "data");
}

template <bool kSwap, class T, size_t kCapacity>
void Stream(StreamedBinaryWrite<kSwap>& transfer, StaticArrayRef<T, kCapacity>& array)
{
    UInt32 count = UInt32(kCapacity);
    transfer.TransferBasicData(count);
    for (size_t i = 0; i < kCapacity; ++i)
        transfer.Transfer(array[i], "data");
}

template <class TransferFunction>
BlobAllocator* AllocatorOf(TransferFunction& transfer)
{
    if constexpr (requires { transfer.GetUserData(); })
        return GetTransferBlobAllocator(transfer);
    else
        return nullptr;
}
} // namespace BlobArrayDetail

template <class T>
struct SerializeTraits<BlobArrayRef<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(BlobArrayRef<T>& data, TransferFunction& transfer)
    {
        if constexpr (BlobLayoutTransfer<TransferFunction>)
            transfer.TransferOffsetPtrArray(data.Pointer(), UInt32(data.size()));
        else if constexpr (IsStreamedBinaryRead<TransferFunction>::value || IsStreamedBinaryWrite<TransferFunction>::value)
            BlobArrayDetail::Stream(transfer, data);
        else
            transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t kCapacity>
struct SerializeTraits<StaticArrayRef<T, kCapacity>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "staticvector"; }
    template <class TransferFunction>
    static void Transfer(StaticArrayRef<T, kCapacity>& data, TransferFunction& transfer)
    {
        if constexpr (BlobLayoutTransfer<TransferFunction>)
        {
            for (size_t i = 0; i < kCapacity; ++i)
                SerializeTraits<T>::Transfer(data[i], transfer);
        }
        else if constexpr (IsStreamedBinaryRead<TransferFunction>::value || IsStreamedBinaryWrite<TransferFunction>::value)
            BlobArrayDetail::Stream(transfer, data);
        else
            transfer.TransferSTLStyleArray(data);
    }
};

// A field that only the blob writer moves (the count of counted arrays).
template <class TransferFunction, class T>
void TransferBlobOnly(TransferFunction& transfer, T& data, const char* name)
{
    if constexpr (BlobLayoutTransfer<TransferFunction>)
        transfer.Transfer(data, name);
}

template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, OffsetPtr<T>& data, UInt32& count, const char* name)
{
    BlobArrayRef<T> array(data, count, BlobArrayDetail::AllocatorOf(transfer));
    transfer.Transfer(array, name);
}

template <class TransferFunction, class T, size_t kCapacity>
void TransferStaticArray(TransferFunction& transfer, T (&data)[kCapacity], const char* name)
{
    StaticArrayRef<T, kCapacity> array(data);
    transfer.Transfer(array, name);
}
