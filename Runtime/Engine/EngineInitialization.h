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
// Subsystems that are not part of this layer are reached through their
// owners' interfaces: the graphics device, render textures (the temporary
// pool), the screen manager, the GUI state, text (the text-mesh cache),
// cursors, materials (property caches), the job scheduler's users and the
// shell's screenshot writer. Their null implementations are steps with
// nothing to do; the null graphics device is the headless one, whose
// creation succeeds. The start-up installs the built-in resource registry and
// the asset-bundle module as their interfaces' owners; the shut-down removes
// the registry.
//
// Main thread only, with no other engine thread touching objects while
// CleanupEngine or DestroyAllObjects run.

class Object;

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

// Forgets every flag of this file and the version-line record, and drops the cached shader and the job scheduler (tests). The
// job scheduler is the process-wide one of JobScheduler.h.
void ResetEngineInitializationForTests();
