#include "Runtime/Core/Objects/BaseObject.h"

#include <algorithm>

#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/Objects/ObjectRegistryInternal.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"

// Object life and the instance-id map.
//
// Ids made at run time come from one counter that starts at -10 and steps
// down by 2 under the registry lock; positive ids are handed out by the
// persistent object manager. Every id is even, so -1 and -2 stay free for the
// map's empty and deleted keys and bit 0 stays free for lazily resolved
// references elsewhere.

namespace
{
enum { kInitialInstanceIDCounter = -10, kReservedInstanceIDRange = -10000 };

// Everything this file keeps for the process, as it is at process start (the
// id map and the removal count are Object's own static members, which the
// header's inline lookups read).
struct BaseObjectState
{
    // Not reset: no other thread runs while the state is reset.
    Mutex registryLock;
    int instanceIDCounter = kInitialInstanceIDCounter;
    bool immediateDestroyForbidden = false;
};
BaseObjectState s_BaseObjectState;
// Per thread: how deep the current thread holds the registry lock.
thread_local int s_RegistryLockDepth = 0;

class RegistryLockScope
{
public:
    RegistryLockScope() { LockObjectRegistry(); }
    ~RegistryLockScope() { UnlockObjectRegistry(); }
    RegistryLockScope(const RegistryLockScope&) = delete;
    RegistryLockScope& operator=(const RegistryLockScope&) = delete;
};

// Ids that would corrupt the map or cannot name an object.
bool IsRegistrableInstanceID(int instanceID)
{
    return instanceID != 0 && instanceID != kInstanceIDMapEmptyKey && instanceID != kInstanceIDMapDeletedKey;
}

InstanceIDMap& IDMap()
{
    if (!Object::ms_IDToPointer)
        Object::StaticInitialize();
    return *Object::ms_IDToPointer;
}
} // namespace

InstanceIDMap* Object::ms_IDToPointer = nullptr;
std::atomic<uint32_t> Object::ms_RegistryRemovals {0};

Object* Object::FindByInstanceID(int instanceID)
{
    return ms_IDToPointer ? ms_IDToPointer->Find(instanceID) : nullptr;
}

// Lock -----------------------------------------------------------------------

void LockObjectRegistry()
{
    s_BaseObjectState.registryLock.Lock();
    ++s_RegistryLockDepth;
}

void UnlockObjectRegistry()
{
    --s_RegistryLockDepth;
    s_BaseObjectState.registryLock.Unlock();
}

bool IsObjectRegistryLockedByCurrentThread()
{
    return s_RegistryLockDepth > 0;
}

// Persistent-object hook ----------------------------------------------------

Object* LoadPersistentObject(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectLoader().LoadObject(instanceID);
}

// Object ---------------------------------------------------------------------

Object::Object(MemoryLabel label, ObjectCreationMode)
    : m_InstanceID(0),
      m_Flags(uint32_t(label) & kMemLabelMask),
      m_EventIndex(nullptr),
      m_ScriptingHandle(0),
      m_ScriptingWrapper(nullptr)
{
}

// A wrapper that outlives its object no longer reaches it (its cached
// pointer is cleared and its handle freed).
Object::~Object()
{
    if (m_ScriptingWrapper)
        SetScriptingWrapper(nullptr);
}

bool Object::ReleaseMainThreadResources() { return false; }
void Object::AwakeAfterLoad(AwakeFromLoadMode) {}
void Object::AwakeOnLoadingThread() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::ResetWithContext() {}
const char* Object::GetName() const { return ""; }
void Object::SetName(const char*) {}
bool Object::IsIgnoredByUnusedAssetSweep() const { return false; }
int Object::GetRuntimeMemorySize() const { return 0; }
int Object::GetClassID() const { return kClassID; }
bool Object::HasPerInstanceTypeTree() const { return false; }
void Object::ReservedVirtualSlot(void*) {}
// The six transfer redirects are in TransferRedirects.cpp.

EditorExtension::~EditorExtension() {}

void Object::SetHideFlags(int flags)
{
    m_Flags = (m_Flags & ~uint32_t(kHideFlagsMask)) | ((uint32_t(flags) & 0xFu) << kHideFlagsShift);
}

void Object::SetPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentBit;
    else
        m_Flags &= ~uint32_t(kPersistentBit);
}

void Object::SetClassIDFromVirtual()
{
    m_Flags = (m_Flags & ~uint32_t(kClassIDMask)) | ((uint32_t(GetClassID()) & 0xFFFu) << kClassIDShift);
}

void Object::SetScriptingWrapper(void* managedObject)
{
    if (managedObject)
    {
        m_ScriptingHandle = GetScriptingHostInterface().CreatePinnedHandle(managedObject);
        m_ScriptingWrapper = managedObject;
        return;
    }
    if (m_ScriptingWrapper)
        GetScriptingHostInterface().ReleaseWrapper(m_ScriptingWrapper, m_ScriptingHandle);
    m_ScriptingHandle = 0;
    m_ScriptingWrapper = nullptr;
}

// Events ---------------------------------------------------------------------

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    m_EventIndex = GetEventManager().AddEvent(callback, userData, m_EventIndex);
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    if (m_EventIndex)
        m_EventIndex = GetEventManager().RemoveEvent(m_EventIndex, callback, userData);
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    return EventManager::HasEvent(m_EventIndex, callback, userData);
}

void Object::InvokeEvent(int eventCode)
{
    EventManager::InvokeEvents(m_EventIndex, this, eventCode);
}

// Production and registration -----------------------------------------------

Object* Object::Produce(ClassID classID, int instanceID, MemoryLabel label, ObjectCreationMode creationMode)
{
    const ClassInfo* info = ClassIDToClassInfo(classID);
    if (!info || !info->factory)
        return nullptr;
    Object* object = info->factory(label, creationMode);
    if (!object)
        return nullptr;
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->SetClassIDFromVirtual();
        if (creationMode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (creationMode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDUnlocked(object);
        // kCreateObjectFromNonMainThread: the main thread registers it later.
        return object;
    }
    if (creationMode == kCreateObjectDefaultNoLock)
        return AssignNewInstanceIDUnlocked(object);
    return AssignNewInstanceID(object);
}

Object* Object::AssignNewInstanceID(Object* object)
{
    RegistryLockScope lock;
    return AssignNewInstanceIDUnlocked(object);
}

Object* Object::AssignNewInstanceIDUnlocked(Object* object)
{
    KAVIO_ASSERT(IsObjectRegistryLockedByCurrentThread());
    s_BaseObjectState.instanceIDCounter -= 2;
    object->m_InstanceID = s_BaseObjectState.instanceIDCounter;
    object->SetClassIDFromVirtual();
    IDMap().Set(object->m_InstanceID, object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    RegistryLockScope lock;
    RegisterInstanceIDUnlocked(object);
}

void Object::RegisterInstanceIDUnlocked(Object* object)
{
    KAVIO_ASSERT(IsObjectRegistryLockedByCurrentThread());
    object->SetClassIDFromVirtual();
    // 0 names no object (the map's free-slot mark); -1 and -2 are reserved ids.
    if (!IsRegistrableInstanceID(object->m_InstanceID))
    {
        ErrorString(Format("Object of class '%s' cannot be registered with instance id %d",
                           ClassIDToString(object->GetCachedClassID()).c_str(), object->m_InstanceID));
        return;
    }
    IDMap().Set(object->m_InstanceID, object);
}

void Object::ReserveInstanceIDRange()
{
    RegistryLockScope lock;
    if (s_BaseObjectState.instanceIDCounter > kReservedInstanceIDRange)
        s_BaseObjectState.instanceIDCounter = kReservedInstanceIDRange;
}

// Lookups --------------------------------------------------------------------

Object* Object::FindByInstanceIDLocked(int instanceID)
{
    RegistryLockScope lock;
    return FindByInstanceID(instanceID);
}

bool Object::IsInstanceIDAvailable(int instanceID)
{
    if (instanceID == 0)
        return false;
    if (FindByInstanceID(instanceID))
        return true;
    return GetPersistentObjectLoader().IsInstanceIDLoadable(instanceID);
}

void Object::ClearLoadedInstanceIDs(int* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (FindByInstanceID(instanceIDs[i]))
            instanceIDs[i] = 0;
    }
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted)
{
    if (!ms_IDToPointer)
        return 0;
    int found = 0;
    for (const InstanceIDMap::value_type& entry : *ms_IDToPointer)
    {
        if (!IsClassDerivedFrom(entry.second->GetCachedClassID(), classID))
            continue;
        ++found;
        if (result)
            result->push_back(entry.second);
    }
    if (result && sorted && found)
    {
        std::sort(result->begin(), result->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
    return found;
}

int Object::FindInstanceIDsOfType(int classID, std::vector<int>* result, bool sorted)
{
    if (!ms_IDToPointer)
        return 0;
    int found = 0;
    for (const InstanceIDMap::value_type& entry : *ms_IDToPointer)
    {
        if (!IsClassDerivedFrom(entry.second->GetCachedClassID(), classID))
            continue;
        ++found;
        if (result)
            result->push_back(entry.first);
    }
    if (result && sorted && found)
        std::sort(result->begin(), result->end());
    return found;
}

Object* InstanceIDToObjectThreadSafe(int instanceID)
{
    if (CurrentThreadIsMainThread())
        return InstanceIDToObject(instanceID);
    Object* object = Object::FindByInstanceIDLocked(instanceID);
    // The registry lock is released here: the loader may take its own locks,
    // which come before the registry's.
    if (!object && instanceID > 0)
        object = GetPersistentObjectLoader().LoadObjectFromOtherThread(instanceID);
    return object;
}

Object* InstanceIDToObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::FindByInstanceID(instanceID))
        return object;
    return instanceID > 0 ? LoadPersistentObject(instanceID) : nullptr;
}

Object* InstanceIDToObjectOfClass(int instanceID, ClassID classID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object && object->IsDerivedFrom(classID) ? object : nullptr;
}

Object* GetTextureFromInstanceID(int instanceID) { return InstanceIDToObjectOfClass(instanceID, ClassID::Texture); }
Object* GetTexture2DFromInstanceID(int instanceID) { return InstanceIDToObjectOfClass(instanceID, ClassID::Texture2D); }
Object* InstanceIDToMonoBehaviour(int instanceID) { return InstanceIDToObjectOfClass(instanceID, ClassID::MonoBehaviour); }

// Destruction ----------------------------------------------------------------

void Object::UnregisterInstance(Object* object)
{
    if (object->m_EventIndex)
    {
        // Listeners hear code 2 while the object is still registered and whole.
        object->InvokeEvent(kWillDestroyEvent);
        GetEventManager().RemoveAll(object->m_EventIndex);
        object->m_EventIndex = nullptr;
    }
    ms_RegistryRemovals.fetch_add(1, std::memory_order_relaxed);
    if (ms_IDToPointer && object->m_InstanceID != 0)
    {
        if (ms_IDToPointer->Find(object->m_InstanceID) == object)
            ms_IDToPointer->Erase(object->m_InstanceID);
    }
    object->m_InstanceID = 0;
}

void Object::DestructAndFree(Object* object)
{
    // The label is read before the destructor runs; the most-derived address
    // is the start of the block the factory allocated.
    ms_RegistryRemovals.fetch_add(1, std::memory_order_relaxed);
    const MemoryLabel label = object->GetMemoryLabel();
    void* memory = dynamic_cast<void*>(object);
    object->~Object();
    FreeWithLabel(memory, label);
}

void Object::DestroyUnlocked(Object* object)
{
    KAVIO_ASSERT(IsObjectRegistryLockedByCurrentThread());
    if (!object)
        return;
    UnregisterInstance(object);
    DestructAndFree(object);
}

void Object::DestroyLocked(Object* object)
{
    RegistryLockScope lock;
    DestroyUnlocked(object);
}

void Object::Delete(Object* object)
{
    if (!object)
        return;
    // Before the registry lock: the persistent manager's locks come first.
    if (object->IsPersistent())
        GetPersistentObjectLoader().MakeObjectUnpersistent(object->m_InstanceID, kUnpersistRecordDestroyed);
    DestroyLocked(object);
}

void Object::DestroyByInstanceID(int instanceID)
{
    GetPersistentObjectLoader().MakeObjectUnpersistent(instanceID, kUnpersistForget);
    RegistryLockScope lock;
    if (Object* object = FindByInstanceID(instanceID))
        DestroyUnlocked(object);
}

void SetImmediateDestroyForbidden(bool forbidden)
{
    s_BaseObjectState.immediateDestroyForbidden = forbidden;
}

bool IsImmediateDestroyForbidden()
{
    return s_BaseObjectState.immediateDestroyForbidden;
}

// Registry life --------------------------------------------------------------

void Object::StaticInitialize()
{
    ObjectRegistryInternal::CreateClassRegistry();
    if (!ms_IDToPointer)
    {
        ms_IDToPointer = new InstanceIDMap();
    }
}

void Object::StaticDestroy()
{
    ms_RegistryRemovals.fetch_add(1, std::memory_order_relaxed);
    delete ms_IDToPointer;
    ms_IDToPointer = nullptr;
    ObjectRegistryInternal::DestroyClassRegistry();
}

void Object::ResetForTests()
{
    DestroyAllObjectsForTests();
    ResetTablesForTests();
}

void Object::DestroyAllObjectsForTests()
{
    if (ms_IDToPointer)
    {
        std::vector<std::pair<int, Object*>> live;
        for (const InstanceIDMap::value_type& entry : *ms_IDToPointer)
            live.emplace_back(entry.first, entry.second);
        // An object's destruction may take others it owns with it: only
        // those still registered are destroyed here.
        for (const std::pair<int, Object*>& entry : live)
            if (ms_IDToPointer->Find(entry.first) == entry.second)
                DestroyLocked(entry.second);
    }
}

void Object::ResetTablesForTests()
{
    StaticDestroy();
    StaticInitialize();
    // Field by field: the lock stays as it is.
    const BaseObjectState initial;
    s_BaseObjectState.instanceIDCounter = initial.instanceIDCounter;
    s_BaseObjectState.immediateDestroyForbidden = initial.immediateDestroyForbidden;
}

void RegisterObjectRegistryStartupCallbacks()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterStartupCallback(Object::StaticInitialize, Object::StaticDestroy, 0, kStartupRowObjectRegistry);
    RegisterStartupCallback(EventManager::StaticInitialize, EventManager::StaticDestroy, 0, kStartupRowEventManagerPool);
    RegisterStartupCallback(InitializeConstantStringTable, CleanupConstantStringTable, 0, kStartupRowConstantStrings);
}

// Object registry first among the engine's static initialisers: this file's
// object is linked into every program that has objects.
static const bool s_ObjectRegistryStartupRegistered = (RegisterObjectRegistryStartupCallbacks(), true);

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// Objects first of this folder's state: their destructors still see their
// classes. The classes' clean-up callbacks run next (+8, ClassRegistry.cpp),
// while the class table still lists them; the registry's tables are forgotten
// with the other class tables (+5).
const bool s_BaseObjectStateResetRegistered =
    RegisterStateReset(
        []
        {
            Object::DestroyAllObjectsForTests();
            SetPersistentObjectLoader(nullptr);
        },
        kStateResetObjects + 9) &&
    RegisterStateReset(Object::ResetTablesForTests, kStateResetObjects + 5);
} // namespace
