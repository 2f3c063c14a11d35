/*
 * Finds the registered objects that nothing reaches and destroys them, in steps that must run in a
 * fixed order on one collector. FindLiveObjects copies the registry into an array of entries, and
 * from then on an entry is named by its index, so the array must not be reordered or resized.
 * CreateObjectMapping turns instance ids into those indices. MarkObjects drains a stack of
 * indices; native references arrive through the functor and managed ones through the liveness
 * callback, and both end in MarkReference. DeleteObjects then destroys what is still unmarked.
 */
#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"

#include <chrono>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

namespace
{
const int kDontUnloadHideFlag = 4;
// Positive ids up to this bound go through the direct table.
const int kDirectTableLimit = 64000;
const UInt32 kCollectorTransferFlags = 0x2002000;

const UInt32 kClassIDBits = 0x1FFFFFFFu;
const UInt32 kMarkedBit = 1u << 29;
const UInt32 kPersistentEntryBit = 1u << 30;


typedef std::chrono::steady_clock::time_point Tick;
Tick Now()
{
    return std::chrono::steady_clock::now();
}
float Milliseconds(Tick from, Tick to)
{
    const long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // Goes through seconds in double and narrows last: 2,500,000 ns becomes 0.0025 s, then 2.5 ms.
    return float(double(nanoseconds) * 1e-9 * 1000.0);
}

// A behaviour's component side; null for an object whose class does not
// derive from Component (a class id the table does not know).
Kavio::Component* AsComponent(Object* object)
{
    return object && object->IsDerivedFrom(ClassID::Component) ? static_cast<Kavio::Component*>(object) : nullptr;
}

int LiveObjectCount()
{
    const InstanceIDMap* map = Object::GetInstanceIDMap();
    return map ? int(map->size()) : 0;
}

// Class id and state bits share one word, so marking and class tests never touch the object
// itself. A persistent object of class id 28 starts as 0x4000001C and becomes 0x6000001C once
// marked. The object pointer is borrowed from the registry.
struct CollectorEntry
{
    Object* object;
    UInt32 classWord; // bits 0-28 class id, 29 marked, 30 persistent

    int ClassID() const { return int(classWord & kClassIDBits); }
    bool IsMarked() const { return (classWord & kMarkedBit) != 0; }
    bool IsPersistent() const { return (classWord & kPersistentEntryBit) != 0; }
};
} // namespace

class UnusedAssetCollector;
typedef google::dense_hash_map<int, int> IDToIndexMap;

// Holds a reference to its collector, so a copied collector would still mark into the original
// one.
class CollectorMarkFunctor : public ReferenceFunctor
{
public:
    explicit CollectorMarkFunctor(UnusedAssetCollector& collector) : m_Collector(collector) {}
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags) override;

private:
    UnusedAssetCollector& m_Collector;
};

// One run's state, built on the stack.
class UnusedAssetCollector
{
public:
    UnusedAssetCollector() : m_Functor(*this), m_ReferenceTransfer(kCollectorTransferFlags, &m_Functor, false)
    {
        // dense_hash_map needs its empty key before the first insert, and neither reserved value
        // may be used as a stored key.
        m_IDToIndex.set_empty_key(-1);
        m_IDToIndex.set_deleted_key(-2);
    }

    enum Classification
    {
        kDrop,
        kRoot,
        kCandidate
    };

    void FindLiveObjects();
    void CreateObjectMapping();
    void MarkObjects();
    void DeleteObjects();

    // Returns -1 for the null id and for objects outside the mapping, which covers dropped entries
    // and roots. With a direct table of 501 slots, id 500 reads the last slot and id 700 is past
    // the end, so it gives -1. Negative ids go to the hash map.
    int FindEntry(int instanceID) const
    {
        if (instanceID == 0)
            return -1;
        if (instanceID > 0 && !m_DirectTable.empty())
            return instanceID < int(m_DirectTable.size()) ? m_DirectTable[size_t(instanceID)] : -1;
        IDToIndexMap::const_iterator found = m_IDToIndex.find(instanceID);
        return found == m_IDToIndex.end() ? -1 : found->second;
    }
    // The mark is set before the push, so an entry is stacked at most once and reference cycles
    // end. Classes that hold no references are marked but never stacked.
    void MarkEntry(int index)
    {
        CollectorEntry& entry = m_Entries[size_t(index)];
        entry.classWord |= kMarkedBit;
        if (ClassHoldsReferences(entry.ClassID()))
            m_MarkStack.push_back(index);
    }
    // Marks the entry of a reference when it is an unmarked candidate.
    void MarkReference(int instanceID)
    {
        const int index = FindEntry(instanceID);
        if (index >= 0 && !m_Entries[size_t(index)].IsMarked())
            MarkEntry(index);
    }

    static void LivenessCallback(void** managedObjects, int count, void* collector);

    int m_ObjectCountAtStart = 0;

private:
    Classification ClassifyEntry(const CollectorEntry& entry) const;
    void VisitReferences(int index);

    IDToIndexMap m_IDToIndex;
    std::vector<int> m_DirectTable;
    std::vector<CollectorEntry> m_Entries;
    std::vector<int> m_MarkStack;
    void* m_LivenessState = nullptr;
    // Must stay declared before m_ReferenceTransfer: members are built in declaration order, and
    // the transfer is given this functor's address.
    CollectorMarkFunctor m_Functor;
    RemapPPtrTransfer m_ReferenceTransfer;
};

SInt32 CollectorMarkFunctor::Remap(SInt32 instanceID, TransferMetaFlags)
{
    m_Collector.MarkReference(instanceID);
    // Handing back the same id means the walk remaps nothing and serves only to report references.
    return instanceID;
}

// Unlisted classes are traversed, which costs only time. Listing a class that does hold references
// would leave its targets unmarked, and they would be destroyed while in use.
bool ClassHoldsReferences(int classID)
{
    switch (classID)
    {
    case ClassID::Texture:
    case ClassID::Texture2D:
    case ClassID::Mesh:
    case ClassID::TagManager:
    case ClassID::RenderTexture:
    case ClassID::Cubemap:
    case ClassID::ScriptMapper:
    case ClassID::MonoScript:
    case ClassID::Texture3D:
    case ClassID::AssetBundle:
    case ClassID::ResourceManager:
    case ClassID::NetworkManager:
    case ClassID::PreloadData:
    case ClassID::WebCamTexture:
    case ClassID::SparseTexture:
        return false;
    default:
        return true;
    }
}

UnusedAssetCollector::Classification UnusedAssetCollector::ClassifyEntry(const CollectorEntry& entry) const
{
    const int classID = entry.ClassID();
    if (entry.IsPersistent())
    {
        if (classID == ClassID::AssetBundle)
            return kRoot;
    }
    else
    {
        // Dropped entries are neither destroyed by this run nor found by a reference. This comes
        // before the hide flag test, so the flag makes no difference to them.
        if (classID == ClassID::GameObject || classID == ClassID::Transform)
            return kDrop;
        // A behaviour with a game object id of 0 is not a root by itself; it falls through to the
        // hide flag test and may end up a candidate.
        if (classID == ClassID::MonoBehaviour)
        {
            // The stored id only: a behaviour's game object is never loaded here.
            if (AsComponent(entry.object) && AsComponent(entry.object)->GetGameObjectInstanceID() != 0)
                return kRoot;
        }
        else if (Object::IsClassDerivedFrom(classID, ClassID::Component) || classID == ClassID::AssetBundle)
            return kRoot;
    }
    if ((entry.object->GetHideFlags() & kDontUnloadHideFlag) != 0)
        return kRoot;
    return kCandidate;
}

void UnusedAssetCollector::FindLiveObjects()
{
    const InstanceIDMap* map = Object::GetInstanceIDMap();
    m_Entries.reserve(size_t(m_ObjectCountAtStart));
    m_MarkStack.reserve(size_t(m_ObjectCountAtStart));
    if (map)
        for (InstanceIDMap::const_iterator it = map->begin(); it != map->end(); ++it)
        {
            Object* object = it->second;
            if (!object)
                continue;
            const UInt32 flags = object->GetFlagsWord();
            CollectorEntry entry;
            entry.object = object;
            entry.classWord = (UInt32(object->GetCachedClassID()) & kClassIDBits) |
                              ((flags & Object::kPersistentBit) ? kPersistentEntryBit : 0u);
            m_Entries.push_back(entry);
        }

    // Classifies in place. With entries A, B, C and A dropped, C moves to slot 0 and is classified
    // there before B. Only slots from j onward ever change, so indices already pushed on the mark
    // stack stay valid.
    size_t j = 0;
    while (j < m_Entries.size())
    {
        switch (ClassifyEntry(m_Entries[j]))
        {
        case kDrop:
            // The last entry takes this place and is classified next.
            m_Entries[j] = m_Entries.back();
            m_Entries.pop_back();
            continue;
        case kRoot:
            m_Entries[j].classWord |= kMarkedBit;
            if (ClassHoldsReferences(m_Entries[j].ClassID()))
                m_MarkStack.push_back(int(j));
            break;
        case kCandidate:
            break;
        }
        ++j;
    }
}

// Maps unmarked entries only. Roots are already marked, and stacked if they hold references, so a
// lookup that misses them loses nothing.
void UnusedAssetCollector::CreateObjectMapping()
{
    m_IDToIndex.clear();
    m_DirectTable.clear();
    int largest = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].IsMarked())
            continue;
        const int id = m_Entries[i].object->GetInstanceID();
        if (id < 0)
            m_IDToIndex[id] = int(i);
        else if (id > largest)
            largest = id;
    }
    // The largest positive id picks one store for all positive ids. With ids 12 and 500 the table
    // gets 501 slots, those without an entry holding -1; a largest id of 64000 sends every
    // positive id to the hash map instead.
    const bool direct = largest < kDirectTableLimit;
    if (direct && largest > 0)
        m_DirectTable.assign(size_t(largest) + 1, -1);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].IsMarked())
            continue;
        const int id = m_Entries[i].object->GetInstanceID();
        if (id <= 0)
            continue;
        if (direct)
            m_DirectTable[size_t(id)] = int(i);
        else
            m_IDToIndex[id] = int(i);
    }
}

// Static so it can be passed as a plain function pointer; the collector comes back through the
// last argument. A wrapper whose id is 0 is skipped.
void UnusedAssetCollector::LivenessCallback(void** managedObjects, int count, void* collector)
{
    UnusedAssetCollector& self = *static_cast<UnusedAssetCollector*>(collector);
    ScriptingHostInterface& services = GetScriptingHostInterface();
    for (int i = 0; managedObjects && i < count; ++i)
    {
        const int id = services.GetInstanceIDFromWrapper(managedObjects[i]);
        if (id != 0)
            self.MarkReference(id);
    }
}

void UnusedAssetCollector::VisitReferences(int index)
{
    Object* object = m_Entries[size_t(index)].object;
    // Every class's references through its reference transfer: nothing is
    // resolved, so nothing loads.
    object->VirtualRedirectTransfer(m_ReferenceTransfer);
    Kavio::Component* behaviour = AsComponent(object);
    if (m_Entries[size_t(index)].ClassID() == ClassID::MonoBehaviour && behaviour)
    {
        // Keeps the game object of a reached behaviour alive. An id of 0, or that of a dropped
        // game object, finds no entry and is ignored.
        MarkReference(behaviour->GetGameObjectInstanceID());
        ScriptingHostInterface& services = GetScriptingHostInterface();
        if (m_LivenessState)
        {
            if (void* wrapper = object->GetScriptingWrapper())
                services.LivenessFromRoot(wrapper, m_LivenessState);
            // Coroutine objects are walked as extra roots, so assets held only by a running
            // coroutine survive as well.
            std::vector<void*> coroutines;
            services.GetCoroutineObjects(behaviour, coroutines);
            for (void* coroutine : coroutines)
                if (coroutine)
                    services.LivenessFromRoot(coroutine, m_LivenessState);
        }
    }
}

// Managers and statics are fed in before the stack is drained, so what they mark is followed by
// the same loop. A null liveness state skips the managed walks, while native references are still
// followed.
void UnusedAssetCollector::MarkObjects()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (Object* manager = GetGameManagerSlot(slot))
            MarkReference(manager->GetInstanceID());

    ScriptingHostInterface& services = GetScriptingHostInterface();
    m_LivenessState = services.BeginLiveness(int(m_Entries.size()), &UnusedAssetCollector::LivenessCallback, this);
    if (m_LivenessState)
        services.LivenessFromStatics(m_LivenessState);

    while (!m_MarkStack.empty())
    {
        const int index = m_MarkStack.back();
        // Popped before the visit, because the visit may push new indices onto the same stack.
        m_MarkStack.pop_back();
        VisitReferences(index);
    }

    if (m_LivenessState)
        services.EndLiveness(m_LivenessState);
    m_LivenessState = nullptr;
}

// Gathers ids rather than pointers, because the disable callbacks run arbitrary code that may
// destroy objects. Each behaviour is looked up again by id and skipped if it is gone. All
// callbacks run before the destruction call, so they can still reach the other unused objects.
void UnusedAssetCollector::DeleteObjects()
{
    std::vector<int> unused;
    std::vector<int> behaviours;
    for (const CollectorEntry& entry : m_Entries)
    {
        if (entry.IsMarked())
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (entry.ClassID() == ClassID::MonoBehaviour)
            behaviours.push_back(entry.object->GetInstanceID());
    }
    ScriptingHostInterface& services = GetScriptingHostInterface();
    for (int id : behaviours)
        if (Kavio::Component* behaviour = AsComponent(Object::FindByInstanceID(id)))
            services.RunDisableCallbacks(behaviour);
    DestroyObjectsByInstanceID(unused.data(), int(unused.size()));
}

void UnloadUnusedAssets()
{
    const Tick t0 = Now();
    UnusedAssetCollector collector;
    collector.m_ObjectCountAtStart = LiveObjectCount();
    const int countAtStart = collector.m_ObjectCountAtStart;

    const Tick t1 = Now();
    collector.FindLiveObjects();
    const Tick t2 = Now();
    collector.CreateObjectMapping();
    const Tick t3 = Now();
    collector.MarkObjects();
    const Tick t4 = Now();

    // Has to sit between marking and deletion: marking should leave the object count unchanged,
    // whereas deletion lowers it.
    if (LiveObjectCount() != countAtStart)
        LogMessage(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", 0,
            "", __LINE__, kModeError, 0);

    // A fresh time stamp keeps the count check and its log message out of the DeleteObjects
    // figure.
    const Tick t5 = Now();
    collector.DeleteObjects();
    const Tick t6 = Now();
    const int countAfterDelete = LiveObjectCount();

    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->UnloadUnusedStreams();

    // The first number is the net drop in live objects: 1200 at the start and 900 after deletion
    // prints 300. The second is counted again after the streams are unloaded.
    PrintToLog("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
               countAtStart - countAfterDelete, LiveObjectCount());
    PrintToLog("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f "
               "ms)\n\n",
               double(Milliseconds(t0, Now())), double(Milliseconds(t1, t2)), double(Milliseconds(t2, t3)),
               double(Milliseconds(t3, t4)), double(Milliseconds(t5, t6)));
}
