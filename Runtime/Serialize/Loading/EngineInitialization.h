#pragma once

// Engine start-up and shut-down: the fixed order in which the core services
// come up before and after the graphics device exists, and go down at quit.
//
// The player shell calls InitializeEngine once the data folder is known,
// InitializeEngineGraphics once its window exists, and CleanupEngine at quit
// after background loading has stopped. Each start routine runs its steps
// once per engine life: a second call answers true at once. CleanupEngine
// ends the life; a later InitializeEngine starts a new one (tests do that).
// The version line of InitializeEngineGraphics is printed once per process.
//
// Subsystems that are not part of this layer (graphics device, temporary
// render-texture pool, screen manager, GUI state, text-mesh cache, cursors,
// material property caches, the shell's screenshot writer) are reached
// through EngineServices; every member may be null and a null member is a
// step with nothing to do. A null device creator stands for the headless null
// device, whose creation succeeds.
//
// Main thread only, with no other engine thread touching objects while
// CleanupEngine or DestroyAllObjects run.

class JobScheduler;
class Object;
class Thread;

struct EngineServices
{
    // Graphics device (creation answers false when no device could be made).
    bool (*createGraphicsDevice)();
    void (*waitForGPU)();
    // The pool of temporary render textures.
    void (*createRenderTexturePool)();
    void (*releaseAllRenderTextures)();
    void (*deleteRenderTexturePool)();
    // The screen manager (deleted through its virtual destructor by its owner).
    void (*createScreenManager)();
    void (*deleteScreenManager)();
    // The immediate-mode GUI state.
    void (*createGUIState)();
    void (*deleteGUIState)();
    void (*clearTextMeshCache)();
    void (*releaseCursors)();
    // A Material (class 21) kept by DestroyAllObjects drops its cached
    // property data.
    void (*clearMaterialPropertyCache)(Object* material);
    // Told of the job scheduler right after it is made, and with null before
    // it is deleted, so that its users can keep it.
    void (*jobSchedulerChanged)(JobScheduler* scheduler);
    // The player shell's screenshot-writer thread; may be null. Waited for
    // (with a quit request) before the last objects go.
    Thread* screenshotWriterThread;
};

// Null removes them. The record is copied. Set before InitializeEngine.
void SetEngineServices(const EngineServices* services);

// The graphics-independent start. Always true.
bool InitializeEngine();
// The graphics-dependent start; false when no graphics device could be made.
bool InitializeEngineGraphics();
// The shut-down.
void CleanupEngine();

// Destroys every object in the fixed order of the shut-down. With
// keepDontSave, objects whose hide flags carry the bit of value 4 survive,
// except MonoBehaviour (114), AssetBundle (142) and MonoScript (115) objects;
// installed managers never survive.
void DestroyAllObjects(bool keepDontSave);

// The built-in "Internal-ErrorShader.shader" (class Shader), looked up once
// and kept until the shut-down; null when the built-in resources lack it.
Object* GetErrorShader();

// The classes' post-initialise callbacks and global callback array 5 run once
// per engine life. InitializeEngineGraphics runs them; the player shell's
// own call after the global managers are loaded then finds them done and does
// nothing. Each answers whether it ran them now.
bool CallPostInitializeClassCallbacksOnce();
bool InvokeGraphicsInitializedCallbacksOnce();

bool IsEngineInitialized();
bool IsEngineGraphicsInitialized();
bool IsGraphicsDeviceCreated();

// Forgets every flag of this file and the version-line record, removes the
// services, and drops the cached shader and the job scheduler (tests). The
// job scheduler is the process-wide one of JobScheduler.h.
void ResetEngineInitializationForTests();
