#pragma once

// Modules, the global callbacks record and the module interface slots.
//
// Seven parts of the engine are modules that the core reaches only through
// registration points: their classes (through the module table), their
// scripting bindings, functions hooked into the global callback arrays, frame
// hooks the frame routine calls at fixed steps, and one interface object each
// through which other subsystems call into them. A module that is absent
// leaves its slots empty: every slot and every interface accessor tolerates
// null.
//
// Main thread only.

#include "Runtime/Core/Objects/ClassRegistry.h"

// Module table -----------------------------------------------------------------

typedef void (*ModuleRegisterClassesFunction)(void* argument);
typedef void (*ModuleRegisterBindingsFunction)();

struct ModuleEntry
{
    ModuleRegisterClassesFunction registerClasses; // may be null
    ModuleRegisterBindingsFunction registerBindings; // may be null
    const char* name; // for reports and tests; may be null
};

enum { kMaxModules = 10 };

// Appends an entry and returns the new count. A full table refuses the entry
// (reported as an error) and returns the unchanged count.
int RegisterModule(ModuleRegisterClassesFunction registerClasses, ModuleRegisterBindingsFunction registerBindings,
                   const char* name = nullptr);
int GetModuleCount();
const ModuleEntry& GetModuleEntry(int index);

// The seven built-in modules, in this order: navigation, animation, 3D
// physics, terrain, 2D physics, audio, UI canvas.
void RegisterBuiltinModules();
// Both register the built-in modules first when the table is empty, so they
// enter it exactly once whichever runs first.
void RegisterModuleClasses(void* argument);
void RegisterModuleBindings();

// The scripting-binding registration of a built-in module, installed by the
// module's bindings code; called by that module's register-bindings function.
void SetBuiltinModuleBindings(BuiltinModule module, ModuleRegisterBindingsFunction function);
// The core binding groups (one function per group of managed engine API
// classes), installed by the bindings layer.
void SetCoreScriptingBindingGroups(const ModuleRegisterBindingsFunction* groups, int count);
// The core groups in order, then RegisterModuleBindings.
void RegisterAllScriptingBindings();

// Callback arrays --------------------------------------------------------------

typedef void (*GlobalCallback)();

class CallbackArray
{
public:
    enum { kMaxCallbacks = 6 };

    // Stores the function in the first empty slot and returns its index;
    // with all six taken stores nothing and returns 6. A function may be
    // stored twice.
    int Register(GlobalCallback callback);
    // Clears every slot holding the function.
    void Unregister(GlobalCallback callback);
    // Calls every non-null slot from 0 to 5.
    void Invoke() const;
    GlobalCallback GetSlot(int index) const { return m_Callbacks[index]; }

    GlobalCallback m_Callbacks[kMaxCallbacks];
};

// Frame-hook slots, numbered 1-18 as the frame routine knows them, each with
// the step of the frame routine that calls it.
enum FrameHookSlot
{
    kFrameHookAnimatorFirst = 1,               // 1-4: animator
    kFrameHookAnimatorFixed = 1,               // every fixed step, before the physics step
    kFrameHookAnimatorPostPhysics = 2,         // every fixed step, after the physics steps
    kFrameHookAnimatorUpdate = 3,              // after the Update list, first
    kFrameHookAnimatorLateUpdate = 4,          // after the Update list, last
    kFrameHookPhysicsFirst = 5,                // 5-9: 3D physics
    kFrameHookPhysicsZeroTimeScale = 5,        // once, when the time scale is 0
    kFrameHookPhysicsFirstFixedStep = 6,       // before the first fixed step of a frame
    kFrameHookPhysicsSimulate = 7,             // every fixed step
    kFrameHookPhysicsInterpolation = 8,        // after the fixed steps
    kFrameHookCloth = 9,                       // with a valid device only
    kFrameHookPhysics2DFirst = 10,             // 10-11: 2D physics
    kFrameHookPhysics2DSimulate = 10,          // right after the 3D one
    kFrameHookPhysics2DInterpolation = 11,     // right after the 3D one
    kFrameHookNavigation = 12,
    kFrameHookLegacyAnimationUnused = 13,      // same function as 14; only 14 is called
    kFrameHookLegacyAnimation = 14,            // every fixed step and after the Update list
    kFrameHookUICanvasFirst = 15,              // 15-17: UI canvas
    kFrameHookCanvasFrameStart = 15,
    kFrameHookCanvasOverlay = 16,              // called by the frame's rendering
    kFrameHookCanvasPreRender = 17,
    kFrameHookUnowned = 18,                    // no module; called at the frame's end when set
    kFrameHookCount = 18
};

struct ModuleTable
{
    ModuleEntry entries[kMaxModules];
    int count;
};

// The one global callbacks record, zeroed at static initialisation.
struct GlobalCallbacks
{
    // Array 0: re-seeding after a loaded scene was integrated; 2: after the
    // previous scene was unloaded; 5: once at the end of engine
    // initialisation with graphics. The others are not called.
    CallbackArray arrays[8];
    GlobalCallback frameHooks[kFrameHookCount]; // slot n at index n - 1
    const void* constantStringTable;
    ModuleTable modules;

    GlobalCallback GetFrameHook(int slot) const { return slot >= 1 && slot <= kFrameHookCount ? frameHooks[slot - 1] : nullptr; }
    void SetFrameHook(int slot, GlobalCallback hook)
    {
        if (slot >= 1 && slot <= kFrameHookCount)
            frameHooks[slot - 1] = hook;
    }
};

GlobalCallbacks& GetGlobalCallbacks();

// Calls the hook of a frame-hook slot when one is installed.
inline void CallFrameHook(int slot)
{
    if (GlobalCallback hook = GetGlobalCallbacks().GetFrameHook(slot))
        hook();
}

// Module interfaces ------------------------------------------------------------
// Each interface type is defined by its module; the core only keeps the slot.

class PhysicsInterface;
class RaycastInterface;
class TerrainInterface;
class AudioInterface;
class AnimationNetworkStateInterface;
class AnimatorBindingInterface;

PhysicsInterface* GetPhysicsInterface();
void SetPhysicsInterface(PhysicsInterface* physics);
RaycastInterface* GetRaycastInterface();
void SetRaycastInterface(RaycastInterface* raycast);
TerrainInterface* GetTerrainInterface();
void SetTerrainInterface(TerrainInterface* terrain);
AudioInterface* GetAudioInterface();
void SetAudioInterface(AudioInterface* audio);
AnimationNetworkStateInterface* GetAnimationNetworkStateInterface();
void SetAnimationNetworkStateInterface(AnimationNetworkStateInterface* networkState);
AnimatorBindingInterface* GetAnimatorBindingInterface();
void SetAnimatorBindingInterface(AnimatorBindingInterface* binding);

// Empties the module table, the callbacks record, the installed binding
// functions and every interface slot (tests).
void ResetModuleRegistryForTests();
