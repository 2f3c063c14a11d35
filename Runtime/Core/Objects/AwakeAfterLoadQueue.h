#pragma once

// Collects objects that were just read (or activated) and awakens them in a
// fixed class order: game managers, assets, physics bodies, UI canvases, game
// objects and components, animators, terrain data, script behaviours.
//
// A plain value object: made on the stack, filled and awakened on one thread.
// Awakening looks each item's id up again (loading it when it is persistent
// and not in memory), so an object destroyed by an earlier awakening is not
// touched.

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
    void Reserve(size_t n);
    void RegisterAllInstanceIDs();
    void AwakeAll(AwakeFromLoadMode awakeMode);
    void AwakeAllSortedByInstanceID(AwakeFromLoadMode awakeMode);
    void AwakeBucketSortedByInstanceID(int bucket, AwakeFromLoadMode awakeMode);
    void ClearBucket(int bucket);
    void ClearAll();

    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    dynamic_array<Item>& GetBucket(int bucket) { return m_Buckets[bucket]; }
    size_t GetItemCount() const;

    static void AwakeObject(Object& object, AwakeFromLoadMode awakeMode);

    // The script execution order of an instance id: the scripting host's
    // answer for a behaviour (its script's m_ExecutionOrder); 0 for every
    // other object, and for all with the null host.
    static int GetScriptExecutionOrder(int instanceID);
    // The scripting host's order of script calls: lower orders first, then
    // lower instance ids.
    static bool CompareByExecutionOrderThenLowerID(int a, int b);

private:
    void AwakeBucket(int bucket, AwakeFromLoadMode awakeMode);

    dynamic_array<Item> m_Buckets[kBucketCount];
};

// The object of the id (loading it on demand) when its class derives from
// MonoBehaviour, else null.
Object* InstanceIDToMonoBehaviourLoading(int instanceID);
