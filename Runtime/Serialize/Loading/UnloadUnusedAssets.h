#pragma once

// The unused-asset collection: a stop-the-world mark and sweep over every
// registered object, on the main thread. Roots are the non-persistent
// components, asset bundles, objects flagged with hide flag value 4, the
// managers of the manager table and what the managed runtime reaches.
// Unreached objects are destroyed without telling the persistent object
// manager, so a later reference reloads them from their file.
//
// Marking never loads: references are followed by instance id and looked up
// among the objects registered when the run began.
//
// The scene-loading layer plugs UnloadUnusedAssets into the unloadUnusedAssets
// member of its SceneIntegrationHooks record (the scripted operation and
// single-mode scene loads then run it).

#include <vector>

class Object;
namespace Kavio
{
class Component;
}

// Receives the managed objects the runtime found alive (count of them) and
// the collector handed to BeginLiveness.
typedef void (*LivenessCallback)(void** managedObjects, int count, void* collector);

// What the scripting host contributes. The default answers "no managed
// runtime": nothing is reached from managed code. Main thread; the host owns
// its instance, which must outlive its installation.
class UnusedAssetScriptingServices
{
public:
    virtual ~UnusedAssetScriptingServices() {}
    // "mono_kavio_liveness_calculation_begin" filtered by the managed class of
    // class id 0; null when there is no runtime.
    virtual void* BeginLiveness(int /*maxObjects*/, LivenessCallback, void* /*collector*/) { return nullptr; }
    // "mono_kavio_liveness_calculation_from_statics".
    virtual void LivenessFromStatics(void* /*state*/) {}
    // "mono_kavio_liveness_calculation_from_root".
    virtual void LivenessFromRoot(void* /*managedObject*/, void* /*state*/) {}
    // "mono_kavio_liveness_calculation_end".
    virtual void EndLiveness(void* /*state*/) {}
    // The native instance id held by a managed wrapper (0 when none).
    virtual int GetInstanceIDFromWrapper(void* /*managedObject*/) { return 0; }
    // The managed objects of a behaviour's running coroutines.
    virtual void GetCoroutineObjects(Kavio::Component*, std::vector<void*>& /*result*/) {}
    // Runs a behaviour's disable callbacks before it is unloaded.
    virtual void RunDisableCallbacks(Kavio::Component*) {}
};

UnusedAssetScriptingServices& GetUnusedAssetScriptingServices();
// Null restores the default.
void SetUnusedAssetScriptingServices(UnusedAssetScriptingServices* services);

// False for the classes whose objects are kept but not traversed (textures,
// meshes, the tag manager, scripts, asset bundles, the resource manager,
// preload data and the like).
bool ClassHoldsReferences(int classID);

// One collection. Prints two lines to the log.
void UnloadUnusedAssets();
