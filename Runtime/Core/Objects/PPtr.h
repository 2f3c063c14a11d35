#pragma once

// PPtr<T>: a reference to an object of class T (or a derived class), held as
// the target's instance id (0 = null). Other objects hold PPtrs, never owning
// pointers.
//
// Resolving: id 0 gives null without a lookup; an id in the instance-id map
// gives its object; a positive id not in memory is loaded on demand through
// the persistent-object hook (PersistentObjectLoader.h); a negative id not in
// the map gives null. A found object of another class than T gives null.
//
// Main thread: resolution reads the map without the registry lock. Other
// threads use InstanceIDToObjectThreadSafe.
//
// The serialized form (file id, path id) belongs to the transfer kinds.

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"

#include <type_traits>

// The object an id names, loading it when it belongs to a file.
inline Object* ResolveInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The map read in line (as Object::FindByInstanceID does out of line):
    // references are resolved in the hottest loops.
    if (const InstanceIDMap* map = Object::ms_IDToPointer)
    {
        if (Object* object = map->Find(instanceID))
            return object;
    }
    return instanceID > 0 ? LoadPersistentObject(instanceID) : nullptr;
}

template <class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    template <class U>
    PPtr(const PPtr<U>& other) requires std::is_convertible_v<U*, T*> : m_InstanceID(other.GetInstanceID()) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    T* Resolve() const { return Cast(ResolveInstanceID(m_InstanceID)); }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }
    T& operator*() const { return *Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // The transfer kinds read and write the id through this.
    int& GetInstanceIDRef() { return m_InstanceID; }

private:
    static T* Cast(Object* object)
    {
        // A class that names its id is checked with one bit test; Object needs none.
        if constexpr (T::kClassID != 0)
        {
            if (object && !object->IsDerivedFrom(T::kClassID))
                return nullptr;
        }
        return static_cast<T*>(object);
    }

    int m_InstanceID;
};
static_assert(sizeof(PPtr<Object>) == 4, "a PPtr is one id in memory");
