#pragma once

// Collects objects that were just read (or activated) and awakens them in a
// fixed class order: game managers, assets, physics bodies, UI canvases, game
// objects and components, animators, terrain data, script behaviours.
//
// A plain value object: made on the stack, filled and awakened on one thread.
// Awakening looks each item's id up again (loading it when it is persistent
// and not in memory), so an object destroyed by an earlier awakening is not
// touched. The look-up is skipped for the items RegisterAllInstanceIDs
// registered as long as no object has left the registry since (the
// registry's removal count): the id then still names the item's object.

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/EngineNumbers.h"

class Object;

class AwakeAfterLoadQueue
{
public:
    enum
    {
        kManagersQueue = 0,
        kAssetsQueue = 1,
        kPhysicsBodiesQueue = 2,
        kCanvasQueue = 3,
        kGameObjectsAndComponentsQueue = 4,
        kAnimatorQueue = 5,
        kTerrainDataQueue = 6,
        kScriptBehavioursQueue = 7,
        kBucketCount = 8
    };
    struct Item
    {
        Object* object;
        int instanceID;
        int classID;
    };

    explicit AwakeAfterLoadQueue(MemoryLabel label = kMemSerialization);
    AwakeAfterLoadQueue(const AwakeAfterLoadQueue&) = delete;
    AwakeAfterLoadQueue& operator=(const AwakeAfterLoadQueue&) = delete;

    static int BucketForClassID(int classID);

    void Add(Object& object);
    // The same with the object's instance id and class id known already (the
    // loader took them while the object was at hand).
    void Add(Object& object, int instanceID, ClassID classID);
    void Reserve(size_t n);
    void RegisterAllInstanceIDs();
    void AwakeAll(AwakeFromLoadMode awakeMode);
    void AwakeAllSortedByInstanceID(AwakeFromLoadMode awakeMode);
    void AwakeBucketSortedByInstanceID(int bucket, AwakeFromLoadMode awakeMode);
    void ClearBucket(int bucket);
    void ClearAll();

    // Items appended after RegisterAllInstanceIDs are looked up when they are
    // awakened; the items it registered are not to be replaced.
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    dynamic_array<Item>& GetBucket(int bucket) { return m_Buckets[bucket]; }
    size_t GetItemCount() const;

    static void AwakeObject(Object& object, AwakeFromLoadMode awakeMode);
    // The live object of an item: the registry's object of its id (null for
    // id 0 or when none is registered), without loading.
    Object* FindRegistered(int bucket, size_t index) const;

    // The script execution order of an instance id: the scripting host's
    // answer for a behaviour (its script's m_ExecutionOrder); 0 for every
    // other object, and for all with the null host.
    static int GetScriptExecutionOrder(int instanceID);
    // The scripting host's order of script calls: lower orders first, then
    // lower instance ids.
    static bool CompareByExecutionOrderThenLowerID(int a, int b);

private:
    void AwakeBucket(int bucket, AwakeFromLoadMode awakeMode);
    // The item's object when its registration still holds, else null.
    Object* RegisteredObject(int bucket, size_t index) const;

    dynamic_array<Item> m_Buckets[kBucketCount];
    // Set by RegisterAllInstanceIDs: the registry's removal count then and
    // how many items of each bucket it registered. Sorting a bucket drops
    // its count.
    bool m_Registered = false;
    uint32_t m_RegisteredRemovals = 0;
    size_t m_RegisteredCount[kBucketCount] = {};
};

// The object of the id (loading it on demand) when its class derives from
// MonoBehaviour, else null.
Object* InstanceIDToMonoBehaviourLoading(int instanceID);
