// The internal calls of Terrain and Tree. A Terrain component's functions
// receive its native terrain instance as an explicit handle, made by
// "Construct" and destroyed by "Cleanup", and use it without a check; the
// tree's data is never kept by the player. Main thread.

#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace KavioEngineTerrainBindings
{
using Scripting::GetObjectArgument;
using Scripting::GetReceiver;
using Scripting::ScriptingWrapperFor;
using namespace Scripting;

intptr_t Construct(MonoObject* self)
{
    MonoBehaviour* behaviour = GetReceiver<MonoBehaviour>(self);
    if (!behaviour)
        return 0;
    return reinterpret_cast<intptr_t>(new TerrainInstance(behaviour->GetGameObjectPtr()));
}

void Cleanup(TerrainInstance* terrain)
{
    delete terrain;
}

// Loading the behaviour is all that is asked: its wrapper then has its
// native object.
void MakeSureObjectIsAlive(MonoObject* self)
{
    if (self && GetInstanceIDFromWrapper(self) != 0 && !GetCachedPtrFromWrapper(self))
        ResolveInstanceID(GetInstanceIDFromWrapper(self));
}

MonoObject* Internal_GetTerrainData(TerrainInstance* terrain)
{
    return ScriptingWrapperFor(terrain->GetTerrainData());
}

// The instance id is stored as given; it is resolved as terrain data where
// it is used.
void Internal_SetTerrainData(TerrainInstance* terrain, MonoObject* data)
{
    terrain->SetTerrainData(PPtr<TerrainData>(Scripting::GetReferenceArgument(data)));
}

MonoObject* Internal_GetMaterialTemplate(TerrainInstance* terrain)
{
    return ScriptingWrapperFor(terrain->GetMaterialTemplate().Resolve());
}

void Internal_SetMaterialTemplate(TerrainInstance* terrain, MonoObject* material)
{
    Material* resolved = GetObjectArgument<Material>(material);
    terrain->SetMaterialTemplate(PPtr<Material>(resolved ? resolved->GetInstanceID() : 0));
}

int GetEditorRenderFlags(TerrainInstance* terrain) { return terrain->GetEditorRenderFlags(); }
void SetEditorRenderFlags(TerrainInstance* terrain, int flags) { terrain->SetEditorRenderFlags(flags); }

template <class T, T (TerrainInstance::*Get)() const>
T GetSetting(TerrainInstance* terrain)
{
    return (terrain->*Get)();
}

template <class T, void (TerrainInstance::*Set)(T)>
void SetSetting(TerrainInstance* terrain, T value)
{
    (terrain->*Set)(value);
}

void Internal_SetLightmapSize(TerrainInstance*, int) {}

float INTERNAL_CALL_Internal_SampleHeight(TerrainInstance* terrain, const Vector3f* position)
{
    return terrain->SampleHeight(*position);
}

void Internal_ApplyDelayedHeightmapModification(TerrainInstance* terrain) { terrain->ApplyDelayedHeightmapModification(); }

void Internal_SetNeighbors(TerrainInstance* terrain, TerrainInstance* left, TerrainInstance* top,
                           TerrainInstance* right, TerrainInstance* bottom)
{
    terrain->SetNeighbors(left, top, right, bottom);
}

void Internal_GetPosition(TerrainInstance* terrain, Vector3f* position) { *position = terrain->GetPosition(); }
void Internal_Flush(TerrainInstance* terrain) { terrain->Flush(); }
void Internal_OnTerrainChanged(TerrainInstance* terrain, int flags) { terrain->OnTerrainChanged(flags); }

void Internal_OnEnable(TerrainInstance* terrain)
{
    terrain->OnEnable();
    GetTerrainManager()->AddTerrainAndSetActive(terrain);
}

void Internal_OnDisable(TerrainInstance* terrain)
{
    GetTerrainManager()->RemoveTerrain(terrain);
    terrain->OnDisable();
    terrain->Flush();
}

// The scripted Terrain component of an instance's game object (null when it
// has none).
MonoObject* TerrainComponentOf(const TerrainInstance* terrain)
{
    Kavio::GameObject* go = terrain ? terrain->GetGameObject() : nullptr;
    if (!go)
        return nullptr;
    MonoClass* terrainClass = GetEngineClass("Terrain", true);
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component& component = go->GetComponentAtIndex(i);
        if (component.GetClassID() != int(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        if (behaviour.GetClass() == terrainClass && behaviour.GetInstance())
            return behaviour.GetInstance();
    }
    return nullptr;
}

MonoObject* get_activeTerrain()
{
    TerrainManager* manager = GetTerrainManager();
    return manager ? TerrainComponentOf(manager->GetActiveTerrain()) : nullptr;
}

MonoArray* get_activeTerrains()
{
    TerrainManager* manager = GetTerrainManager();
    std::vector<TerrainInstance*> active;
    if (manager)
        active = manager->GetActiveTerrains();
    MonoArray* array = NewArray(GetEngineClass("Terrain"), int(active.size()));
    for (size_t i = 0; i < active.size(); ++i)
        SetArrayElementRef(array, int(i), TerrainComponentOf(active[i]));
    return array;
}

MonoObject* Tree_get_data(MonoObject*) { return nullptr; }
void Tree_set_data(MonoObject*, MonoObject*) {}

#define SETTING(Type, Name) \
    reinterpret_cast<const void*>(&GetSetting<Type, &TerrainInstance::Get##Name>), \
        reinterpret_cast<const void*>(&SetSetting<Type, &TerrainInstance::Set##Name>)

const char* const kNames[] = {
    "KavioEngine.Terrain::Construct",
    "KavioEngine.Terrain::Cleanup",
    "KavioEngine.Terrain::MakeSureObjectIsAlive",
    "KavioEngine.Terrain::Internal_GetTerrainData",
    "KavioEngine.Terrain::Internal_SetTerrainData",
    "KavioEngine.Terrain::Internal_GetMaterialTemplate",
    "KavioEngine.Terrain::Internal_SetMaterialTemplate",
    "KavioEngine.Terrain::GetEditorRenderFlags",
    "KavioEngine.Terrain::SetEditorRenderFlags",
    "KavioEngine.Terrain::Internal_GetTreeDistance",
    "KavioEngine.Terrain::Internal_SetTreeDistance",
    "KavioEngine.Terrain::Internal_GetTreeBillboardDistance",
    "KavioEngine.Terrain::Internal_SetTreeBillboardDistance",
    "KavioEngine.Terrain::Internal_GetTreeCrossFadeLength",
    "KavioEngine.Terrain::Internal_SetTreeCrossFadeLength",
    "KavioEngine.Terrain::Internal_GetTreeMaximumFullLODCount",
    "KavioEngine.Terrain::Internal_SetTreeMaximumFullLODCount",
    "KavioEngine.Terrain::Internal_GetDetailObjectDistance",
    "KavioEngine.Terrain::Internal_SetDetailObjectDistance",
    "KavioEngine.Terrain::Internal_GetDetailObjectDensity",
    "KavioEngine.Terrain::Internal_SetDetailObjectDensity",
    "KavioEngine.Terrain::Internal_GetHeightmapPixelError",
    "KavioEngine.Terrain::Internal_SetHeightmapPixelError",
    "KavioEngine.Terrain::Internal_GetHeightmapMaximumLOD",
    "KavioEngine.Terrain::Internal_SetHeightmapMaximumLOD",
    "KavioEngine.Terrain::Internal_GetBasemapDistance",
    "KavioEngine.Terrain::Internal_SetBasemapDistance",
    "KavioEngine.Terrain::Internal_GetLightmapIndex",
    "KavioEngine.Terrain::Internal_SetLightmapIndex",
    "KavioEngine.Terrain::Internal_GetLightmapSize",
    "KavioEngine.Terrain::Internal_SetLightmapSize",
    "KavioEngine.Terrain::Internal_GetCastShadows",
    "KavioEngine.Terrain::Internal_SetCastShadows",
    "KavioEngine.Terrain::Internal_GetDrawTreesAndFoliage",
    "KavioEngine.Terrain::Internal_SetDrawTreesAndFoliage",
    "KavioEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight",
    "KavioEngine.Terrain::Internal_ApplyDelayedHeightmapModification",
    "KavioEngine.Terrain::Internal_SetNeighbors",
    "KavioEngine.Terrain::Internal_GetPosition",
    "KavioEngine.Terrain::Internal_Flush",
    "KavioEngine.Terrain::Internal_OnTerrainChanged",
    "KavioEngine.Terrain::Internal_OnEnable",
    "KavioEngine.Terrain::Internal_OnDisable",
    "KavioEngine.Terrain::get_activeTerrain",
    "KavioEngine.Terrain::get_activeTerrains",
    "KavioEngine.Tree::get_data",
    "KavioEngine.Tree::set_data",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Construct),
    reinterpret_cast<const void*>(&Cleanup),
    reinterpret_cast<const void*>(&MakeSureObjectIsAlive),
    reinterpret_cast<const void*>(&Internal_GetTerrainData),
    reinterpret_cast<const void*>(&Internal_SetTerrainData),
    reinterpret_cast<const void*>(&Internal_GetMaterialTemplate),
    reinterpret_cast<const void*>(&Internal_SetMaterialTemplate),
    reinterpret_cast<const void*>(&GetEditorRenderFlags),
    reinterpret_cast<const void*>(&SetEditorRenderFlags),
    SETTING(float, TreeDistance),
    SETTING(float, TreeBillboardDistance),
    SETTING(float, TreeCrossFadeLength),
    SETTING(int, TreeMaximumFullLODCount),
    reinterpret_cast<const void*>(&GetSetting<float, &TerrainInstance::GetDetailObjectDistance>),
    reinterpret_cast<const void*>(&SetSetting<float, &TerrainInstance::SetDetailObjectDistance>),
    SETTING(float, DetailObjectDensity),
    SETTING(float, HeightmapPixelError),
    SETTING(int, HeightmapMaximumLOD),
    SETTING(float, BasemapDistance),
    SETTING(int, LightmapIndex),
    reinterpret_cast<const void*>(&GetSetting<int, &TerrainInstance::GetLightmapSize>),
    reinterpret_cast<const void*>(&Internal_SetLightmapSize),
    SETTING(bool, CastShadows),
    SETTING(bool, DrawTreesAndFoliage),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_SampleHeight),
    reinterpret_cast<const void*>(&Internal_ApplyDelayedHeightmapModification),
    reinterpret_cast<const void*>(&Internal_SetNeighbors),
    reinterpret_cast<const void*>(&Internal_GetPosition),
    reinterpret_cast<const void*>(&Internal_Flush),
    reinterpret_cast<const void*>(&Internal_OnTerrainChanged),
    reinterpret_cast<const void*>(&Internal_OnEnable),
    reinterpret_cast<const void*>(&Internal_OnDisable),
    reinterpret_cast<const void*>(&get_activeTerrain),
    reinterpret_cast<const void*>(&get_activeTerrains),
    reinterpret_cast<const void*>(&Tree_get_data),
    reinterpret_cast<const void*>(&Tree_set_data),
    nullptr,
};
#undef SETTING
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTerrainBindings

void RegisterBindingUnit_KavioEngineTerrain()
{
    RegisterBindingUnit(KavioEngineTerrainBindings::kNames, KavioEngineTerrainBindings::kFunctions);
}
