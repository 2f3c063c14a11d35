#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace
{
void AddToRuntime(const char* name, const void* function, void*)
{
    KAVIO_RUNTIME.mono_add_internal_call(name, function);
}

ScriptingBindingSink s_Sink = AddToRuntime;
void* s_SinkUserData = nullptr;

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
};
} // namespace

void RegisterBindingUnit(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i]; ++i)
        s_Sink(names[i], functions[i], s_SinkUserData);
}

void InstallScriptingBindings()
{
    SetCoreScriptingBindingGroups(kUnits, kScriptingBindingUnitCount);
}

void ForEachScriptingBinding(ScriptingBindingSink sink, void* userData)
{
    const ScriptingBindingSink previous = s_Sink;
    void* const previousUserData = s_SinkUserData;
    s_Sink = sink;
    s_SinkUserData = userData;
    for (ModuleRegisterBindingsFunction unit : kUnits)
        unit();
    s_Sink = previous;
    s_SinkUserData = previousUserData;
}
