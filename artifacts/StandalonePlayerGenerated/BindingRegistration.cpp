#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Mono/InternalCalls.h"

namespace
{
void AddToRuntime(const char* name, const void* function, void*)
{
    AddInternalCallToRuntime(name, function);
}

// Everything this file keeps for the process, as it is at process start:
// where the binding units' registrations go. A walk over the bindings points
// it elsewhere and puts it back.
struct BindingRegistrationState
{
    ScriptingBindingSink sink = AddToRuntime;
    void* sinkUserData = nullptr;
};
BindingRegistrationState s_BindingRegistrationState;

void ResetBindingRegistrationState()
{
    s_BindingRegistrationState = BindingRegistrationState();
}
const bool s_BindingRegistrationStateResetRegistered =
    RegisterStateReset(ResetBindingRegistrationState, kStateResetPlayer + 5);

const ModuleRegisterBindingsFunction kUnits[kScriptingBindingUnitCount] = {
    RegisterBindingUnit_KavioEngineScriptableObject,
    RegisterBindingUnit_KavioEngineCrashReport,
    RegisterBindingUnit_KavioEngineAssetBundle,
    RegisterBindingUnit_KavioEngineGradient,
    RegisterBindingUnit_KavioEngineGraphics,
    RegisterBindingUnit_KavioEngineTexture,
    RegisterBindingUnit_KavioEngineGUI,
    RegisterBindingUnit_KavioEngineGUIElement,
    RegisterBindingUnit_KavioEngineGUIUtility,
    RegisterBindingUnit_KavioEngineGUILayoutUtility,
    RegisterBindingUnit_KavioEngineGUISettings,
    RegisterBindingUnit_KavioEngineGUIStyle,
    RegisterBindingUnit_KavioEngineEvent,
    RegisterBindingUnit_KavioEngineGizmos,
    RegisterBindingUnit_KavioEngineMath,
    RegisterBindingUnit_KavioEngineParticleSystem,
    RegisterBindingUnit_KavioEngineAsyncOperation,
    RegisterBindingUnit_KavioEngineObject,
    RegisterBindingUnit_KavioEngineCamera,
    RegisterBindingUnit_KavioEngineComponent,
    RegisterBindingUnit_KavioEngineCompute,
    RegisterBindingUnit_KavioEngineGameObject,
    RegisterBindingUnit_KavioEngineMonoBehaviour,
    RegisterBindingUnit_KavioEngineTransform,
    RegisterBindingUnit_KavioEngineLODGroup,
    RegisterBindingUnit_KavioEngineMaterial,
    RegisterBindingUnit_KavioEngineTime,
    RegisterBindingUnit_KavioEngineBehaviour,
    RegisterBindingUnit_KavioEngineDebug,
    RegisterBindingUnit_KavioEngineDisplay,
    RegisterBindingUnit_KavioEngineLight,
    RegisterBindingUnit_KavioEngineRandom,
    RegisterBindingUnit_KavioEngineInput,
    RegisterBindingUnit_KavioEngineApplication,
    RegisterBindingUnit_KavioEngineSprite,
    RegisterBindingUnit_KavioEngineLightProbeGroup,
    RegisterBindingUnit_KavioEngineCursor,
    RegisterBindingUnit_KavioEnginePlayerPrefs,
    RegisterBindingUnit_KavioEngineNetwork,
    RegisterBindingUnit_KavioEngineTextAsset,
    RegisterBindingUnit_KavioEngineWWW,
    RegisterBindingUnit_KavioEngineProceduralMaterial,
    RegisterBindingUnit_KavioEngineWindZone,
    RegisterBindingUnit_KavioEngineLegacyParticles,
};

// The built-in modules' units, each registered by its module.
struct ModuleUnit
{
    BuiltinModule module;
    ModuleRegisterBindingsFunction unit;
};
const ModuleUnit kModuleUnits[] = {
    {kModulePhysics, RegisterBindingUnit_KavioEnginePhysics},
    {kModuleAudio, RegisterBindingUnit_KavioEngineAudio},
    {kModulePhysics2D, RegisterBindingUnit_KavioEnginePhysics2D},
    {kModuleAnimation, RegisterBindingUnit_KavioEngineAnimation},
    {kModuleNavigation, RegisterBindingUnit_KavioEngineNavigation},
    {kModuleTerrain, RegisterBindingUnit_KavioEngineTerrain},
};
} // namespace

void RegisterBindingUnit(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i]; ++i)
        s_BindingRegistrationState.sink(names[i], functions[i], s_BindingRegistrationState.sinkUserData);
}

void InstallScriptingBindings()
{
    SetCoreScriptingBindingGroups(kUnits, kScriptingBindingUnitCount);
    for (const auto& moduleUnit : kModuleUnits)
        SetBuiltinModuleBindings(moduleUnit.module, moduleUnit.unit);
    GUIBindings::InstallGUIHooks();
}

void ForEachScriptingBinding(ScriptingBindingSink sink, void* userData)
{
    const ScriptingBindingSink previous = s_BindingRegistrationState.sink;
    void* const previousUserData = s_BindingRegistrationState.sinkUserData;
    s_BindingRegistrationState.sink = sink;
    s_BindingRegistrationState.sinkUserData = userData;
    for (ModuleRegisterBindingsFunction unit : kUnits)
        unit();
    for (const auto& moduleUnit : kModuleUnits)
        moduleUnit.unit();
    s_BindingRegistrationState.sink = previous;
    s_BindingRegistrationState.sinkUserData = previousUserData;
}
