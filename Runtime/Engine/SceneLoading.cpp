#include "Runtime/Engine/SceneLoading.h"

// Order of the shared steps, and why the repair sits where it does: the
// queue's objects are registered first, so that references between them
// resolve without loading; then every queued object is repaired
// (CheckConsistency) before anything is awakened, because awakening walks
// hierarchies and component lists that the repair makes sound (a parent
// cycle or a component its game object does not list would otherwise be
// awakened as it was read). The stream is closed only after the managers are
// installed and before awakening, as a single load does it; objects still
// referenced from the file are by then registered.

#include <chrono>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Interfaces/DelayedCallInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/LightmapSettingsInterface.h"
#include "Runtime/Interfaces/ParticlesInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Interfaces/TextInterface.h"
#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"

namespace
{
enum
{
    kHideFlagDontSave = 4,
    kUnloadedSceneCallbacks = 2
};

const char* const kFirstScenePath = "mainData";

// Registration under the registry lock, then the load-time repair of every
// queued object that is still there.
void RegisterAndRepair(AwakeAfterLoadQueue& queue)
{
    queue.RegisterAllInstanceIDs();
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
    {
        // Indexed: a repair may create objects but never adds to the queue.
        for (size_t i = 0; i < queue.GetBucket(bucket).size(); ++i)
            if (Object* object = queue.FindRegistered(bucket, i))
                object->CheckConsistency();
    }
}

void CloseSceneStream(const std::string& scenePath)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager && !scenePath.empty() && !manager->IsExplicitlyLoadedStream(scenePath))
        manager->UnloadStream(scenePath);
}

void AwakeQueue(AwakeAfterLoadQueue& queue)
{
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->AwakeLoadedObjects(queue);
    else
        queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
}

void AwakePhysicsManager()
{
    if (Object* physics = GetGameManagerSlot(kPhysicsManagerSlot))
        physics->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}

Object* ResolveQueued(const AwakeAfterLoadQueue::Item& item)
{
    if (item.instanceID == 0)
        return nullptr;
    Object* object = Object::FindByInstanceID(item.instanceID);
    return object ? object : LoadPersistentObject(item.instanceID);
}

int LightmapCount(Object* lightmapSettings)
{
    return lightmapSettings ? GetLightmapSettingsInterface().GetLightmapCount(lightmapSettings) : 0;
}
} // namespace

const char* GetLightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "Unknown";
}

void IntegrateFirstScene(AwakeAfterLoadQueue& queue)
{
    KAVIO_ASSERT_MAIN_THREAD();
    GetInputInterface().ResetInputAxes();
    DestroyLevelGameManagers();
    RegisterAndRepair(queue);
    InstallGameManagersAfterLoad(queue);
    CloseSceneStream(kFirstScenePath);
    AwakeQueue(queue);
    AwakePhysicsManager();
    GetDelayedCallInterface().RunCallsAfterLoad();
    GetQualitySettingsInterface().ApplyCurrentLevel();
}

void IntegrateAdditiveScene(const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    KAVIO_ASSERT_MAIN_THREAD();
    RegisterAndRepair(queue);
    CloseSceneStream(scenePath);
    AwakeQueue(queue);
    MergeAdditiveLightmaps(queue);
}

void FinishSceneLoad(const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    KAVIO_ASSERT_MAIN_THREAD();
    GetInputInterface().ResetInputAxes();
    RegisterAndRepair(queue);
    InstallGameManagersAfterLoad(queue);
    CloseSceneStream(scenePath);
    AwakeQueue(queue);
    PostLoadSceneUpdate();
}

void PostLoadSceneUpdate()
{
    KAVIO_ASSERT_MAIN_THREAD();
    UnloadUnusedAssets();
    GetTextInterface().EmptyTextMeshCache();
    GetRenderTextureInterface().CollectTemporary(0);
    GetGraphicsDeviceInterface().InvalidateState();
    GetScriptingHostInterface().CollectGarbage();
    ParticlesInterface& particles = GetParticlesInterface();
    particles.StartFrame();
    particles.FinishFrame();
    particles.UpdateAllEmitters();
    GetRenderersInterface().UpdateAllRenderers();
    AwakePhysicsManager();
    GetDelayedCallInterface().RunCallsAfterLoad();
    GetQualitySettingsInterface().ApplyCurrentLevel();
}

void UnloadTime()
{
    KAVIO_ASSERT_MAIN_THREAD();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(GameObject::kClassID, &gameObjects, true);
    std::vector<int> listed;
    listed.reserve(gameObjects.size());
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontSave) == 0)
            listed.push_back(object->GetInstanceID());

    // Roots first: each takes its hierarchy with it. A game object without a
    // transform is a root of its own.
    for (int instanceID : listed)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::FindByInstanceID(instanceID));
        if (!gameObject)
            continue;
        Transform* transform = gameObject->QueryTransform();
        if (!transform || !transform->GetParent())
            DestroyObjectChecked(gameObject);
    }
    // What a root did not take along (children of surviving parents).
    for (int instanceID : listed)
        if (Object* object = Object::FindByInstanceID(instanceID))
            DestroyObjectChecked(object);

    DestroyLevelGameManagers();
    GetGlobalCallbacks().arrays[kUnloadedSceneCallbacks].Invoke();

    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    PrintToLog("UnloadTime: %f ms\n", milliseconds);
}

void MergeAdditiveLightmaps(AwakeAfterLoadQueue& queue)
{
    const dynamic_array<AwakeAfterLoadQueue::Item>& managers = queue.GetBucket(AwakeAfterLoadQueue::kManagersQueue);
    for (size_t i = 0; i < managers.size(); ++i)
    {
        // The class id was taken from the object when it was queued.
        if (!Object::IsClassDerivedFrom(managers[i].classID, ClassID::LightmapSettings))
            continue;
        Object* loaded = ResolveQueued(managers[i]);
        if (!loaded)
            continue;
        Object* current = GetGameManagerSlot(kLightmapSettingsSlot);
        if (current && current != loaded && LightmapCount(loaded) > 0)
        {
            LightmapSettingsInterface& lightmaps = GetLightmapSettingsInterface();
            const int currentMode = lightmaps.GetLightmapsMode(current);
            const int loadedMode = lightmaps.GetLightmapsMode(loaded);
            if (currentMode != loadedMode)
                WarningString(Format("The loaded level has a different lightmaps mode than the current one. "
                                     "Current: %s. Loaded: %s. Will use: %s.",
                                     GetLightmapsModeName(currentMode), GetLightmapsModeName(loadedMode),
                                     GetLightmapsModeName(currentMode)));
            OffsetLightmapIndices(queue);
            lightmaps.AppendLightmaps(current, loaded);
        }
        // The current scene's settings stay installed; the loaded ones were
        // only read for their lightmaps.
        if (loaded != current)
            DestroyObjectChecked(loaded);
        return;
    }
}

void OffsetLightmapIndices(AwakeAfterLoadQueue& queue)
{
    const int offset = LightmapCount(GetGameManagerSlot(kLightmapSettingsSlot));
    if (offset <= 0)
        return;

    RenderersInterface& renderers = GetRenderersInterface();
    std::vector<int> behaviours;
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
    {
        const dynamic_array<AwakeAfterLoadQueue::Item>& items = queue.GetBucket(bucket);
        for (size_t i = 0; i < items.size(); ++i)
        {
            const AwakeAfterLoadQueue::Item& item = items[i];
            if (Object::IsClassDerivedFrom(item.classID, ClassID::MonoBehaviour))
            {
                behaviours.push_back(item.instanceID);
                continue;
            }
            if (!Object::IsClassDerivedFrom(item.classID, ClassID::Renderer))
                continue;
            Object* renderer = Object::FindByInstanceID(item.instanceID);
            if (renderer && renderers.HasLightmap(renderer))
                renderers.SetLightmapIndex(renderer, renderers.GetLightmapIndex(renderer) + offset);
        }
    }

    // The built-in script is looked up only once a behaviour runs a script:
    // a look-up of a missing resource reports an error.
    ScriptingHostInterface& host = GetScriptingHostInterface();
    Object* terrainScript = nullptr;
    bool terrainScriptLookedUp = false;
    for (int instanceID : behaviours)
    {
        // Looked up at its turn: an earlier message may have destroyed it.
        Object* behaviour = Object::FindByInstanceID(instanceID);
        Object* script = behaviour ? host.GetScriptOfBehaviour(behaviour) : nullptr;
        if (!script)
            continue;
        if (!terrainScriptLookedUp)
        {
            terrainScriptLookedUp = true;
            terrainScript = GetBuiltinResourceRegistry().Find(ClassID::MonoScript, "Terrain");
        }
        if (!terrainScript)
            return;
        if (script != terrainScript)
            continue;
        MessageData data = MessageData::Int(offset);
        SendMessageToObject(behaviour, kShiftLightmapIndex, data);
    }
}
