#include "Runtime/Serialize/Loading/SceneLoading.h"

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
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Loading/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"

namespace
{
enum
{
    kHideFlagDontSave = 4,
    kUnloadedSceneCallbacks = 2
};

const char* const kFirstScenePath = "mainData";

SceneLoadingServices s_Services{};

template <class Function, class... Args> void CallService(Function function, Args... args)
{
    if (function)
        function(args...);
}

// Registration under the registry lock, then the load-time repair of every
// queued object that is still there.
void RegisterAndRepair(AwakeAfterLoadQueue& queue)
{
    queue.RegisterAllInstanceIDs();
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
    {
        // Indexed: a repair may create objects but never adds to the queue.
        const dynamic_array<AwakeAfterLoadQueue::Item>& items = queue.GetBucket(bucket);
        for (size_t i = 0; i < items.size(); ++i)
            if (Object* object = Object::FindByInstanceID(items[i].instanceID))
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
    if (!lightmapSettings || !s_Services.getLightmapCount)
        return 0;
    return s_Services.getLightmapCount(lightmapSettings);
}
} // namespace

void SetSceneLoadingServices(const SceneLoadingServices* services)
{
    s_Services = services ? *services : SceneLoadingServices{};
}

const SceneLoadingServices& GetSceneLoadingServices()
{
    return s_Services;
}

const char* GetLightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "Unknown";
}

void IntegrateFirstScene(AwakeAfterLoadQueue& queue)
{
    CallService(s_Services.resetInputAxes);
    DestroyLevelGameManagers();
    RegisterAndRepair(queue);
    InstallGameManagersAfterLoad(queue);
    CloseSceneStream(kFirstScenePath);
    AwakeQueue(queue);
    AwakePhysicsManager();
    CallService(s_Services.runDelayedCallsAfterLoad);
    CallService(s_Services.applyCurrentQualityLevel);
}

void IntegrateAdditiveScene(const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    RegisterAndRepair(queue);
    CloseSceneStream(scenePath);
    AwakeQueue(queue);
    MergeAdditiveLightmaps(queue);
}

void FinishSceneLoad(const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    CallService(s_Services.resetInputAxes);
    RegisterAndRepair(queue);
    InstallGameManagersAfterLoad(queue);
    CloseSceneStream(scenePath);
    AwakeQueue(queue);
    PostLoadSceneUpdate();
}

void PostLoadSceneUpdate()
{
    UnloadUnusedAssets();
    CallService(s_Services.emptyTextMeshCache);
    CallService(s_Services.collectRenderTextures, 0);
    CallService(s_Services.invalidateGraphicsState);
    CallService(s_Services.collectGarbage);
    CallService(s_Services.particleSystemsStartFrame);
    CallService(s_Services.particleSystemsFinishFrame);
    CallService(s_Services.updateAllParticleEmitters);
    CallService(s_Services.updateAllRenderers);
    AwakePhysicsManager();
    CallService(s_Services.runDelayedCallsAfterLoad);
    CallService(s_Services.applyCurrentQualityLevel);
}

void UnloadTime()
{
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
            const int currentMode = s_Services.getLightmapsMode ? s_Services.getLightmapsMode(current) : 0;
            const int loadedMode = s_Services.getLightmapsMode ? s_Services.getLightmapsMode(loaded) : 0;
            if (currentMode != loadedMode)
                WarningString(Format("The loaded level has a different lightmaps mode than the current one. "
                                     "Current: %s. Loaded: %s. Will use: %s.",
                                     GetLightmapsModeName(currentMode), GetLightmapsModeName(loadedMode),
                                     GetLightmapsModeName(currentMode)));
            OffsetLightmapIndices(queue);
            CallService(s_Services.appendLightmaps, current, loaded);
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
            if (!Object::IsClassDerivedFrom(item.classID, ClassID::Renderer) || !s_Services.rendererHasLightmap ||
                !s_Services.getRendererLightmapIndex || !s_Services.setRendererLightmapIndex)
                continue;
            Object* renderer = Object::FindByInstanceID(item.instanceID);
            if (renderer && s_Services.rendererHasLightmap(renderer))
                s_Services.setRendererLightmapIndex(renderer, s_Services.getRendererLightmapIndex(renderer) + offset);
        }
    }

    // The built-in script is looked up only when there are behaviours to ask
    // about: a look-up of a missing resource reports an error.
    if (behaviours.empty() || !s_Services.behaviourHasScript)
        return;
    Object* terrainScript = GetBuiltinResourceRegistry().Find(ClassID::MonoScript, "Terrain");
    if (!terrainScript)
        return;
    for (int instanceID : behaviours)
    {
        // Looked up at its turn: an earlier message may have destroyed it.
        Object* behaviour = Object::FindByInstanceID(instanceID);
        if (!behaviour || !s_Services.behaviourHasScript(behaviour, terrainScript))
            continue;
        MessageData data = MessageData::Int(offset);
        SendMessageToObject(behaviour, kShiftLightmapIndex, data);
    }
}
