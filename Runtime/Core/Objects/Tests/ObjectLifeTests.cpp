/*
 * Exercises the object registry from the outside: how ids are handed out, which creation modes
 * enter an object in the map, how references resolve through the map or the loader, and in what
 * order an object is torn down. The fixture resets the engine state around each test, so the id
 * counter and the map start afresh. To check order, separate observers (the wrapped free, the
 * probe's destructor and the event listeners) append to one shared trace that is compared as a
 * whole. Calls into persistence are logged the same way by a loader double, which also counts
 * calls made under the registry lock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// This binary links with --wrap on FreeWithLabel (mangled name), so every free
// the registry makes is seen here with its label before it reaches the memory
// manager.
extern "C" void __real__Z13FreeWithLabelPvi(void* ptr, int label);

namespace
{
std::vector<std::string> s_Trace;
// Compared by address only and never dereferenced, so it may stay set after the block is gone.
// SetUp clears it, because the allocator can hand out the same address again.
const void* s_WatchedBlock = nullptr;
} // namespace

// The linker adds __wrap_ to the mangled name _Z13FreeWithLabelPvi, hence the two underscores
// before the Z. extern "C" keeps the compiler from mangling the result once more.
extern "C" void __wrap__Z13FreeWithLabelPvi(void* ptr, int label)
{
    // The null check matters: with no block watched, s_WatchedBlock is null and a free of null
    // would otherwise be traced.
    if (ptr && ptr == s_WatchedBlock)
        s_Trace.push_back("free label " + std::to_string(label));
    __real__Z13FreeWithLabelPvi(ptr, label);
}

namespace
{
// A test class that reports what it sees while being destroyed.
class DestructionProbe : public EditorExtension
{
public:
    static constexpr ClassID kClassID = ClassID(201);
    DestructionProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~DestructionProbe() override
    {
        // The object's own id is expected to be 0 by now, so the lookup uses the id saved earlier.
        // Looking up the current id would answer "no" whatever the map still held.
        s_Trace.push_back("destructor id " + std::to_string(GetInstanceID()) + " found " +
                          (Object::FindByInstanceID(m_IDAtBirth) ? "yes" : "no"));
    }
    int GetClassID() const override { return kClassID; }
    // Filled in by the test after Produce has returned. While it is 0 the destructor's lookup
    // finds nothing.
    int m_IDAtBirth = 0;
};

void RegisterProbeClass()
{
    // Class 18 is the base named in the next call, so it is made sure of first, whatever order the
    // class callbacks run in.
    EnsureClassRegistered(18);
    Object::RegisterClass(DestructionProbe::kClassID, 18, "DestructionProbe", sizeof(DestructionProbe),
                          ProduceObjectOfClass<DestructionProbe>, false);
}

// A persistent manager double: records the calls and whether the registry
// lock was held when they came (it must never be).
class LoaderDouble : public PersistentObjectLoader
{
public:
    Object* LoadObject(int instanceID) override
    {
        Note("load", instanceID);
        // The requested id is passed on, so the new object enters the map under it and the next
        // lookup finds it without a load. The default mode takes the registry lock itself, so the
        // caller must not hold it here.
        Object* object = Object::Produce(ClassID::EditorExtension, instanceID, kMemBaseObject, kCreateObjectDefault);
        if (object)
            object->SetPersistent(true);
        return object;
    }
    Object* LoadObjectFromOtherThread(int instanceID) override
    {
        Note("load from thread", instanceID);
        return nullptr;
    }
    bool IsInstanceIDLoadable(int instanceID) override
    {
        Note("loadable", instanceID);
        // 40 is the one id reported as loadable; LoadObject above would still make an object for
        // another id.
        return instanceID == 40;
    }
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override
    {
        Note("unpersistent mode " + std::to_string(int(mode)), instanceID);
    }

    void Note(const std::string& what, int instanceID)
    {
        calls.push_back(what + " " + std::to_string(instanceID));
        // Counted rather than asserted, so a test can first compare the whole call list and then
        // expect 0 here.
        if (IsObjectRegistryLockedByCurrentThread())
            lockedCalls++;
    }
    std::vector<std::string> calls;
    int lockedCalls = 0;
};

class ObjectLifeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that it cannot wipe the registrations below. The probe's
        // callback is added before the class registry is initialised, so that its class is part of
        // it, and the trace is cleared last to start each test empty.
        ResetEngineStateForTests();
        RegisterAllClasses();
        RegisterClassCallbacks(DestructionProbe::kClassID, RegisterProbeClass, nullptr, nullptr, nullptr);
        Object::InitializeClassRegistry();
        s_Trace.clear();
        s_WatchedBlock = nullptr;
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
    // Id 0 asks Produce for a fresh run-time id. Class 18 is EditorExtension.
    static Object* Make(int classID = 18) { return Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault); }
};

TEST_F(ObjectLifeTest, RunTimeIdsStartAtMinusTwelveAndStepByTwo)
{
    Object* first = Make();
    Object* second = Make();
    // Builds the object by hand with placement new on labelled memory. AssignNewInstanceID then
    // draws from the same counter as Produce, so the sequence goes on at -16.
    Object* direct = Object::AssignNewInstanceID(new (AllocateWithLabel(sizeof(EditorExtension), 16, kMemBaseObject,
                                                                        0, "", 0)) EditorExtension(kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(first->GetInstanceID(), -12);
    EXPECT_EQ(second->GetInstanceID(), -14);
    EXPECT_EQ(direct->GetInstanceID(), -16);
    Object::ReserveInstanceIDRange();
    // Reserving moved the counter to -10000 and the next id is one step of 2 below it. The second
    // reservation finds the counter at -10004 and leaves it there, so -10006 follows.
    EXPECT_EQ(Make()->GetInstanceID(), -10002);
    EXPECT_EQ(Make()->GetInstanceID(), -10004);
    // The counter had already passed -10000: reserving changes nothing.
    Object::ReserveInstanceIDRange();
    EXPECT_EQ(Make()->GetInstanceID(), -10006);
    EXPECT_EQ(Object::FindByInstanceID(-14), second);
}

TEST_F(ObjectLifeTest, ProduceRegistersByCreationMode)
{
    Object* loaded = Object::Produce(ClassID::EditorExtension, 2, kMemBaseObject, kCreateObjectDefault);
    // The no-lock mode is for callers that hold the registry lock already.
    LockObjectRegistry();
    // Produce registers the object without locking, so the surrounding lock and unlock are what
    // guard the map during the insertion.
    Object* noLock = Object::Produce(ClassID::EditorExtension, 4, kMemBaseObject, kCreateObjectDefaultNoLock);
    UnlockObjectRegistry();
    // The mode decides, not the calling thread: this runs on the test's own thread, yet the object
    // gets its id and class without entering the map.
    Object* fromThread = Object::Produce(ClassID::EditorExtension, 6, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(fromThread, nullptr);
    EXPECT_EQ(Object::FindByInstanceID(2), loaded);
    EXPECT_EQ(Object::FindByInstanceID(4), noLock);
    EXPECT_EQ(Object::FindByInstanceID(6), nullptr);
    EXPECT_EQ(fromThread->GetInstanceID(), 6);
    EXPECT_EQ(fromThread->GetCachedClassID(), 18);
    // The main thread registers it later.
    Object::RegisterInstanceID(fromThread);
    EXPECT_EQ(Object::FindByInstanceID(6), fromThread);

    EXPECT_EQ(Object::Produce(ClassID::NamedObject, 0, kMemBaseObject, kCreateObjectDefault), nullptr); // abstract
    EXPECT_EQ(Object::Produce(ClassID(7), 0, kMemBaseObject, kCreateObjectDefault), nullptr);   // no class
    EXPECT_EQ(Object::Produce(ClassID::Object, 0, kMemBaseObject, kCreateObjectDefault), nullptr);   // no factory
}

TEST_F(ObjectLifeTest, ReservedIdsNeverEnterTheMap)
{
    ResetLogStateForTests();
    for (int id : {0, -1, -2})
    {
        // This mode keeps the new object out of the map, so the reserved id can be set by hand and
        // offered to RegisterInstanceID.
        Object* object = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectFromNonMainThread);
        Object::UnregisterInstance(object); // back to id 0, out of the map
        object->SetInstanceID(id);
        Object::RegisterInstanceID(object);
        EXPECT_EQ(Object::FindByInstanceID(id), nullptr) << id;
        Object::DestructAndFree(object);
    }
    // Class 0 matches objects of any class, so a count of 0 also rules out an entry that slipped
    // in under a different id.
    EXPECT_EQ(Object::FindObjectsOfType(0, nullptr, false), 0);
    EXPECT_EQ(InstanceIDToObject(-1), nullptr);
    EXPECT_EQ(InstanceIDToObject(-2), nullptr);
}

TEST_F(ObjectLifeTest, PPtrResolvesThroughTheMapAndLoadsPositiveIdsOnDemand)
{
    LoaderDouble loader;
    SetPersistentObjectLoader(&loader);
    Object* live = Make();
    EXPECT_EQ(PPtr<Object>(live->GetInstanceID()).Resolve(), live);
    EXPECT_EQ(PPtr<Object>().Resolve(), nullptr);       // 0: no lookup, no load
    EXPECT_EQ(PPtr<Object>(-400).Resolve(), nullptr);   // negative: no load
    // Checked before a positive id is used, so the empty list covers the live, the zero and the
    // negative id together.
    EXPECT_TRUE(loader.calls.empty());

    PPtr<EditorExtension> onDisk(20);
    // The conversion to a pointer resolves the reference: id 20 is not in the map, so the loader
    // is asked and registers the object it makes. The arrow below resolves again and finds it
    // there.
    EditorExtension* loaded = onDisk;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 20);
    EXPECT_EQ(onDisk->GetInstanceID(), 20); // now in memory: no second load
    EXPECT_EQ(loader.calls, (std::vector<std::string> {"load 20"}));

    // A typed reference to an object of another class resolves to null.
    Object* material = Make(21);
    // The class check accepts derived classes: 21 lies below NamedObject, while the live object is
    // a plain EditorExtension, which does not.
    EXPECT_EQ(PPtr<NamedObject>(material->GetInstanceID()).Resolve(), material);
    EXPECT_EQ(PPtr<NamedObject>(live->GetInstanceID()).Resolve(), nullptr);
    EXPECT_EQ(GetTextureFromInstanceID(material->GetInstanceID()), nullptr);
    Object* texture = Make(28);
    EXPECT_EQ(GetTextureFromInstanceID(texture->GetInstanceID()), texture);
    EXPECT_EQ(GetTexture2DFromInstanceID(texture->GetInstanceID()), texture);

    // Without a loader a positive id not in memory is simply null.
    SetPersistentObjectLoader(nullptr);
    EXPECT_EQ(PPtr<Object>(30).Resolve(), nullptr);
    EXPECT_EQ(loader.lockedCalls, 0);
}

TEST_F(ObjectLifeTest, InstanceIDAvailability)
{
    LoaderDouble loader;
    SetPersistentObjectLoader(&loader);
    Object* live = Make();
    EXPECT_TRUE(Object::IsInstanceIDAvailable(live->GetInstanceID()));
    EXPECT_TRUE(Object::IsInstanceIDAvailable(40));  // the loader can provide it
    EXPECT_FALSE(Object::IsInstanceIDAvailable(42));
    EXPECT_FALSE(Object::IsInstanceIDAvailable(0));

    // Only ids whose object is in memory are zeroed. 40 could be loaded but is not, and -999 names
    // nothing, so both keep their value.
    int ids[] = {live->GetInstanceID(), 40, -999};
    Object::ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 40);
    EXPECT_EQ(ids[2], -999);
}

void DestroyListener(void* userData, Object* sender, int eventCode)
{
    // userData points at an int owned by the test, which must outlive the deletion. Comparing the
    // lookup with sender shows that the map still leads to this very object.
    const int id = *static_cast<int*>(userData);
    s_Trace.push_back("listener code " + std::to_string(eventCode) + " found " +
                      (Object::FindByInstanceID(id) == sender ? "yes" : "no"));
}
void SecondListener(void*, Object* sender, int eventCode)
{
    // Reads the id from the sender itself, which shows that it has not yet been set back to 0.
    s_Trace.push_back("second listener code " + std::to_string(eventCode) + " id " +
                      std::to_string(sender->GetInstanceID()));
}

TEST_F(ObjectLifeTest, DestructionFollowsTheFixedOrder)
{
    // Made under a label other than the one Make uses, so the label in the trace can only match if
    // the free uses the object's own.
    Object* object = Object::Produce(DestructionProbe::kClassID, 0, kMemTexture, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    int id = object->GetInstanceID();
    static_cast<DestructionProbe*>(object)->m_IDAtBirth = id;
    object->AddEvent(DestroyListener, &id);
    object->AddEvent(SecondListener, nullptr);
    // Taken after both listeners were added, so the drop of 2 at the end shows that the deletion
    // gave both event nodes back.
    const int nodesBefore = GetEventManager().GetLiveNodeCount();
    s_WatchedBlock = object;

    // Leaving the map before the destructor runs matters to other threads: a lookup under the
    // registry lock could otherwise return a half-destroyed object.
    Object::Delete(object);
    // Newest listener first, both while the object is registered and whole;
    // then the destructor sees id 0 and no map entry; then the block is freed
    // under the label the object was made with.
    EXPECT_EQ(s_Trace, (std::vector<std::string> {
                           "second listener code 2 id " + std::to_string(id),
                           "listener code 2 found yes",
                           "destructor id 0 found no",
                           "free label " + std::to_string(int(kMemTexture)),
                       }));
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(GetEventManager().GetLiveNodeCount(), nodesBefore - 2);
}

TEST_F(ObjectLifeTest, PersistenceStepsComeBeforeTheLockAndByVariant)
{
    LoaderDouble loader;
    SetPersistentObjectLoader(&loader);
    Object* plain = Make();
    Object* persistent = Make();
    persistent->SetPersistent(true);
    // Ids are read before the deletions, since the objects cannot be asked afterwards.
    const int plainID = plain->GetInstanceID();
    const int persistentID = persistent->GetInstanceID();

    Object::Delete(plain);                // not persistent: no manager step
    Object::Delete(persistent);           // mode 1
    Object* third = Make();
    const int thirdID = third->GetInstanceID();
    Object::DestroyByInstanceID(thirdID); // mode 0, whatever the object
    Object::DestroyByInstanceID(-5000);   // nothing live: the manager step only
    EXPECT_EQ(loader.calls, (std::vector<std::string> {"unpersistent mode 1 " + std::to_string(persistentID),
                                                       "unpersistent mode 0 " + std::to_string(thirdID),
                                                       "unpersistent mode 0 -5000"}));
    // The manager's own lock comes before the registry lock, so calling it with the registry lock
    // held would reverse that order and could deadlock.
    EXPECT_EQ(loader.lockedCalls, 0);
    EXPECT_EQ(Object::FindByInstanceID(plainID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(thirdID), nullptr);
    // Deleting null must be harmless; the test only has to get past this call.
    Object::Delete(nullptr);
}

TEST_F(ObjectLifeTest, FlagsWordKeepsLabelHideFlagsPersistenceAndClassId)
{
    // The word is built by shifting: 28 << 20 is 0x01C00000, and label 13 adds 0xD.
    Object* object = Object::Produce(ClassID::Texture2D, 0, MemoryLabel(kMemTexture), kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    // Label 13 in bits 0-12, class 28 in bits 20-31.
    EXPECT_EQ(object->GetFlagsWord(), 0x01C0000Du);
    // Hide flags sit in bits 15-18: 0x15 & 0xF is 5, and 5 << 15 is 0x28000, which turns
    // 0x01C0000D into 0x01C2800D.
    object->SetHideFlags(0x15); // only the low 4 bits are kept: 5
    EXPECT_EQ(object->GetFlagsWord(), 0x01C2800Du);
    EXPECT_EQ(object->GetHideFlags(), 5);
    // Persistence is bit 19, 0x80000, and leaves the hide flags beside it alone.
    object->SetPersistent(true);
    EXPECT_EQ(object->GetFlagsWord(), 0x01CA800Du);
    // Setting replaces the old value instead of adding to it: going from 5 to 4 clears bit 15 and
    // keeps bit 17.
    object->SetHideFlags(4); // the engine's own value 4 is bit 17
    EXPECT_EQ(object->GetFlagsWord(), 0x01CA000Du);
    object->SetPersistent(false);
    EXPECT_EQ(object->GetFlagsWord(), 0x01C2000Du);
    EXPECT_EQ(object->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(object->GetCachedClassID(), 28);
    EXPECT_EQ(object->GetClassName(), "Texture2D");

    // A custom label above 85 and the highest class id fit their fields.
    Object* high = Object::Produce(ClassID::WheelJoint2D, 0, MemoryLabel(4000), kCreateObjectDefault);
    ASSERT_NE(high, nullptr);
    // 13 bits hold labels up to 8191 and 12 bits hold class ids up to 4095, so neither value
    // spills into its neighbour: the word is 0x0EB00FA0.
    EXPECT_EQ(high->GetFlagsWord(), (235u << 20) | 4000u);
    Object::Delete(high);
    Object::Delete(object);
}

TEST_F(ObjectLifeTest, FindObjectsOfType)
{
    LoaderDouble loader;
    SetPersistentObjectLoader(&loader);
    Object* fileTexture = PPtr<Object>(8).Resolve(); // an EditorExtension of a file
    Object* texture = Make(28);
    Object* cubemap = Make(89);
    Object* material = Make(21);
    ASSERT_NE(fileTexture, nullptr);

    std::vector<Object*> all;
    // The ids are -12 for the texture, -14 for the cubemap, -16 for the material and 8 for the
    // file object, so ascending order puts the material first. With a null list, as in the next
    // call, the objects are only counted.
    EXPECT_EQ(Object::FindObjectsOfType(0, &all, true), 4);
    EXPECT_EQ(Object::FindObjectsOfType(0, nullptr, false), 4);
    // Ascending ids: run-time objects, most recent first, then file objects.
    EXPECT_EQ(all, (std::vector<Object*> {material, cubemap, texture, fileTexture}));

    std::vector<int> textures;
    // Derived classes count too: the cubemap's class 89 lies below 28.
    EXPECT_EQ(Object::FindInstanceIDsOfType(28, &textures, true), 2);
    EXPECT_EQ(textures, (std::vector<int> {cubemap->GetInstanceID(), texture->GetInstanceID()}));
    EXPECT_EQ(Object::FindObjectsOfType(130, nullptr, false), 3);
    EXPECT_EQ(Object::FindObjectsOfType(56, nullptr, false), 0);
}

TEST_F(ObjectLifeTest, InstanceIDMapShape)
{
    const InstanceIDMap* map = Object::GetInstanceIDMap();
    ASSERT_NE(map, nullptr);
    // 131072 is 2 to the 17th.
    EXPECT_EQ(map->bucket_count(), 131072u);
    // Robert Jenkins' 32-bit mix, values worked by hand for two keys.
    InstanceIDHashFunctor hash;
    EXPECT_EQ(hash(0), 0x6B4ED927u);
    EXPECT_EQ(hash(1), 0xB48681B6u);
    // -12 is the first run-time id, so this covers a negative key that really occurs.
    EXPECT_EQ(hash(-12), 0x8A5E3B9Bu);
}
} // namespace
