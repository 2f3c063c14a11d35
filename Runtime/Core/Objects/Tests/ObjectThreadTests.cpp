#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// A persistent manager double with its own lock, taken before the registry
// lock as the engine's lock order demands. Under ThreadSanitizer any path
// that took the two the other way round is reported as a lock-order inversion.
class LockingLoader : public PersistentObjectLoader
{
public:
    Object* LoadObject(int) override { return nullptr; }
    Object* LoadObjectFromOtherThread(int instanceID) override
    {
        Mutex::AutoLock lock(m_ManagerLock);
        if (IsObjectRegistryLockedByCurrentThread())
            m_CalledUnderRegistryLock = true;
        ++m_OtherThreadLoads;
        // The manager looks the id up again under the registry lock.
        return Object::FindByInstanceIDLocked(instanceID);
    }
    bool IsInstanceIDLoadable(int) override { return false; }
    void MakeObjectUnpersistent(int, UnpersistMode) override
    {
        Mutex::AutoLock lock(m_ManagerLock);
        if (IsObjectRegistryLockedByCurrentThread())
            m_CalledUnderRegistryLock = true;
    }

    Mutex m_ManagerLock;
    std::atomic<int> m_OtherThreadLoads {0};
    std::atomic<bool> m_CalledUnderRegistryLock {false};
};

class ObjectThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        RecordMainThreadID();
        RegisterAllClasses();
        Object::InitializeClassRegistry();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
};

TEST_F(ObjectThreadTest, OtherThreadsLookUpUnderTheRegistryLockWhileTheMainThreadMakesAndDestroys)
{
    LockingLoader loader;
    SetPersistentObjectLoader(&loader);
    std::atomic<bool> stop {false};
    std::atomic<int> found {0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back([&, t] {
            while (!stop.load())
            {
                for (int id = -12; id > -400; id -= 2)
                {
                    if (InstanceIDToObjectThreadSafe(id))
                        found.fetch_add(1, std::memory_order_relaxed);
                }
                // Positive ids not in memory go to the manager, outside the registry lock.
                InstanceIDToObjectThreadSafe(2 + 2 * t);
            }
        });
    }
    std::vector<Object*> live;
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < 10; ++i)
        {
            Object* object = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
            object->SetPersistent(i % 2 == 0);
            live.push_back(object);
        }
        while (live.size() > 20)
        {
            Object::Delete(live.front());
            live.erase(live.begin());
        }
        // Main-thread lookups need no lock.
        EXPECT_EQ(Object::FindByInstanceID(live.back()->GetInstanceID()), live.back());
    }
    // A loaded machine may not have run a reader's pass yet: the readers get
    // the time to reach the manager at least once before they stop.
    for (int i = 0; i < 5000 && loader.m_OtherThreadLoads.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    for (Object* object : live)
        Object::Delete(object);
    EXPECT_GT(loader.m_OtherThreadLoads.load(), 0);
    EXPECT_FALSE(loader.m_CalledUnderRegistryLock.load());
}

TEST_F(ObjectThreadTest, ConstantStringCopiesAreCountedAcrossThreads)
{
    ConstantString shared("Terrain chunk", kMemDefault);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i)
            {
                ConstantString copy(shared); // increments the shared count
                EXPECT_STREQ(copy.c_str(), "Terrain chunk");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
}
} // namespace
