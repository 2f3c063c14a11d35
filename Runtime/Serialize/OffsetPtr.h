#pragma once

// A pointer stored as the distance from itself to its target, so a graph of
// plain structures can live in one block of memory and move as bytes: a blob
// copied byte for byte to another address resolves every reference into the
// copy. 0 means null, so no pointer may aim at itself. In memory the field is
// 8 bytes: the 32-bit distance and 4 bytes that stay zero (the blob layout of
// the running platform). The target is always found from the distance; no
// absolute address is kept.

#include <cstddef>
#include <type_traits>

#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Serialize/BlobAllocator.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ProxyTransfer;
class RemapPPtrTransfer;

template <class T>
class OffsetPtr
{
public:
    OffsetPtr() {}
    OffsetPtr(const OffsetPtr&) = delete; // the distance is relative to the field itself
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<UInt8*>(reinterpret_cast<const UInt8*>(this)) + m_Offset);
    }
    // The target must lie in the same blob, within 2 GB of the field (a
    // record holding an OffsetPtr never lives apart from its blob: not on the
    // stack, not in another allocation); one farther away is refused and the
    // pointer becomes null.
    void Set(T* target)
    {
        const ptrdiff_t distance = target ? reinterpret_cast<UInt8*>(target) - reinterpret_cast<UInt8*>(this) : 0;
        KAVIO_ASSERT(distance == ptrdiff_t(SInt32(distance)));
        m_Offset = distance == ptrdiff_t(SInt32(distance)) ? SInt32(distance) : 0;
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    SInt32 m_Offset = 0;
    SInt32 m_Reserved = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8, "the running platform's blob pointer field is 8 bytes");

// The blob allocator an owner handed to the transfer, or null.
template <class TransferFunction>
BlobAllocator* GetTransferBlobAllocator(TransferFunction& transfer)
{
    return static_cast<BlobAllocator*>(transfer.GetUserData());
}

// Transfer of a pointer to one record: stored data holds the record's fields
// (a node "OffsetPtr" with one child "data"), with no presence flag.
// - The blob writer lays the target out in its buffer.
// - Type trees describe a default-constructed record.
// - Reference visits walk the target when there is one.
// - Readers and the streamed writer first give a null pointer a default
//   record from the transfer's blob allocator, so what is written is always
//   complete and what is read has a home; without an allocator a null
//   pointer stays null and its data moves through a temporary.
template <class T>
struct SerializeTraits<OffsetPtr<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if constexpr (requires { transfer.TransferOffsetPtr(data); })
            transfer.TransferOffsetPtr(data);
        else if constexpr (std::is_same_v<TransferFunction, ProxyTransfer>)
        {
            T prototype {};
            transfer.Transfer(prototype, "data");
        }
        else if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
        {
            if (T* target = data.Get())
                transfer.Transfer(*target, "data");
        }
        else
        {
            T* target = data.Get();
            if (!target)
                if (BlobAllocator* allocator = GetTransferBlobAllocator(transfer))
                {
                    target = NewBlobRecord<T>(*allocator);
                    data.Set(target);
                }
            if (target)
                transfer.Transfer(*target, "data");
            else
            {
                T temporary {};
                transfer.Transfer(temporary, "data");
            }
        }
    }
};
