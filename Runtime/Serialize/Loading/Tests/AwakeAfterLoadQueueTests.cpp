/*
 * Checks in which order queued objects are awakened, using probe classes that leave a record in a
 * shared AwakeLog instead of doing engine work. The fixture resets the engine, registers the
 * probes under real class ids and installs a host that answers script execution orders from a map.
 * Each test then makes objects, adds them to a queue, awakens it and compares the log with the
 * expected order. The log, the order map and the hook are function-local statics that outlive a
 * test, so the fixture has to clear them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Probes standing in for the classes whose buckets are fixed: GameObject (1),
// Transform (4, a Component), Material (21, an asset), MonoBehaviour (114),
// and a GameManager subclass of its own id.
typedef AwakeProbe<1> GameObjectProbe;
typedef AwakeProbe<4> TransformProbe;
typedef AwakeProbe<21> MaterialProbe;
typedef AwakeProbe<114> BehaviourProbe;
typedef AwakeProbe<202> ManagerProbe;

// A manager whose awakening runs the test's hook.
class HookProbe : public AwakeProbe<203>
{
public:
    using AwakeProbe<203>::AwakeProbe;
    // The base call comes first, so the probe has finished its own awakening before the hook
    // changes the queue or destroys objects.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        AwakeProbe<203>::AwakeAfterLoad(mode);
        if (Hook())
            Hook()();
    }
    // One hook serves all HookProbe objects. An empty function means that awakening does nothing
    // extra.
    static std::function<void()>& Hook()
    {
        static std::function<void()> s_Hook;
        return s_Hook;
    }
};

// The base class has to be known before a class can name it as its parent, hence
// EnsureClassRegistered first. Size and factory both come from T, so producing the class id yields
// the probe.
template <class T>
void RegisterProbe(int base, const char* name)
{
    EnsureClassRegistered(base);
    Object::RegisterClass(T::kClassID, base, name, sizeof(T), ProduceObjectOfClass<T>, false);
}

std::map<int, int>& ExecutionOrders()
{
    static std::map<int, int> s_Orders;
    return s_Orders;
}
// An id without an entry has order 0. Using find keeps a mere question from inserting an entry.
int OrderOf(int instanceID)
{
    auto found = ExecutionOrders().find(instanceID);
    return found == ExecutionOrders().end() ? 0 : found->second;
}

class AwakeAfterLoadQueueTest : public ::testing::Test
{
protected:
    // The implementations for 1, 4, 21 and 114 are handed over before RegisterAllClasses, so that
    // it meets the probes under those ids. The two manager probes are added afterwards, and
    // InitializeClassRegistry runs once everything is registered.
    void SetUp() override
    {
        ResetEngineStateForTests();
        RegisterClassImplementation(1, ClassCallbacks {[] { RegisterProbe<GameObjectProbe>(18, "GameObject"); }});
        RegisterClassImplementation(4, ClassCallbacks {[] { RegisterProbe<TransformProbe>(2, "Transform"); }});
        RegisterClassImplementation(21, ClassCallbacks {[] { RegisterProbe<MaterialProbe>(130, "Material"); }});
        RegisterClassImplementation(114, ClassCallbacks {[] { RegisterProbe<BehaviourProbe>(8, "MonoBehaviour"); }});
        RegisterAllClasses();
        RegisterClassCallbacks(202, [] { RegisterProbe<ManagerProbe>(9, "ManagerProbe"); }, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(203, [] { RegisterProbe<HookProbe>(9, "HookProbe"); }, nullptr, nullptr, nullptr);
        Object::InitializeClassRegistry();
        AwakeLog().clear();
        ExecutionOrders().clear();
        SetScriptingHostInterface(&m_Host);
    }
    // The hook may hold references to a test's locals, and m_Host dies with the fixture, so both
    // are detached here.
    void TearDown() override
    {
        HookProbe::Hook() = nullptr;
        SetScriptingHostInterface(nullptr);
        ResetRegistryForTestsEnd();
    }
    // The scripting host's execution orders come from OrderOf.
    struct OrderHost : ScriptingHostInterface
    {
        int GetScriptExecutionOrder(int instanceID) override { return OrderOf(instanceID); }
    } m_Host;
    Object* Make(int classID) { return Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault); }
    std::vector<int> AwakenedClasses()
    {
        std::vector<int> classes;
        for (const AwakeRecord& record : AwakeLog())
            classes.push_back(record.classID);
        return classes;
    }
};

TEST_F(AwakeAfterLoadQueueTest, BucketsFollowTheFixedClassOrder)
{
    struct Case
    {
        int classID;
        int bucket;
    } cases[] = {{1, 4}, {50, 2}, {54, 2}, {95, 5}, {114, 7}, {156, 6}, {223, 3}, {4, 4}, {202, 0},
                 {11, 0}, {21, 1}, {28, 1}, {200, 1}};
    // The table gives expected buckets by number: 1 and 4 share bucket 4, while 202, registered
    // with base 9, lands in bucket 0.
    for (const Case& c : cases)
        EXPECT_EQ(AwakeAfterLoadQueue::BucketForClassID(c.classID), c.bucket) << c.classID;

    // Added as 4, 1, 21, 202, which belong to buckets 4, 4, 1 and 0. Awakening goes by bucket, so
    // 202 and 21 come first, then 4 and 1 as they were added.
    AwakeAfterLoadQueue queue;
    queue.Add(*Make(4));
    queue.Add(*Make(1));
    queue.Add(*Make(21));
    queue.Add(*Make(202));
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
    EXPECT_EQ(AwakenedClasses(), std::vector<int>({202, 21, 4, 1}));
    // The mode is compared as a plain number: kFromLoadOperation must keep the value 3.
    EXPECT_EQ(AwakeLog()[0].mode, 3);
}

TEST_F(AwakeAfterLoadQueueTest, ScriptBehavioursFollowTheirExecutionOrder)
{
    Object* a = Make(114);
    Object* b = Make(114);
    Object* c = Make(114);
    ExecutionOrders()[a->GetInstanceID()] = 0;
    // b gets the lowest order although it is neither first made nor first added, so only the
    // execution order can bring it to the front.
    ExecutionOrders()[b->GetInstanceID()] = -100;
    ExecutionOrders()[c->GetInstanceID()] = 0;
    {
        AwakeAfterLoadQueue queue;
        queue.Add(*a);
        queue.Add(*b);
        queue.Add(*c);
        queue.AwakeAll(AwakeFromLoadMode::kDefault);
        // -100 first; equal orders: higher instance id first (ids are negative, c's is lowest).
        const int higher = std::max(a->GetInstanceID(), c->GetInstanceID());
        const int lower = std::min(a->GetInstanceID(), c->GetInstanceID());
        ASSERT_EQ(AwakeLog().size(), 3u);
        EXPECT_EQ(AwakeLog()[0].instanceID, b->GetInstanceID());
        EXPECT_EQ(AwakeLog()[1].instanceID, higher);
        EXPECT_EQ(AwakeLog()[2].instanceID, lower);
    }
    // The same objects are awakened a second time, so the old three records must go before the new
    // ones are counted.
    AwakeLog().clear();
    AwakeAfterLoadQueue sorted;
    sorted.Add(*a);
    sorted.Add(*c);
    // This variant sorts by ascending id: c has the lower id and comes before a, although a was
    // added first.
    sorted.AwakeAllSortedByInstanceID(AwakeFromLoadMode::kDefault);
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_LT(AwakeLog()[0].instanceID, AwakeLog()[1].instanceID);
    EXPECT_TRUE(AwakeAfterLoadQueue::CompareByExecutionOrderThenLowerID(b->GetInstanceID(), a->GetInstanceID()));
}

TEST_F(AwakeAfterLoadQueueTest, DestroyedAndNullItemsAreSkippedAndReserveLeavesBucketZero)
{
    Object* first = Make(21);
    Object* gone = Make(21);
    AwakeAfterLoadQueue queue;
    queue.Add(*first);
    queue.Add(*gone);
    // Placed directly in the bucket, because Add takes a reference and could not be given a null
    // object.
    queue.GetBucket(1).push_back(AwakeAfterLoadQueue::Item {nullptr, 0, 21});
    // The queue still holds an item for this object, whose stored pointer is now dangling.
    // Awakening must notice through the id that the object has gone.
    Object::DestroyByInstanceID(gone->GetInstanceID());
    queue.AwakeAll(AwakeFromLoadMode::kDefault);
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].instanceID, first->GetInstanceID());

    queue.Reserve(100);
    EXPECT_EQ(queue.GetBucket(0).capacity(), 0u);
    for (int bucket = 1; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
        EXPECT_GE(queue.GetBucket(bucket).capacity(), 100u) << bucket;
    // Foreign memory is copied into an owned block.
    AwakeAfterLoadQueue::Item items[2] = {{first, first->GetInstanceID(), 21}, {first, first->GetInstanceID(), 21}};
    // Bucket 3 now refers to the local array. Reserve must replace that with memory of its own and
    // keep both items, even though only 4 places are asked for.
    queue.GetBucket(3).assign_external(items, 2);
    queue.Reserve(4);
    EXPECT_TRUE(queue.GetBucket(3).owns_data());
    EXPECT_EQ(queue.GetBucket(3).size(), 2u);
    // Clearing also releases the storage, so the capacity drops to 0 and not just the size.
    queue.ClearAll();
    EXPECT_EQ(queue.GetItemCount(), 0u);
    EXPECT_EQ(queue.GetBucket(1).capacity(), 0u);
}
// The queue awakens the objects it registered without looking their ids up
// again, but only while no object has left the registry: an awakening that
// destroys a later item, or adds an item it never registered, still sees
// the registry's answer.
TEST_F(AwakeAfterLoadQueueTest, RegisteredItemsAreLookedUpAgainOnceAnObjectLeftTheRegistry)
{
    // Produced unregistered with their ids, as a loading thread hands them over.
    auto produce = [](int classID, int instanceID) {
        return Object::Produce(ClassID(classID), instanceID, kMemBaseObject, kCreateObjectFromNonMainThread);
    };
    struct Case
    {
        const char* name;
        bool destroyDuringAwake;
    };
    const Case kCases[] = {{"nothing destroyed", false}, {"an item destroyed by an earlier awakening", true}};
    // Each case uses four even ids and moves on by 8: 5000 to 5006, then 5008 to 5014. Objects
    // kept by the first case stay registered, so their ids must not be used again.
    int nextID = 5000;
    for (const Case& test : kCases)
    {
        AwakeLog().clear();
        Object* manager = produce(203, nextID);
        Object* kept = produce(21, nextID + 2);
        Object* destroyed = produce(21, nextID + 4);
        Object* neverRegistered = produce(1, nextID + 6);
        nextID += 8;
        AwakeAfterLoadQueue queue;
        queue.Add(*manager);
        queue.Add(*kept);
        queue.Add(*destroyed);
        queue.RegisterAllInstanceIDs();
        // Read in advance, because the pointer may no longer be used once the hook has destroyed
        // the object.
        const int destroyedID = destroyed->GetInstanceID();
        // The manager is in bucket 0, so this runs before the class 21 items of bucket 1 are
        // reached. The added class 1 item goes to bucket 4, which is still to come in the same
        // AwakeAll.
        HookProbe::Hook() = [&] {
            if (test.destroyDuringAwake)
                Object::DestroyByInstanceID(destroyedID);
            queue.Add(*neverRegistered);
        };
        queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
        // The lambda captures this iteration's locals by reference, so it must be gone before they
        // are.
        HookProbe::Hook() = nullptr;

        std::vector<int> awakened;
        for (const AwakeRecord& record : AwakeLog())
            awakened.push_back(record.instanceID);
        // The first case expects 5000, 5002 and 5004, the second only 5008 and 5010. The
        // unregistered object appears in neither.
        std::vector<int> expected = {manager->GetInstanceID(), kept->GetInstanceID()};
        if (!test.destroyDuringAwake)
            expected.push_back(destroyedID);
        EXPECT_EQ(awakened, expected) << test.name;
        EXPECT_EQ(Object::FindByInstanceID(neverRegistered->GetInstanceID()), nullptr) << test.name;
        // The registry does not know this object, so it cannot be destroyed by id and is freed
        // through its pointer.
        Object::DestructAndFree(neverRegistered);
    }
}
} // namespace
