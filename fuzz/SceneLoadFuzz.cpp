// Opens arbitrary bytes as a scene and takes them through the steps an
// additive scene load takes: the stream is registered with the persistent
// manager from memory, the scene's objects are chosen and read as the loading
// thread reads them (here on the calling thread), handed to an awake queue,
// then registered, repaired (CheckConsistency) and awakened by the main-thread
// step. Afterwards every object made is destroyed and the file's ids are
// forgotten, so each input starts from the same state.
//
// The engine's classes (game objects, components, transforms, managers) are
// registered once for the process; no thread is started.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Engine/SceneLoading.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "fuzz/FuzzSupport.h"

namespace
{
const char kScenePath[] = "fuzzscene";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    InitializeConstantStringTable();
    RegisterGameObjectClasses();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    CreateMessageHandler();
    CallInitializeClassCallbacks();
    BuildMessageTables();
    SafeBinaryRead::RegisterBuiltinConversions();
    CreatePersistentObjectManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    // The manager reads through pointers into the bytes while the stream is
    // open: an owned copy that outlives it.
    std::vector<UInt8> bytes(data, data + size);
    if (!manager.LoadMemoryStream(kScenePath, bytes.data(), 0, bytes.size()))
        return 0;

    std::vector<SInt32> localIDs = LoadSceneOperation::CollectSceneObjectIDs(kScenePath, SceneLoadMode::kAdditive);
    std::vector<int> instanceIDs(localIDs.size());
    AwakeAfterLoadQueue queue(kMemSerialization);
    manager.Lock();
    manager.LoadFileCompletelyThreaded(kScenePath, localIDs.data(), instanceIDs.data(), int(localIDs.size()), true,
                                       nullptr);
    manager.MoveQueuedObjectsToAwakeQueue(queue);
    manager.Unlock();

    IntegrateAdditiveScene(kScenePath, queue);
    queue.ClearAll();

    // Everything the load made, through the engine's batch destruction, then
    // whatever it left alone.
    DestroyObjectsByInstanceID(instanceIDs.data(), int(instanceIDs.size()));
    for (int id : instanceIDs)
        if (Object* object = Object::FindByInstanceID(id))
            Object::Delete(object);
    manager.UnloadStream(kScenePath);
    manager.ForgetInstanceIDsOfFile(kScenePath);
    return 0;
}
