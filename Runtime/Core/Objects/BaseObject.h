#pragma once

// Object: the root of every engine object, and the object registry.
//
// Ownership: objects belong to the registry. They are made through a class's
// factory (Object::Produce) or constructed by code and registered at once with
// Object::AssignNewInstanceID, and they die only through the registry's
// destroy operations, which always run in this order: event code 2 to the
// object's listeners (the object still registered and whole), listeners freed,
// id erased from the instance-id map, instance id set to 0, destructor, memory
// freed under the label kept in the object's flags word.
//
// Threads: the object-registry lock guards id assignment, the instance-id map
// and destruction. Unlocked lookups (FindByInstanceID, PPtr resolution) are for
// the main thread; other threads use FindByInstanceIDLocked or
// InstanceIDToObjectThreadSafe. Where locks nest, the persistent manager's
// locks come first and the registry lock last: the registry never calls the
// persistent-object hook while holding its lock.
//
// The class registry (class map, name map, derivation table, class callbacks)
// is filled on the main thread during engine initialisation and only read
// afterwards, from any thread, without a lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Core/Objects/TransferForward.h"

class InstanceIDMap;
class Object;
struct EventEntry;

// (user data, sender, event code)
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventCode);

enum ObjectEventCode
{
    kRendererBecameVisible = 0,
    kRendererBecameInvisible = 1,
    kWillDestroyEvent = 2,
    kAnimatorClearEvent = 3
};

enum
{
    kMaxClassID = 235,
    // One row and one column per class id 0-235; a constant of the registry,
    // not the number of registered classes.
    kDerivationTableDimension = 236,
    kDerivationTableWords = (kDerivationTableDimension * kDerivationTableDimension + 31) / 32
};

typedef Object* (*ObjectFactoryFunction)(MemoryLabel label, ObjectCreationMode creationMode);

// One registered class. Records never move once made: pointers to them and to
// their name text stay valid until the registry's clean-up.
struct ClassInfo
{
    ClassInfo* base;               // null for Object, or when the base was not registered yet
    ObjectFactoryFunction factory; // null for Object; abstract classes' factories return null
    int classID;
    std::string className;
    int instanceSize;
    bool isAbstract;
};

// The four optional static callbacks of a class.
typedef void (*ClassCallback)();
struct ClassCallbacks
{
    ClassCallback registerClass;
    ClassCallback initializeClass;
    ClassCallback postInitializeClass;
    ClassCallback cleanupClass;
};

class Object
{
public:
    // The flags word: bits 0-12 memory label, 13-14 reserved, 15-18 hide
    // flags, 19 persistent, 20-31 class id.
    enum : uint32_t
    {
        kMemLabelBits = 13,
        kMemLabelMask = 0x1FFFu,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << 15,
        kPersistentBit = 1u << 19,
        kClassIDShift = 20,
        kClassIDMask = 0xFFFu << 20
    };

    Object(MemoryLabel label, ObjectCreationMode creationMode);
    // The registry calls the destructor and frees the memory itself.
    virtual ~Object();

    // Virtual operations, in slot order after the destructor.
    virtual bool ReleaseMainThreadResources();
    virtual void AwakeAfterLoad(AwakeFromLoadMode awakeMode);
    virtual void AwakeOnLoadingThread();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void ResetWithContext();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool IsIgnoredByUnusedAssetSweep() const;
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const;
    virtual int GetClassID() const;
    virtual bool HasPerInstanceTypeTree() const;
    virtual void ReservedVirtualSlot(void* argument);
    // Transfer redirects, one per transfer kind. A class that serializes
    // fields overrides all six in a translation unit that sees the transfer
    // kinds, each calling its Transfer template. Object's own forward to the
    // record installed for the object's class (TransferRedirects.h) and do
    // nothing without one: Object itself contributes no fields.
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer);
    virtual void VirtualRedirectTransfer(ProxyTransfer& transfer);
    virtual void VirtualRedirectTransfer(RemapPPtrTransfer& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer);

    // Object contributes no fields to serialized data.
    template <class TransferFunction>
    void Transfer(TransferFunction&) {}

    static constexpr ClassID kClassID = ClassID::Object;
    static const char* GetClassStringStatic() { return "Object"; }

    // Fields.
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    uint32_t GetFlagsWord() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & kMemLabelMask); }
    int GetHideFlags() const { return int((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetPersistent(bool persistent);
    // The class id as copied into the flags word at registration.
    int GetCachedClassID() const { return int(m_Flags >> kClassIDShift); }
    void SetClassIDFromVirtual();
    const std::string& GetClassName() const;

    unsigned GetScriptingHandle() const { return m_ScriptingHandle; }
    void* GetScriptingWrapper() const { return m_ScriptingWrapper; }
    // With a managed object: creates a pinned handle for it and keeps both;
    // with null: releases the wrapper and handle and clears both fields.
    void SetScriptingWrapper(void* managedObject);

    // Event listeners (newest first). Main thread only.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventCode);

    // Class registry ------------------------------------------------------

    // Registers one class; the first registration of an id wins, a repeated
    // one is ignored. Ids outside 0-235 are refused with an error.
    static void RegisterClass(int classID, int baseClassID, const std::string& name, int instanceSize,
                              ObjectFactoryFunction factory, bool isAbstract);
    static const ClassInfo* ClassIDToClassInfo(int classID);
    static const std::string& ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassID(const std::string& name);
    static int GetSuperClassID(int classID);
    // One bit test; false for ids outside the table and before it is built.
    static bool IsClassDerivedFrom(int classID, int baseClassID)
    {
        const unsigned dimension = kDerivationTableDimension;
        if (unsigned(classID) >= dimension || unsigned(baseClassID) >= dimension || !ms_DerivationTable)
            return false;
        const unsigned bit = unsigned(classID) * dimension + unsigned(baseClassID);
        return (ms_DerivationTable[bit >> 5] >> (bit & 31)) & 1u;
    }
    bool IsDerivedFrom(int baseClassID) const { return IsClassDerivedFrom(GetCachedClassID(), baseClassID); }
    static void FindAllDerivedClasses(int baseClassID, std::vector<int>& result, bool onlyNonAbstract);
    // Runs the register-class callbacks in ascending id and builds the
    // derivation table once.
    static void InitializeClassRegistry();
    // Ascending class ids of every registered class (tests and tools).
    static void GetAllRegisteredClassIDs(std::vector<int>& result);

    // Object life ---------------------------------------------------------

    // Null when the class is not registered, has no factory or is abstract.
    static Object* Produce(ClassID classID, int instanceID, MemoryLabel label, ObjectCreationMode creationMode);
    static Object* AssignNewInstanceID(Object* object);
    static Object* AssignNewInstanceIDUnlocked(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDUnlocked(Object* object);
    // Lowers the run-time counter to -10000 when it is above; the next id
    // made is then at most -10002.
    static void ReserveInstanceIDRange();

    // Lookups. FindByInstanceID: main thread, no lock, no loading.
    static Object* FindByInstanceID(int instanceID);
    static Object* FindByInstanceIDLocked(int instanceID);
    // Counts the objects taken out of the instance-id map, the objects freed
    // and the map's own end. While it stays the same, an object registered
    // under an id is still registered there and alive: a caller that just
    // registered a batch may use its pointers instead of looking each id up
    // again (the awake queue does).
    static uint32_t GetRegistryRemovalCount() { return ms_RegistryRemovals.load(std::memory_order_relaxed); }
    static bool IsInstanceIDAvailable(int instanceID);
    static void ClearLoadedInstanceIDs(int* instanceIDs, int count);
    // Every live registered object of the class or a derived class; the
    // number found. A null vector only counts. Main thread.
    static int FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted);
    static int FindInstanceIDsOfType(int classID, std::vector<int>* result, bool sorted);

    // Destruction.
    static void Delete(Object* object);
    static void DestroyByInstanceID(int instanceID);
    static void DestroyLocked(Object* object);
    static void DestroyUnlocked(Object* object);
    static void UnregisterInstance(Object* object);
    static void DestructAndFree(Object* object);

    // Creates the registry's maps and tables (start-up callback of the
    // registry) and frees them with every record (its clean-up callback).
    static void StaticInitialize();
    static void StaticDestroy();
    // Back to the state right after StaticInitialize: objects still
    // registered are destroyed, classes forgotten, counter at -10 (tests).
    // The engine's reset runs the two halves apart, with the classes'
    // clean-up callbacks between them: DestroyAllObjectsForTests, then
    // ResetTablesForTests.
    static void ResetForTests();
    static void DestroyAllObjectsForTests();
    static void ResetTablesForTests();

    static const InstanceIDMap* GetInstanceIDMap() { return ms_IDToPointer; }

    // Read by inline lookups (PPtr resolution, class tests); written only by
    // the registry.
    static InstanceIDMap* ms_IDToPointer;
    static uint32_t* ms_DerivationTable;
    static std::atomic<uint32_t> ms_RegistryRemovals;

private:
    int m_InstanceID;
    uint32_t m_Flags;
    EventEntry* m_EventIndex;
    unsigned m_ScriptingHandle;
    void* m_ScriptingWrapper;
};

// 24 bytes with 4-byte pointers; the vtable, event-list and wrapper pointers
// widen it to 40 here.
static_assert(sizeof(Object) == 40, "Object layout");

// The factory of a concrete class T (constructor T(MemoryLabel, ObjectCreationMode)): the
// object's memory is taken under the given label, the same label the object
// keeps in its flags word and is freed under.
template <class T>
Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode creationMode)
{
    void* memory = AllocateWithLabel(sizeof(T), alignof(T) < 16 ? 16 : int(alignof(T)), label, kAllocateOptionNone, "",
                                     __LINE__);
    return memory ? new (memory) T(label, creationMode) : nullptr;
}
// The factory of an abstract class.
inline Object* ProduceAbstractClass(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

// EditorExtension (class 18): a concrete class with no fields of its own.
class EditorExtension : public Object
{
public:
    static constexpr ClassID kClassID = ClassID::EditorExtension;
    static const char* GetClassStringStatic() { return "EditorExtension"; }
    EditorExtension(MemoryLabel label, ObjectCreationMode creationMode) : Object(label, creationMode) {}
    ~EditorExtension() override;
    int GetClassID() const override { return kClassID; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer) { Object::Transfer(transfer); }
};

// Register functions of the two classes this layer owns. Each registers its
// base chain first.
void RegisterClass_Object();
void RegisterClass_EditorExtension();

// Registers the class `classID` if it is not yet: through the register-class
// callback stored for it, or (no callback) as a placeholder of the class
// table (ClassTable.h). Used by register functions for their base class.
void EnsureClassRegistered(int classID);

// The object-registry lock, for callers that register or destroy a batch of
// objects with the unlocked variants. Re-entrant.
void LockObjectRegistry();
void UnlockObjectRegistry();
// True while the calling thread holds the registry lock (checks of the lock order).
bool IsObjectRegistryLockedByCurrentThread();

// Lookups by id.
Object* InstanceIDToObjectThreadSafe(int instanceID);
Object* InstanceIDToObject(int instanceID);
// The object when it is of the class or a derived one; otherwise null. The
// texture and script lookups name Texture, Texture2D and MonoBehaviour.
Object* InstanceIDToObjectOfClass(int instanceID, ClassID classID);
Object* GetTextureFromInstanceID(int instanceID);
Object* GetTexture2DFromInstanceID(int instanceID);
Object* InstanceIDToMonoBehaviour(int instanceID);

void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();

// Registers the start-up and clean-up callbacks of this folder's globals, in
// their fixed order: object registry, "EventManager" pool, constant-string
// table. Runs once from a static initialiser; further calls do nothing.
void RegisterObjectRegistryStartupCallbacks();
