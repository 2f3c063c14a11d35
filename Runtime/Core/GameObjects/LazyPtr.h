#pragma once

// LazyPtr<T>: a reference field that holds either a pointer to a live object
// or, until first use, the target's instance id with bit 0 set (instance ids
// are even and objects are at least 4-byte aligned, so bit 0 is free). The
// stored value 1 (id 0) resolves to null.
//
// Reading resolves: the id is looked up in the instance-id map, else loaded
// from its serialized file for a positive id (PPtr resolution), the result is
// checked against T's class id and stored back in place, so a field is looked
// up at most once. Resolution may load objects: main thread only.
//
// A stored pointer is not tracked: the owner of the field must clear it before
// the target dies (the destroy paths of the game-object layer do).

#include <cstdint>

#include "Runtime/Core/Objects/PPtr.h"

template <class T>
class LazyPtr
{
public:
    LazyPtr() : m_Value(0) {}
    LazyPtr(T* object) : m_Value(reinterpret_cast<intptr_t>(object)) {}

    LazyPtr& operator=(T* object)
    {
        m_Value = reinterpret_cast<intptr_t>(object);
        return *this;
    }
    // Stores an id in the lazy form; it is resolved on first use.
    void SetInstanceID(int instanceID) { m_Value = intptr_t(instanceID) | 1; }

    bool IsResolved() const { return (m_Value & 1) == 0; }
    // The id named by the field without resolving it.
    int GetInstanceID() const
    {
        if (m_Value & 1)
            return int(m_Value & ~intptr_t(1));
        const T* object = reinterpret_cast<const T*>(m_Value);
        return object ? object->GetInstanceID() : 0;
    }

    T* Get() const
    {
        if (m_Value & 1) [[unlikely]]
            ResolveStored();
        return reinterpret_cast<T*>(m_Value);
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

    // Raw stored word (tests).
    intptr_t GetRawValue() const { return m_Value; }

private:
    // Out of line, so that Get stays a test and a load wherever it is used.
    __attribute__((noinline)) void ResolveStored() const
    {
        const int instanceID = int(m_Value & ~intptr_t(1));
        m_Value = reinterpret_cast<intptr_t>(PPtr<T>(instanceID).Resolve());
    }

    mutable intptr_t m_Value;
};

// Moves a lazy reference through a transfer kind as an object reference
// ("PPtr<...>"). Readers store the read id in the lazy form; the reference
// visitor sees the field's meta flags and, when it writes back, the result is
// stored in the lazy form too.
template <class T, class TransferFunction>
void TransferLazyPtr(TransferFunction& transfer, LazyPtr<T>& field, const char* name, uint32_t metaFlags)
{
    PPtr<T> reference(field.GetInstanceID());
    if constexpr (requires { transfer.PushFlags(0u); })
        transfer.PushFlags(metaFlags);
    transfer.Transfer(reference, name, TransferMetaFlags(metaFlags));
    if constexpr (requires { transfer.PushFlags(0u); })
        transfer.PopFlags();
    if (transfer.IsReadingPPtr())
        field.SetInstanceID(reference.GetInstanceID());
}
