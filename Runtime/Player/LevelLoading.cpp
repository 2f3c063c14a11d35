#include "Runtime/Player/LevelLoading.h"

// Survivors of a single load are protected by hide-flag value 4, the flag
// UnloadTime leaves alone. The flag is set object by object (never through
// GameObject::SetHideFlags, which would overwrite its components' own flags
// with the game object's), only where it was clear, and cleared again on
// exactly those objects, so flags that were set before the load stay set.

#include <set>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/URLOpener.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Engine/SceneLoading.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
enum
{
    kHideFlagDontSave = 4,
    kLoadedSceneCallbacks = 0
};

const char* const kStreamedScenePrefix = "BuildPlayer-";
// This player's runtime platform (the Windows player).
const int kRuntimePlatform = 2;

struct LoadedLevelRecord
{
    int levelIndex = 0;
    dynamic_array<int> dontDestroy = dynamic_array<int>(kMemDynamicArray);
    bool loadedByName = false;
    std::string loadedLevelName;
    std::string pendingLevelName;
};
LoadedLevelRecord s_Level;

void AddObjectAndComponents(GameObject& gameObject, std::vector<Object*>& out)
{
    out.push_back(&gameObject);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Kavio::Component* component = gameObject.GetComponentPtrAtIndex(i))
            out.push_back(component);
}

// The object and everything of its transform hierarchy: for a game object or
// a component, every game object at or below that game object's transform,
// with their components. Iterative; a transform met twice is not walked again.
void CollectHierarchy(Object& object, std::vector<Object*>& out, std::set<Object*>& visited)
{
    GameObject* gameObject = nullptr;
    if (object.IsDerivedFrom(GameObject::kClassID))
        gameObject = static_cast<GameObject*>(&object);
    else if (object.IsDerivedFrom(Kavio::Component::kClassID))
        gameObject = static_cast<Kavio::Component&>(object).GetGameObjectPtr();
    if (!gameObject)
    {
        out.push_back(&object);
        return;
    }
    Transform* root = gameObject->QueryTransform();
    if (!root)
    {
        AddObjectAndComponents(*gameObject, out);
        out.push_back(&object);
        return;
    }
    std::vector<Transform*> stack(1, root);
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (!visited.insert(transform).second)
            continue;
        if (GameObject* owner = transform->GetGameObjectPtr())
            AddObjectAndComponents(*owner, out);
        else
            out.push_back(transform);
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Transform* child = transform->GetChildPtr(i))
                stack.push_back(child);
    }
    // A component outside its game object's list is still the one asked for.
    out.push_back(&object);
}

// Flags the survivors; answers the ids whose flag this set.
std::vector<int> FlagSurvivors()
{
    std::vector<Object*> protect;
    std::set<Object*> visited;
    for (size_t i = 0; i < s_Level.dontDestroy.size();)
    {
        const int instanceID = s_Level.dontDestroy[i];
        Object* object = Object::FindByInstanceID(instanceID);
        if (!object)
            object = LoadPersistentObject(instanceID);
        if (!object)
        {
            // Gone: the last entry takes its place.
            s_Level.dontDestroy.erase_swap_back(s_Level.dontDestroy.begin() + i);
            continue;
        }
        CollectHierarchy(*object, protect, visited);
        ++i;
    }
    std::vector<int> changed;
    std::set<int> seen;
    for (Object* object : protect)
    {
        if (!seen.insert(object->GetInstanceID()).second)
            continue;
        const int flags = object->GetHideFlags();
        if (flags & kHideFlagDontSave)
            continue;
        object->Object::SetHideFlags(flags | kHideFlagDontSave);
        changed.push_back(object->GetInstanceID());
    }
    return changed;
}

bool LevelFileExists(const std::string& scenePath)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return false;
    if (manager->IsExplicitlyLoadedStream(scenePath) || manager->IsStreamLoaded(scenePath))
        return true;
    const std::string path = manager->RemapToAbsolutePath(scenePath);
    return FileExists(path) && !DirectoryExists(path);
}
} // namespace

void IntegrateLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue)
{
    const std::vector<int> flagged = FlagSurvivors();
    // The module registry's slot: null while no audio module is in.
    if (AudioInterface* audio = GetAudioInterface())
        audio->LevelUnload();
    UnloadTime();
    for (int instanceID : flagged)
        if (Object* object = Object::FindByInstanceID(instanceID))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kHideFlagDontSave);

    s_Level.levelIndex = sceneIndex;
    if (sceneIndex < 0)
    {
        s_Level.loadedByName = true;
        s_Level.loadedLevelName = s_Level.pendingLevelName;
        s_Level.pendingLevelName.clear();
    }
    else
        s_Level.loadedByName = false;
    FinishSceneLoad(scenePath, queue);

    MessageData data = MessageData::Int(sceneIndex);
    SendMessageToAllActiveGameObjects(kLevelWasLoaded, data);
    GetGlobalCallbacks().arrays[kLoadedSceneCallbacks].Invoke();
    // The time since the level was loaded starts again from 0.
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnLevelLoaded();
}

void DontDestroyOnLoad(Object* object)
{
    if (!object)
        return;
    dynamic_array<int>& list = s_Level.dontDestroy;
    if (list.size() == list.capacity())
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    list.push_back(object->GetInstanceID());
}

std::vector<int> GetDontDestroyOnLoadList()
{
    return std::vector<int>(s_Level.dontDestroy.begin(), s_Level.dontDestroy.end());
}

void ResetLoadedLevel(int index)
{
    s_Level.dontDestroy.free_and_clear();
    s_Level.levelIndex = index;
    s_Level.loadedByName = false;
    s_Level.loadedLevelName.clear();
    s_Level.pendingLevelName.clear();
}

bool CanStreamedLevelBeLoadedByName(const std::string& name)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    const std::string path = kStreamedScenePrefix + name;
    return manager && (manager->IsExplicitlyLoadedStream(path) || manager->IsStreamLoaded(path));
}

bool GetLevelPathName(const std::string& name, int index, std::string& sceneFile, std::string& sharedAssetsFile,
                      int& outIndex)
{
    sceneFile.clear();
    sharedAssetsFile.clear();
    outIndex = -1;
    const BuildSettings* build = GetBuildSettings();
    if (index == -1)
    {
        if (CanStreamedLevelBeLoadedByName(name))
        {
            sceneFile = kStreamedScenePrefix + name;
            sharedAssetsFile = sceneFile + ".sharedAssets";
            s_Level.pendingLevelName = name;
            return true;
        }
        index = build ? build->GetLevelIndex(name) : -1;
    }
    const std::string path = build ? build->GetLevelFileName(index) : std::string();
    if (path.empty() || !LevelFileExists(path))
    {
        ErrorString(Format("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                           "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                           name.c_str(), index));
        return false;
    }
    sceneFile = path;
    outIndex = index;
    sharedAssetsFile = Format("sharedassets%d.assets", index);
    return true;
}

int GetLoadedLevel()
{
    return s_Level.levelIndex;
}

std::string GetLoadedLevelName()
{
    if (s_Level.levelIndex >= 0)
    {
        const BuildSettings* build = GetBuildSettings();
        return build ? build->GetLevelName(s_Level.levelIndex) : std::string();
    }
    return s_Level.loadedByName ? s_Level.loadedLevelName : std::string();
}

int GetLevelCount()
{
    const BuildSettings* build = GetBuildSettings();
    return build ? build->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    PreloadManager* preload = GetPreloadManagerIfExists();
    return preload && preload->IsLoading();
}

int GetRuntimePlatform()
{
    return kRuntimePlatform;
}

bool OpenURL(const std::string& url)
{
    // Only web and file addresses go to the opener: another scheme could
    // name a handler that runs something.
    const size_t colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : ToLowerASCII(url.substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "file")
    {
        ErrorString("OpenURL refused a URL that is not an http, https or file URL");
        return false;
    }
    const int error = StartURLOpener(url);
    if (error != 0)
    {
        PrintToLog("OpenURL failed with error %i\n", error);
        return false;
    }
    return true;
}

void LoadFirstScene()
{
    LoadSceneOperation* operation = QueueSceneLoad("mainData", "sharedassets0.assets", 0, SceneLoadMode::kFirst, true);
    GetPreloadQueue().WaitForAllOperations();
    operation->Release();
    // The first frame starts at time 0.
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

AsyncOperation* LoadLevelAsync(const std::string& name, int index, bool additive)
{
    std::string sceneFile, sharedAssetsFile;
    int levelIndex = -1;
    if (!GetLevelPathName(name, index, sceneFile, sharedAssetsFile, levelIndex))
        return nullptr;
    return QueueSceneLoad(sceneFile, sharedAssetsFile, levelIndex,
                          additive ? SceneLoadMode::kAdditive : SceneLoadMode::kSingle, false);
}

namespace
{
class SceneLoadSteps : public SceneIntegrationInterface
{
public:
    bool IntegrateLoadedScene(int sceneIndex, const std::string& scenePath, AwakeAfterLoadQueue& queue) override
    {
        ::IntegrateLoadedScene(sceneIndex, scenePath, queue);
        return true;
    }
    bool IntegrateAdditiveScene(const std::string& scenePath, AwakeAfterLoadQueue& queue) override
    {
        ::IntegrateAdditiveScene(scenePath, queue);
        return true;
    }
    bool IntegrateFirstScene(AwakeAfterLoadQueue& queue) override
    {
        ::IntegrateFirstScene(queue);
        return true;
    }
    void UnloadUnusedAssets() override { ::UnloadUnusedAssets(); }
};
SceneLoadSteps s_SceneLoadSteps;
} // namespace

void InstallSceneIntegration()
{
    SetSceneIntegrationInterface(&s_SceneLoadSteps);
}

namespace
{
// The record and the scripted frame rate go back to their start through the
// one reset path (ResetEngineStateForTests, StartupCallbacks.h).
void ResetLevelStateForTests()
{
    ResetLoadedLevel(0);
}
const bool s_LevelStateResetRegistered = RegisterStateReset(ResetLevelStateForTests, kStateResetPlayer);
} // namespace
