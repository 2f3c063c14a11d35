#pragma once

// A pointer stored as the distance from itself to its target, so a graph of
// plain structures can live in one block of memory and move as bytes. 0 means
// null. In memory the field is 8 bytes: the 32-bit distance and 4 bytes that
// stay zero (the blob layout of the running platform).

#include "Runtime/Serialize/SerializeTraits.h"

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
    void Set(T* target)
    {
        m_Offset = target ? SInt32(reinterpret_cast<UInt8*>(target) - reinterpret_cast<UInt8*>(this)) : 0;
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

// Transfer of an offset pointer: only the blob writer moves the target.
template <class T>
struct SerializeTraits<OffsetPtr<T>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferOffsetPtr(data);
    }
};
