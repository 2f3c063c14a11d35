/*
 * Holds the process-wide registration state in a single record, together with the functions that
 * fill it and run what was registered. Class and binding registration walk the module table in
 * entry order, first adding the built-in modules if the table is empty. Small template functions
 * turn each built-in module's number into the plain function pointers a table entry holds. The
 * interface slots are independent pointers that share the record so that one assignment can reset
 * everything.
 */
#include "Runtime/Core/Objects/ModuleRegistry.h"

#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
// Constant-initialised (no constructor runs), so it is usable from any static
// initialiser, in any translation-unit order.
struct ModuleRegistryState
{
    GlobalCallbacks callbacks {};
    ModuleRegisterBindingsFunction builtinModuleBindings[kBuiltinModuleCount] = {};
    // Points at the caller's array without copying it, so that array must still exist when
    // RegisterAllScriptingBindings runs.
    const ModuleRegisterBindingsFunction* coreBindingGroups = nullptr;
    int coreBindingGroupCount = 0;

    PhysicsInterface* physics = nullptr;
    RaycastInterface* raycast = nullptr;
    TerrainInterface* terrain = nullptr;
    AudioInterface* audio = nullptr;
    AnimationNetworkStateInterface* animationNetworkState = nullptr;
    AnimatorBindingInterface* animatorBinding = nullptr;
};
// constinit turns any initialiser that would have to run at start-up into a compile error.
constinit ModuleRegistryState s_ModuleRegistryState;

// Each built-in module's register-classes function stores the callback
// records of its own classes; its register-bindings function runs the
// bindings its code installed, if any.
template <BuiltinModule kModule>
void RegisterBuiltinModuleClasses(void*)
{
    // The module comes from the template parameter because a table entry has no room for context;
    // the argument passed in is ignored.
    StoreClassCallbacksOfModule(kModule);
}

template <BuiltinModule kModule>
void RegisterBuiltinModuleBindings()
{
    // Looked up at call time, so a function installed after the table was filled still runs, as
    // long as it is set before the bindings are registered.
    if (s_ModuleRegistryState.builtinModuleBindings[kModule])
        s_ModuleRegistryState.builtinModuleBindings[kModule]();
}

template <BuiltinModule kModule>
void RegisterBuiltinModule(const char* name)
{
    RegisterModule(RegisterBuiltinModuleClasses<kModule>, RegisterBuiltinModuleBindings<kModule>, name);
}
} // namespace

int RegisterModule(ModuleRegisterClassesFunction registerClasses, ModuleRegisterBindingsFunction registerBindings,
                   const char* name)
{
    ModuleTable& table = s_ModuleRegistryState.callbacks.modules;
    // The seven built-in modules leave room for three more. Duplicates are not detected: a module
    // entered twice has its functions called twice.
    if (table.count >= kMaxModules)
    {
        ErrorString(Format("Module table is full (%d entries): module '%s' was not registered", int(kMaxModules),
                           name ? name : ""));
        return table.count;
    }
    // The name is kept as a pointer, so its text must outlive the entry.
    table.entries[table.count] = ModuleEntry {registerClasses, registerBindings, name};
    // The result is a count: the new entry's index is one less.
    return ++table.count;
}

int GetModuleCount()
{
    return s_ModuleRegistryState.callbacks.modules.count;
}

const ModuleEntry& GetModuleEntry(int index)
{
    // The index is not checked; it must lie between 0 and GetModuleCount() - 1.
    return s_ModuleRegistryState.callbacks.modules.entries[index];
}

void RegisterBuiltinModules()
{
    RegisterBuiltinModule<kModuleNavigation>("navigation");
    RegisterBuiltinModule<kModuleAnimation>("animation");
    RegisterBuiltinModule<kModulePhysics>("3D physics");
    RegisterBuiltinModule<kModuleTerrain>("terrain");
    RegisterBuiltinModule<kModulePhysics2D>("2D physics");
    // The audio module also installs its interface here once it exists.
    RegisterBuiltinModule<kModuleAudio>("audio");
    RegisterBuiltinModule<kModuleUICanvas>("UI canvas");
}

void RegisterModuleClasses(void* argument)
{
    // Only the count is tested, so code that adds its own module before this point must call
    // RegisterBuiltinModules itself to have the built-in ones as well.
    if (s_ModuleRegistryState.callbacks.modules.count == 0)
        RegisterBuiltinModules();
    const ModuleTable& table = s_ModuleRegistryState.callbacks.modules;
    // The count is read again on each pass, so a module registered by one of these calls is also
    // visited.
    for (int i = 0; i < table.count; ++i)
    {
        if (table.entries[i].registerClasses)
            table.entries[i].registerClasses(argument);
    }
}

void RegisterModuleBindings()
{
    if (s_ModuleRegistryState.callbacks.modules.count == 0)
        RegisterBuiltinModules();
    const ModuleTable& table = s_ModuleRegistryState.callbacks.modules;
    for (int i = 0; i < table.count; ++i)
    {
        if (table.entries[i].registerBindings)
            table.entries[i].registerBindings();
    }
}

void SetBuiltinModuleBindings(BuiltinModule module, ModuleRegisterBindingsFunction function)
{
    // Passing a null function uninstalls the module's bindings, since the caller of this slot
    // tests it first.
    if (module >= 0 && module < kBuiltinModuleCount)
        s_ModuleRegistryState.builtinModuleBindings[module] = function;
}

void SetCoreScriptingBindingGroups(const ModuleRegisterBindingsFunction* groups, int count)
{
    s_ModuleRegistryState.coreBindingGroups = groups;
    // A null array forces the count to 0, which keeps the registration loop from reading through
    // it.
    s_ModuleRegistryState.coreBindingGroupCount = groups ? count : 0;
}

void RegisterAllScriptingBindings()
{
    for (int i = 0; i < s_ModuleRegistryState.coreBindingGroupCount; ++i)
    {
        if (s_ModuleRegistryState.coreBindingGroups[i])
            s_ModuleRegistryState.coreBindingGroups[i]();
    }
    // Runs last, so module bindings can rely on the core groups having been called.
    RegisterModuleBindings();
}

int CallbackArray::Register(GlobalCallback callback)
{
    for (int i = 0; i < kMaxCallbacks; ++i)
    {
        // A freed slot is reused, so call order is slot order, not registration order: after A, B,
        // C and the removal of B, a new D takes slot 1 and runs before C.
        if (!m_Callbacks[i])
        {
            m_Callbacks[i] = callback;
            return i;
        }
    }
    return kMaxCallbacks;
}

void CallbackArray::Unregister(GlobalCallback callback)
{
    for (GlobalCallback& slot : m_Callbacks)
    {
        // The other functions are not moved up, so indices returned by Register still refer to
        // them.
        if (slot == callback)
            slot = nullptr;
    }
}

void CallbackArray::Invoke() const
{
    // Slots are read as the loop reaches them: a callback that unregisters a later function keeps
    // it from running in this pass.
    for (GlobalCallback slot : m_Callbacks)
    {
        if (slot)
            slot();
    }
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_ModuleRegistryState.callbacks;
}

PhysicsInterface* GetPhysicsInterface() { return s_ModuleRegistryState.physics; }
// Like the setters below, this overwrites the slot without deleting the previous object; passing
// null empties it.
void SetPhysicsInterface(PhysicsInterface* physics) { s_ModuleRegistryState.physics = physics; }
RaycastInterface* GetRaycastInterface() { return s_ModuleRegistryState.raycast; }
void SetRaycastInterface(RaycastInterface* raycast) { s_ModuleRegistryState.raycast = raycast; }
TerrainInterface* GetTerrainInterface() { return s_ModuleRegistryState.terrain; }
void SetTerrainInterface(TerrainInterface* terrain) { s_ModuleRegistryState.terrain = terrain; }
AudioInterface* GetAudioInterface() { return s_ModuleRegistryState.audio; }
void SetAudioInterface(AudioInterface* audio) { s_ModuleRegistryState.audio = audio; }
AnimationNetworkStateInterface* GetAnimationNetworkStateInterface()
{
    return s_ModuleRegistryState.animationNetworkState;
}
void SetAnimationNetworkStateInterface(AnimationNetworkStateInterface* networkState)
{
    s_ModuleRegistryState.animationNetworkState = networkState;
}
AnimatorBindingInterface* GetAnimatorBindingInterface() { return s_ModuleRegistryState.animatorBinding; }
void SetAnimatorBindingInterface(AnimatorBindingInterface* binding) { s_ModuleRegistryState.animatorBinding = binding; }

void ResetModuleRegistryForTests()
{
    // The record is overwritten in place, so references from GetGlobalCallbacks stay valid, and a
    // field added to the struct is reset without a change here. Interface objects are dropped, not
    // destroyed.
    s_ModuleRegistryState = ModuleRegistryState();
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The variable exists for its initialiser, which registers the reset function during static
// initialisation.
const bool s_ModuleRegistryStateResetRegistered = RegisterStateReset(ResetModuleRegistryForTests, kStateResetObjects + 5);
} // namespace
