/*
 * Runs the manager with a real second thread. In the first test a loader thread reads a file of 50
 * linked objects while the main thread integrates in small portions. In the second, two semaphores
 * hold a loader inside a read while the main thread moves the queue. Each test builds its own
 * folder, registry and manager, and joins its threads before checking results or destroying the
 * manager.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"

// A loading thread reads a whole file and waits for integration while the
// main thread integrates within a budget each "frame".
namespace
{
TEST(PersistentManagerThreads, ObjectsLoadedOnAThreadAreRegisteredAndAwakenedOnTheMainThread)
{
    ResetRegistryWithStoredProbe();
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pmt_XXXXXX";
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    FixtureDescription desc;
    // Links the objects into a ring: 1 refers to 2, 49 to 50, and 50 back to 1. Most references
    // thus point at an object that comes later in the file.
    for (int i = 1; i <= 50; ++i)
        desc.objects.push_back(FixtureObject {i, i, "object", 0, i == 50 ? 1 : i + 1});
    const std::vector<UInt8> bytes = TypeFixtureFile(desc);
    FILE* file = fopen((folder + "/level1").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);

    CreatePersistentObjectManager();
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    manager.SetBaseFolder(folder);
    // Starts at -1 so that the expected 0 can only come from the load itself.
    std::atomic<int> result {-1};
    std::atomic<bool> finished {false};
    std::thread loader([&] {
        result = manager.LoadFileCompletelyThreaded("level1", nullptr, nullptr, -1, false, nullptr);
        // Blocks the loader until the main thread has integrated the objects. The flag is set
        // after that, so the loop below cannot stop while objects are still queued.
        manager.WaitForIntegration();
        finished = true;
    });
    while (!finished)
    {
        manager.IntegrateThreadedObjects(0.001f);
        // The pause gives the loader time to run between two portions of work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loader.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(manager.HasObjectsToIntegrate());
    ASSERT_EQ(AwakeLog().size(), 50u);
    for (const AwakeRecord& record : AwakeLog())
    {
        EXPECT_EQ(record.mode, 3);
        StoredProbe* probe = static_cast<StoredProbe*>(Object::FindByInstanceID(record.instanceID));
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->m_ThreadAwakes, 1);
        EXPECT_TRUE(probe->IsPersistent());
        // The ring closes inside the file, so every reference must lead to one of the 50 objects.
        EXPECT_NE(probe->m_Ref.Resolve(), nullptr);
    }
    DestroyPersistentObjectManager();
    ResetRegistryForTestsEnd();
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// The main thread moves the queued objects into its awake queue while a
// loading thread is still inside the read of one: the move waits for the read
// (the manager lock) instead of clearing the entry the reader then completes.
TEST(PersistentManagerThreads, MovingQueuedObjectsWaitsForAReadInProgress)
{
    ResetRegistryWithStoredProbe();
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pmt_XXXXXX";
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    FixtureDescription desc;
    desc.objects.push_back(FixtureObject {1, 5, "read slowly", 0, 0});
    const std::vector<UInt8> bytes = TypeFixtureFile(desc);
    FILE* file = fopen((folder + "/level1").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);

    CreatePersistentObjectManager();
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    manager.SetBaseFolder(folder);
    const int instanceID = manager.GetInstanceIDFromPathAndLocalID("level1", 1);
    // "reading" tells the main thread that the loader is inside the read; "proceed" lets the
    // loader leave it.
    Semaphore reading;
    Semaphore proceed;
    StoredProbe::OnLoadingThreadAwake() = [&] {
        reading.Signal();
        proceed.WaitForSignal();
    };
    Object* read = nullptr;
    std::thread loader([&] { read = manager.LoadObjectFromOtherThread(instanceID); });
    // Without this wait the move could run before the read has begun, and the test would pass
    // without any overlap.
    reading.WaitForSignal();
    // Lets the read finish a little later, whether or not the move waits.
    std::thread releaser([&] {
        // The release needs its own thread. The main thread is blocked in the move until the read
        // ends, so if it had to signal after the move, both would wait forever.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        proceed.Signal();
    });
    AwakeAfterLoadQueue queue;
    manager.MoveQueuedObjectsToAwakeQueue(queue);
    loader.join();
    releaser.join();
    // The hook captures the local semaphores by reference and must be cleared before they go out
    // of scope.
    StoredProbe::OnLoadingThreadAwake() = nullptr;

    ASSERT_NE(read, nullptr);
    EXPECT_EQ(queue.GetItemCount(), 1u);
    EXPECT_FALSE(manager.HasObjectsToIntegrate());
    // Registering comes before awakening, so the object can be found by its id from then on. The
    // pointer found is the one the loader returned, so the object was not read twice.
    queue.RegisterAllInstanceIDs();
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
    EXPECT_EQ(Object::FindByInstanceID(instanceID), read);
    DestroyPersistentObjectManager();
    ResetRegistryForTestsEnd();
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
} // namespace
