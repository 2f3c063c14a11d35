/*
 * Sorts loaded objects into eight queues by class and awakens them queue by queue, lowest queue
 * number first. Items go in through Add, RegisterAllInstanceIDs can then enter the whole batch in
 * the object registry, and the AwakeAll variants walk the queues. Each queue's registered count
 * covers a prefix of its items: inside it the stored pointer may be used directly, beyond it the
 * id is looked up again. Awakening leaves the items in place, so a second pass awakens them again
 * unless ClearAll or ClearBucket runs first.
 */
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"

#include <algorithm>

#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/Objects/PPtr.h"

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

int AwakeAfterLoadQueue::BucketForClassID(int classID)
{
    // Exact ids are settled before the ancestry tests below. Rigidbody is also a Component, so
    // testing ancestry first would put it in queue 4 instead of 2; GameObject is not a Component
    // and would otherwise end up among the assets.
    switch (classID)
    {
    case ClassID::GameObject: return kGameObjectsAndComponentsQueue;
    case ClassID::Rigidbody2D:
    case ClassID::Rigidbody: return kPhysicsBodiesQueue;
    case ClassID::Animator: return kAnimatorQueue;
    case ClassID::MonoBehaviour: return kScriptBehavioursQueue;
    case ClassID::TerrainData: return kTerrainDataQueue;
    case ClassID::Canvas: return kCanvasQueue;
    default: break;
    }
    if (Object::IsClassDerivedFrom(classID, ClassID::Component))
        return kGameObjectsAndComponentsQueue;
    if (Object::IsClassDerivedFrom(classID, ClassID::GameManager))
        return kManagersQueue;
    return kAssetsQueue;
}

void AwakeAfterLoadQueue::Add(Object& object)
{
    Add(object, object.GetInstanceID(), ClassID(object.GetClassID()));
}

void AwakeAfterLoadQueue::Add(Object& object, int instanceID, ClassID classID)
{
    dynamic_array<Item>& bucket = m_Buckets[BucketForClassID(int(classID))];
    // Doubling keeps repeated adds cheap: five adds to an empty queue request capacities 1, 2, 4
    // and 8.
    if (bucket.size() == bucket.capacity())
        bucket.reserve(bucket.capacity() == 0 ? 1 : bucket.capacity() * 2);
    bucket.push_back(Item {&object, instanceID, int(classID)});
}

void AwakeAfterLoadQueue::Reserve(size_t n)
{
    for (int i = 1; i < kBucketCount; ++i)
    {
        dynamic_array<Item>& bucket = m_Buckets[i];
        if (!bucket.owns_data())
        {
            // Foreign memory is copied into an owned block.
            dynamic_array<Item> owned(bucket.get_memory_label());
            // Taking the larger of the two leaves room for the existing items even when n is
            // smaller than their number.
            owned.reserve(std::max(n, bucket.size()));
            owned.assign(bucket.begin(), bucket.end());
            bucket.swap(owned);
        }
        bucket.reserve(n);
    }
}

size_t AwakeAfterLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeAfterLoadQueue::RegisterAllInstanceIDs()
{
    // One lock spans the whole batch because RegisterInstanceIDUnlocked asserts that the current
    // thread holds it. The removal count is read under the same lock, so it belongs to the state
    // in which these items were registered.
    LockObjectRegistry();
    for (dynamic_array<Item>& bucket : m_Buckets)
        for (Item& item : bucket)
            if (item.object)
                Object::RegisterInstanceIDUnlocked(item.object);
    m_Registered = true;
    m_RegisteredRemovals = Object::GetRegistryRemovalCount();
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        m_RegisteredCount[bucket] = m_Buckets[bucket].size();
    UnlockObjectRegistry();
}

Object* AwakeAfterLoadQueue::RegisteredObject(int bucket, size_t index) const
{
    // These tests must precede any use of the stored pointer. Destroying an object raises the
    // removal count, so an unchanged count is what shows that the pointer below has not been left
    // dangling.
    if (!m_Registered || index >= m_RegisteredCount[bucket] ||
        Object::GetRegistryRemovalCount() != m_RegisteredRemovals)
        return nullptr;
    const Item& item = m_Buckets[bucket][index];
    // Registered under its own id, and only an id the map can hold.
    if (item.object == nullptr || item.object->GetInstanceID() != item.instanceID || item.instanceID == 0 ||
        item.instanceID == kInstanceIDMapEmptyKey || item.instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    return item.object;
}

Object* AwakeAfterLoadQueue::FindRegistered(int bucket, size_t index) const
{
    if (Object* object = RegisteredObject(bucket, index))
        return object;
    const int instanceID = m_Buckets[bucket][index].instanceID;
    // Unlike AwakeBucket, this stops at the registry, so asking about an item never triggers a
    // load.
    return instanceID == 0 ? nullptr : Object::FindByInstanceID(instanceID);
}

void AwakeAfterLoadQueue::AwakeObject(Object& object, AwakeFromLoadMode awakeMode)
{
    object.AwakeAfterLoad(awakeMode);
}

void AwakeAfterLoadQueue::AwakeBucket(int bucket, AwakeFromLoadMode awakeMode)
{
    // Indexed: an awakening may add to other queues but never to this one.
    dynamic_array<Item>& items = m_Buckets[bucket];
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int instanceID = items[i].instanceID;
        if (instanceID == 0)
            continue;
        Object* object = RegisteredObject(bucket, i);
        if (object == nullptr)
            object = Object::FindByInstanceID(instanceID);
        // For ids of 0 or below LoadPersistentObject returns null, so a run-time object (negative
        // id) destroyed earlier in the pass is skipped, while a positive id is passed to the
        // loader.
        if (object == nullptr)
            object = LoadPersistentObject(instanceID);
        if (object)
            object->AwakeAfterLoad(awakeMode);
    }
}

void AwakeAfterLoadQueue::AwakeAll(AwakeFromLoadMode awakeMode)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        // Sorting waits until this queue's turn, so behaviours added while earlier queues were
        // awakening are ordered with the rest.
        if (bucket == kScriptBehavioursQueue)
        {
            dynamic_array<Item>& items = m_Buckets[bucket];
            // The execution order is fetched once per item up front, since each query may load an
            // object and call the scripting host; the comparator then works on plain integers.
            std::vector<std::pair<int, Item>> keyed;
            keyed.reserve(items.size());
            for (const Item& item : items)
                keyed.emplace_back(GetScriptExecutionOrder(item.instanceID), item);
            std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                if (a.first != b.first)
                    return a.first < b.first;
                return a.second.instanceID > b.second.instanceID;
            });
            for (size_t i = 0; i < keyed.size(); ++i)
                items[i] = keyed[i].second;
            // With equal counts every item was registered, and reordering them keeps the prefix
            // valid. With 3 registered out of 4, the late item could move into the first 3 and be
            // taken for registered, so the count drops to 0 and each item is looked up by id.
            if (m_RegisteredCount[bucket] != items.size())
                m_RegisteredCount[bucket] = 0; // items added later are mixed in
        }
        AwakeBucket(bucket, awakeMode);
    }
}

void AwakeAfterLoadQueue::AwakeBucketSortedByInstanceID(int bucket, AwakeFromLoadMode awakeMode)
{
    dynamic_array<Item>& items = m_Buckets[bucket];
    if (m_RegisteredCount[bucket] != items.size())
        m_RegisteredCount[bucket] = 0; // items added later are mixed in
    // Ascending signed order puts run-time ids before persistent ones: 4, -12, 2 becomes -12, 2,
    // 4. Being stable, the sort keeps items with the same id in the order they were added.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
    AwakeBucket(bucket, awakeMode);
}

void AwakeAfterLoadQueue::AwakeAllSortedByInstanceID(AwakeFromLoadMode awakeMode)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeBucketSortedByInstanceID(bucket, awakeMode);
}

void AwakeAfterLoadQueue::ClearBucket(int bucket)
{
    // m_Registered stays set after a clear, so a leftover count would make items added later pass
    // for registered ones.
    m_RegisteredCount[bucket] = 0;
    m_Buckets[bucket].free_and_clear();
}

void AwakeAfterLoadQueue::ClearAll()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        ClearBucket(bucket);
}

int AwakeAfterLoadQueue::GetScriptExecutionOrder(int instanceID)
{
    // Resolving the id may load the object. Ids that do not lead to a behaviour get 0 without
    // asking the host, which places them after negative orders and before positive ones.
    if (InstanceIDToMonoBehaviourLoading(instanceID) == nullptr)
        return 0;
    return GetScriptingHostInterface().GetScriptExecutionOrder(instanceID);
}

bool AwakeAfterLoadQueue::CompareByExecutionOrderThenLowerID(int a, int b)
{
    const int orderA = GetScriptExecutionOrder(a), orderB = GetScriptExecutionOrder(b);
    if (orderA != orderB)
        return orderA < orderB;
    return a < b;
}

Object* InstanceIDToMonoBehaviourLoading(int instanceID)
{
    Object* object = ResolveInstanceID(instanceID);
    return object && object->IsDerivedFrom(ClassID::MonoBehaviour) ? object : nullptr;
}
