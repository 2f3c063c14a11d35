#include "Runtime/Core/Objects/ModuleRegistry.h"

#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Zero-initialised: usable from any static initialiser.
GlobalCallbacks s_GlobalCallbacks;

ModuleRegisterBindingsFunction s_BuiltinModuleBindings[kBuiltinModuleCount];
const ModuleRegisterBindingsFunction* s_CoreBindingGroups = nullptr;
int s_CoreBindingGroupCount = 0;

PhysicsInterface* s_PhysicsInterface = nullptr;
RaycastInterface* s_RaycastInterface = nullptr;
TerrainInterface* s_TerrainInterface = nullptr;
AudioInterface* s_AudioInterface = nullptr;
AnimationNetworkStateInterface* s_AnimationNetworkStateInterface = nullptr;
AnimatorBindingInterface* s_AnimatorBindingInterface = nullptr;

// Each built-in module's register-classes function stores the callback
// records of its own classes; its register-bindings function runs the
// bindings its code installed, if any.
template <BuiltinModule kModule>
void RegisterBuiltinModuleClasses(void*)
{
    StoreClassCallbacksOfModule(kModule);
}

template <BuiltinModule kModule>
void RegisterBuiltinModuleBindings()
{
    if (s_BuiltinModuleBindings[kModule])
        s_BuiltinModuleBindings[kModule]();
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
    ModuleTable& table = s_GlobalCallbacks.modules;
    if (table.count >= kMaxModules)
    {
        ErrorString(Format("Module table is full (%d entries): module '%s' was not registered", int(kMaxModules),
                           name ? name : ""));
        return table.count;
    }
    table.entries[table.count] = ModuleEntry {registerClasses, registerBindings, name};
    return ++table.count;
}

int GetModuleCount()
{
    return s_GlobalCallbacks.modules.count;
}

const ModuleEntry& GetModuleEntry(int index)
{
    return s_GlobalCallbacks.modules.entries[index];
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
    if (s_GlobalCallbacks.modules.count == 0)
        RegisterBuiltinModules();
    const ModuleTable& table = s_GlobalCallbacks.modules;
    for (int i = 0; i < table.count; ++i)
    {
        if (table.entries[i].registerClasses)
            table.entries[i].registerClasses(argument);
    }
}

void RegisterModuleBindings()
{
    if (s_GlobalCallbacks.modules.count == 0)
        RegisterBuiltinModules();
    const ModuleTable& table = s_GlobalCallbacks.modules;
    for (int i = 0; i < table.count; ++i)
    {
        if (table.entries[i].registerBindings)
            table.entries[i].registerBindings();
    }
}

void SetBuiltinModuleBindings(BuiltinModule module, ModuleRegisterBindingsFunction function)
{
    if (module >= 0 && module < kBuiltinModuleCount)
        s_BuiltinModuleBindings[module] = function;
}

void SetCoreScriptingBindingGroups(const ModuleRegisterBindingsFunction* groups, int count)
{
    s_CoreBindingGroups = groups;
    s_CoreBindingGroupCount = groups ? count : 0;
}

void RegisterAllScriptingBindings()
{
    for (int i = 0; i < s_CoreBindingGroupCount; ++i)
    {
        if (s_CoreBindingGroups[i])
            s_CoreBindingGroups[i]();
    }
    RegisterModuleBindings();
}

int CallbackArray::Register(GlobalCallback callback)
{
    for (int i = 0; i < kMaxCallbacks; ++i)
    {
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
        if (slot == callback)
            slot = nullptr;
    }
}

void CallbackArray::Invoke() const
{
    for (GlobalCallback slot : m_Callbacks)
    {
        if (slot)
            slot();
    }
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}

PhysicsInterface* GetPhysicsInterface() { return s_PhysicsInterface; }
void SetPhysicsInterface(PhysicsInterface* physics) { s_PhysicsInterface = physics; }
RaycastInterface* GetRaycastInterface() { return s_RaycastInterface; }
void SetRaycastInterface(RaycastInterface* raycast) { s_RaycastInterface = raycast; }
TerrainInterface* GetTerrainInterface() { return s_TerrainInterface; }
void SetTerrainInterface(TerrainInterface* terrain) { s_TerrainInterface = terrain; }
AudioInterface* GetAudioInterface() { return s_AudioInterface; }
void SetAudioInterface(AudioInterface* audio) { s_AudioInterface = audio; }
AnimationNetworkStateInterface* GetAnimationNetworkStateInterface() { return s_AnimationNetworkStateInterface; }
void SetAnimationNetworkStateInterface(AnimationNetworkStateInterface* networkState)
{
    s_AnimationNetworkStateInterface = networkState;
}
AnimatorBindingInterface* GetAnimatorBindingInterface() { return s_AnimatorBindingInterface; }
void SetAnimatorBindingInterface(AnimatorBindingInterface* binding) { s_AnimatorBindingInterface = binding; }

void ResetModuleRegistryForTests()
{
    std::memset(static_cast<void*>(&s_GlobalCallbacks), 0, sizeof(s_GlobalCallbacks));
    for (ModuleRegisterBindingsFunction& function : s_BuiltinModuleBindings)
        function = nullptr;
    s_CoreBindingGroups = nullptr;
    s_CoreBindingGroupCount = 0;
    s_PhysicsInterface = nullptr;
    s_RaycastInterface = nullptr;
    s_TerrainInterface = nullptr;
    s_AudioInterface = nullptr;
    s_AnimationNetworkStateInterface = nullptr;
    s_AnimatorBindingInterface = nullptr;
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_ModuleRegistryStateResetRegistered = RegisterStateReset(ResetModuleRegistryForTests, kStateResetObjects + 5);
} // namespace
