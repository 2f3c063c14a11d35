// The internal calls of Terrain, TerrainData and Tree. A Terrain component's functions
// receive its native terrain instance as an explicit handle, made by
// "Construct" and destroyed by "Cleanup", and use it without a check; the
// tree's data is never kept by the player. Main thread.

#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Textures/Texture2D.h"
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

// The new instance is tied to the game object that owns the behaviour, and its address is returned
// as the integer handle that the other Terrain functions take as their first argument. The
// function keeps no copy of the pointer, so each handle it gives out has to come back through
// Cleanup once, and must not be used after that.
intptr_t Construct(MonoObject* self)
{
    MonoBehaviour* behaviour = GetReceiver<MonoBehaviour>(self);
    // A wrapper without a native behaviour gives handle 0 and nothing is allocated. Functions such
    // as Internal_GetPosition call straight through the handle, so a 0 from here must not be
    // passed to them.
    if (!behaviour)
        return 0;
    return reinterpret_cast<intptr_t>(new TerrainInstance(behaviour->GetGameObjectPtr()));
}

void Cleanup(TerrainInstance* terrain)
{
    // Deleting a null pointer does nothing, so the 0 that Construct returns for a missing
    // behaviour may be passed here. Taking the instance off the terrain manager is a step of
    // Internal_OnDisable and not of this function, so disabling comes before cleanup.
    delete terrain;
}

// Loading the behaviour is all that is asked: its wrapper then has its
// native object.
void MakeSureObjectIsAlive(MonoObject* self)
{
    // Work is done only for a wrapper that names an object (id not 0) but has no cached native
    // pointer yet. The result of the lookup is dropped because the lookup itself is what is
    // wanted. A null wrapper, an id of 0 or a wrapper that is already bound falls through without
    // effect.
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
    // The instance holds the template as a PPtr, so it is resolved on each read and the wrapper is
    // made from whatever the stored id names at that moment.
    return ScriptingWrapperFor(terrain->GetMaterialTemplate().Resolve());
}

void Internal_SetMaterialTemplate(TerrainInstance* terrain, MonoObject* material)
{
    // The wrapper is resolved as a Material before anything is stored, so one that resolves to
    // nothing is kept as id 0 and not under its old id. Internal_SetTerrainData differs here: it
    // stores the id without looking the object up.
    Material* resolved = GetObjectArgument<Material>(material);
    terrain->SetMaterialTemplate(PPtr<Material>(resolved ? resolved->GetInstanceID() : 0));
}

int GetEditorRenderFlags(TerrainInstance* terrain) { return terrain->GetEditorRenderFlags(); }
void SetEditorRenderFlags(TerrainInstance* terrain, int flags) { terrain->SetEditorRenderFlags(flags); }

// The accessor is a template argument, so each setting gets its own plain function taking just the
// instance, and the address of that function can stand in kFunctions. For TreeDistance the
// instance is GetSetting<float, &TerrainInstance::GetTreeDistance>. T must be the accessor's exact
// return type, otherwise the template argument does not match and the table fails to compile.
template <class T, T (TerrainInstance::*Get)() const>
T GetSetting(TerrainInstance* terrain)
{
    return (terrain->*Get)();
}

// This is the writing half of GetSetting. The value is handed on as it came, with no range check
// at this level, so any clamping is up to the accessor named in the template argument.
template <class T, void (TerrainInstance::*Set)(T)>
void SetSetting(TerrainInstance* terrain, T value)
{
    (terrain->*Set)(value);
}

// The value is dropped, while the matching getter still reads from the instance. The entry has to
// exist because its name in kNames needs a function at the same index. It is also why the lightmap
// size is listed by hand in kFunctions and not through SETTING, which would need a real setter.
void Internal_SetLightmapSize(TerrainInstance*, int) {}

// The position comes by address and is read at once, so the pointer must be valid for the length
// of the call only.
float INTERNAL_CALL_Internal_SampleHeight(TerrainInstance* terrain, const Vector3f* position)
{
    return terrain->SampleHeight(*position);
}

void Internal_ApplyDelayedHeightmapModification(TerrainInstance* terrain) { terrain->ApplyDelayedHeightmapModification(); }

// The neighbours are handles from Construct like the terrain itself. They are passed on untested,
// so a handle of 0 reaches SetNeighbors as a null pointer. The order left, top, right, bottom is
// the same on both sides and must stay so, as the four share one type and a swap would compile.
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
    // The instance is enabled before the manager gets to know it, so that whoever finds it through
    // the manager finds it already enabled. Internal_OnDisable undoes the two steps in the
    // opposite order.
    terrain->OnEnable();
    GetTerrainManager()->AddTerrainAndSetActive(terrain);
}

void Internal_OnDisable(TerrainInstance* terrain)
{
    // The manager lets go of the terrain first, so get_activeTerrains no longer lists it while it
    // is being shut down. The flush comes last, after the instance has been disabled.
    GetTerrainManager()->RemoveTerrain(terrain);
    terrain->OnDisable();
    terrain->Flush();
}

// The scripted Terrain component of an instance's game object (null when it
// has none).
MonoObject* TerrainComponentOf(const TerrainInstance* terrain)
{
    // A null terrain is allowed, because get_activeTerrain passes on the manager's active terrain
    // without testing it.
    Kavio::GameObject* go = terrain ? terrain->GetGameObject() : nullptr;
    if (!go)
        return nullptr;
    MonoClass* terrainClass = GetEngineClass("Terrain", true);
    // Components are tried in index order and the first match wins, so with two Terrain components
    // on one object the one with the lower index is returned.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component& component = go->GetComponentAtIndex(i);
        // This test must stay ahead of the cast below: static_cast does no check at run time, and
        // treating another kind of component as a MonoBehaviour would be undefined behaviour.
        if (component.GetClassID() != int(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        // Classes are compared by pointer, so a script class derived from Terrain does not match.
        // A matching behaviour that has no managed object is passed over and the search goes on.
        if (behaviour.GetClass() == terrainClass && behaviour.GetInstance())
            return behaviour.GetInstance();
    }
    return nullptr;
}

MonoObject* get_activeTerrain()
{
    TerrainManager* manager = GetTerrainManager();
    // Null has three sources here: no manager, no active terrain, or a game object that carries no
    // usable Terrain component.
    return manager ? TerrainComponentOf(manager->GetActiveTerrain()) : nullptr;
}

MonoArray* get_activeTerrains()
{
    // Without a manager the local vector stays empty, and the caller gets an array of length 0
    // instead of null.
    TerrainManager* manager = GetTerrainManager();
    std::vector<TerrainInstance*> active;
    if (manager)
        active = manager->GetActiveTerrains();
    // The length is fixed by the number of active instances, before their components are looked
    // up. An instance for which TerrainComponentOf finds nothing therefore leaves a null element:
    // with 3 active terrains, one of them lacking its component, the array still has length 3.
    MonoArray* array = NewArray(GetEngineClass("Terrain"), int(active.size()));
    for (size_t i = 0; i < active.size(); ++i)
        SetArrayElementRef(array, int(i), TerrainComponentOf(active[i]));
    return array;
}

// Neither Tree function looks at its arguments. They are registered so that both names have a
// function to call.
MonoObject* Tree_get_data(MonoObject*) { return nullptr; }
void Tree_set_data(MonoObject*, MonoObject*) {}


// ---- TerrainData ----

void TerrainData_Internal_Create(MonoObject* self)
{
    // The wrapper comes in without a native object, so this call creates one for it instead of
    // using GetReceiver as the other TerrainData functions do. The heightmap is then put through
    // SetResolution once, the same call that set_heightmapResolution makes, before control goes
    // back to the script.
    TerrainData* data = static_cast<TerrainData*>(
        CreateObjectForWrapper(self, int(ClassID::TerrainData), AwakeFromLoadMode::kInstantiateOrCreate));
    if (data)
        data->GetHeightmap().SetResolution(0);
}

// This function is registered under two names, get_heightmapWidth and get_heightmapResolution, so
// the resolution a script reads is the width. A change here affects both properties.
int TerrainData_get_heightmapWidth(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetHeightmap().GetWidth() : 0;
}

int TerrainData_get_heightmapHeight(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetHeightmap().GetHeight() : 0;
}

void TerrainData_set_heightmapResolution(MonoObject* self, int resolution)
{
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        data->GetHeightmap().SetResolution(resolution);
}

void TerrainData_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    // When the receiver has no native object, the output is left untouched and the caller goes on
    // with whatever the vector held before.
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        *value = data->GetHeightmap().GetSize();
}

void TerrainData_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        data->GetHeightmap().SetSize(*value);
}

float TerrainData_GetHeight(MonoObject* self, int x, int z)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // A missing receiver gives 0, which a caller cannot tell from a sample whose height is 0.
    return data ? data->GetHeightmap().GetHeight(x, z) : 0.0f;
}

// The block must lie inside the heightmap; reads and writes check alike,
// so a negative base never reaches the samples.
bool HeightBlockInside(const Heightmap& heightmap, int xBase, int zBase, int width, int height)
{
    // The end of the block is exclusive. On a heightmap 513 samples wide, xBase 500 with width 13
    // ends at 513 and passes, while width 14 ends at 514 and is refused. A block of zero width or
    // height passes too, which is why both callers test for an empty block before they touch
    // samples.
    if (xBase < 0 || zBase < 0 || xBase + width < 0 || zBase + height < 0 || xBase + width > heightmap.GetWidth() ||
        zBase + height > heightmap.GetHeight())
    {
        // Both callers leave as soon as they get false, so no array is made and no sample is
        // written after this exception.
        RaiseArgumentException("Trying to access out-of-bounds terrain height information.");
        return false;
    }
    return true;
}

MonoArray* TerrainData_GetHeights(MonoObject* self, int xBase, int zBase, int width, int height)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // The receiver test must come first, since the bounds check is given a reference obtained
    // through data.
    if (!data || !HeightBlockInside(data->GetHeightmap(), xBase, zBase, width, height))
        return nullptr;
    // The first dimension is height (z) and the second is width (x), so a script indexes the
    // result as [z, x]. Managed arrays are stored row by row: in a block 4 wide, element [2, 1] is
    // float number 2 * 4 + 1 = 9. The native call fills this storage directly, so swapping the two
    // sizes would scramble the heights of blocks that are not square.
    MonoArray* array = NewArray2D(CommonClass(kCommonSingle), height, width);
    // An empty block returns the empty array as it is, because it has no element 0 whose address
    // could be taken.
    if (width > 0 && height > 0)
        data->GetHeightmap().GetHeights(xBase, zBase, width, height,
                                        static_cast<float*>(GetArrayElementAddress(array, sizeof(float), 0)));
    return array;
}

void TerrainData_Internal_SetHeights(MonoObject* self, int xBase, int zBase, int width, int height, MonoArray* heights)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // A block outside the heightmap raises an exception, while an empty block or an array that is
    // too short is ignored silently. A block of 4 by 3 needs 12 floats: with 11 nothing is
    // written, and with 20 the call goes ahead. The bounds check runs before the length test, so a
    // bad position is reported even when the array is short as well.
    if (!data || !HeightBlockInside(data->GetHeightmap(), xBase, zBase, width, height) || width <= 0 || height <= 0 ||
        GetArrayLengthOrZero(heights) < width * height)
        return;
    data->GetHeightmap().SetHeights(xBase, zBase, width, height,
                                    static_cast<const float*>(GetArrayElementAddress(heights, sizeof(float), 0)), false);
    // This has to follow the write, because the trees are to be placed by the new heights. If it
    // ran first, they would keep positions worked out from the old samples.
    data->GetTreeDatabase().RecalculateTreePositions();
}

// One body serves the three waving grass properties, and the table picks the accessor. The
// parentheses around the member access are required, because a call binds tighter than the .*
// operator.
template <float (DetailDatabase::*Get)() const>
float TerrainData_GetGrass(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? (data->GetDetailDatabase().*Get)() : 0.0f;
}

template <void (DetailDatabase::*Set)(float)>
void TerrainData_SetGrass(MonoObject* self, float value)
{
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        (data->GetDetailDatabase().*Set)(value);
}

// The table points detailWidth, detailHeight and detailResolution at this one function, so scripts
// always see the detail map as square.
int TerrainData_get_detailResolution(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetDetailDatabase().GetResolution() : 0;
}

int TerrainData_get_detailResolutionPerPatch(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetDetailDatabase().GetPatchSamples() : 0;
}

void TerrainData_SetDetailResolution(MonoObject* self, int resolution, int perPatch)
{
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        data->GetDetailDatabase().SetDetailResolution(resolution, perPatch);
}

MonoArray* TerrainData_GetSupportedLayers(MonoObject* self, int xBase, int zBase, int width, int height)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    // The layers are asked for twice: with a null buffer for the count alone, then with the
    // array's storage as the buffer. Both calls must pass the same rectangle, because the array
    // has room for exactly the number of ints that the first call reported. A count of 0 skips the
    // second call and returns an empty array.
    const int count = data->GetDetailDatabase().GetSupportedLayers(xBase, zBase, width, height, nullptr);
    MonoArray* array = NewArray(CommonClass(kCommonInt32), count);
    if (count > 0)
        data->GetDetailDatabase().GetSupportedLayers(xBase, zBase, width, height,
                                                     static_cast<int*>(GetArrayElementAddress(array, sizeof(int), 0)));
    return array;
}

MonoArray* TerrainData_GetDetailLayer(MonoObject* self, int xBase, int zBase, int width, int height, int layer)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    // Negative sizes are refused before they can become array dimensions. Zero is legal and gives
    // an empty array. The base and the layer index are not tested here but go to the detail
    // database as given.
    if (width < 0 || height < 0)
    {
        RaiseArgumentException("Invalid argument for GetDetailLayer");
        return nullptr;
    }
    // Rows come first here too, as in GetHeights: [height, width], one int for each cell.
    MonoArray* array = NewArray2D(CommonClass(kCommonInt32), height, width);
    if (width > 0 && height > 0)
        data->GetDetailDatabase().GetLayer(xBase, zBase, width, height, layer,
                                           static_cast<int*>(GetArrayElementAddress(array, sizeof(int), 0)));
    return array;
}

void TerrainData_Internal_SetDetailLayer(MonoObject* self, int xBase, int zBase, int width, int height, int layer,
                                         MonoArray* counts)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // Bad input is dropped without an exception here, whereas GetDetailLayer raises one for
    // negative sizes. The array may be longer than needed but not shorter: a patch of 16 by 16
    // needs at least 256 ints.
    if (!data || width <= 0 || height <= 0 || GetArrayLengthOrZero(counts) < width * height)
        return;
    data->GetDetailDatabase().SetLayers(xBase, zBase, width, height, layer,
                                        static_cast<const int*>(GetArrayElementAddress(counts, sizeof(int), 0)));
}

MonoArray* TerrainData_get_treeInstances(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    // The trees are copied as raw bytes, so the native TreeInstance must match the managed struct
    // in size, field order and field types. It must not hold managed references either, because
    // memcpy bypasses the garbage collector's write barrier. A field added on one side only would
    // shift the data of the trees that follow.
    const std::vector<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
    MonoArray* array = NewArray(GetEngineClass("TreeInstance"), int(trees.size()));
    if (!trees.empty())
        std::memcpy(GetArrayElementAddress(array, sizeof(TreeInstance), 0), trees.data(),
                    trees.size() * sizeof(TreeInstance));
    return array;
}

void TerrainData_set_treeInstances(MonoObject* self, MonoArray* array)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return;
    // A null array raises an exception and leaves the present trees alone. An empty array is valid
    // input and removes them all.
    if (!array)
    {
        RaiseNullExceptionFormatted("(null)");
        return;
    }
    // This is a reference to the database's own vector, so the resize and the copy below replace
    // the trees in place. The database is not told of that by the copy.
    std::vector<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
    trees.resize(size_t(GetArrayLengthOrZero(array)));
    if (!trees.empty())
        std::memcpy(trees.data(), GetArrayElementAddress(array, sizeof(TreeInstance), 0),
                    trees.size() * sizeof(TreeInstance));
    // UpdateTreeInstances has to come after the copy, as it is the call through which the database
    // learns that its vector was changed from outside. It also runs when the new list is empty.
    data->GetTreeDatabase().UpdateTreeInstances();
}

int TerrainData_get_alphamapLayers(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // Each splat prototype counts as one layer, so this number changes whenever the prototypes are
    // set. GetAlphamaps takes its third dimension from the same count.
    return data ? int(data->GetSplatDatabase().GetSplatPrototypes().size()) : 0;
}

MonoArray* TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    // Only negative values are refused at this point. An area reaching past the alphamap's far
    // edge is handed to GetAlphamaps of the splat database unchanged.
    if (x < 0 || y < 0 || width < 0 || height < 0)
    {
        RaiseArgumentException("Invalid argument for GetAlphaMaps");
        return nullptr;
    }
    const int layers = int(data->GetSplatDatabase().GetSplatPrototypes().size());
    // The layer is the innermost dimension, so the weights of one cell lie side by side. With
    // width 4 and 3 layers, element [1, 2, 0] is float number (1 * 4 + 2) * 3 = 18, and the next
    // two floats are the cell's other layers.
    MonoArray* array = NewArray3D(CommonClass(kCommonSingle), height, width, layers);
    // With no splat prototypes the last dimension is 0. The array then has no elements, and the
    // native call is skipped just as it is for an empty area.
    if (width > 0 && height > 0 && layers > 0)
        data->GetSplatDatabase().GetAlphamaps(x, y, width, height,
                                              static_cast<float*>(GetArrayElementAddress(array, sizeof(float), 0)));
    return array;
}

int TerrainData_get_alphamapResolution(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetSplatDatabase().GetAlphamapResolution() : 0;
}

void TerrainData_set_alphamapResolution(MonoObject* self, int resolution)
{
    if (TerrainData* data = GetReceiver<TerrainData>(self))
        data->GetSplatDatabase().SetAlphamapResolution(resolution);
}

int TerrainData_get_alphamapTextureCount(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    return data ? data->GetSplatDatabase().GetAlphaTextureCount() : 0;
}

// An index outside the alphamap textures answers null.
MonoObject* TerrainData_GetAlphamapTexture(MonoObject* self, int index)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    // The receiver is tested first because the upper limit is read through it. With 2 textures,
    // the indexes 0 and 1 are accepted.
    if (!data || index < 0 || index >= data->GetSplatDatabase().GetAlphaTextureCount())
        return nullptr;
    return ScriptingWrapperFor(data->GetSplatDatabase().GetAlphaTexture(index));
}

// The managed SplatPrototype: texture, normal map (wrappers), tile size and
// tile offset (two floats each) after the object header.
struct ManagedSplatPrototype
{
    // SplatFields lays this struct straight over the managed object, so order and types must
    // follow the managed class field by field; the compiler cannot check that. With 8-byte
    // pointers the fields start 0, 8, 16 and 24 bytes after the object header.
    MonoObject* texture;
    MonoObject* normalMap;
    Vector2f tileSize;
    Vector2f tileOffset;
};

// The header size is taken from the scripting layout at run time, and the cast to char* makes the
// addition count bytes. With a 16-byte header, texture would be read at byte 16. The reference
// points into the managed object itself, so writes through it change that object, and it must not
// outlive it.
ManagedSplatPrototype& SplatFields(MonoObject* instance)
{
    return *reinterpret_cast<ManagedSplatPrototype*>(reinterpret_cast<char*>(instance) +
                                                     GetScriptingLayout().objectHeaderSize);
}

void ConvertSplatPrototypeToManaged(const SplatPrototype& prototype, MonoObject* instance)
{
    ManagedSplatPrototype& fields = SplatFields(instance);
    // References stored in a managed object go through the write barrier, so that the garbage
    // collector notices them. With a plain assignment a collection could miss the new wrapper and
    // free it while the prototype still points to it. The two vectors below hold only floats and
    // can be assigned directly.
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(&fields.texture, ScriptingWrapperFor(prototype.texture.Resolve()));
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(&fields.normalMap, ScriptingWrapperFor(prototype.normalMap.Resolve()));
    fields.tileSize = prototype.tileSize;
    fields.tileOffset = prototype.tileOffset;
}

// A texture wrapper names the instance id of the Texture2D it resolves to, 0
// when it resolves to none (a destroyed texture).
int TextureIDOf(MonoObject* wrapper)
{
    Texture2D* texture = GetObjectArgument<Texture2D>(wrapper);
    return texture ? texture->GetInstanceID() : 0;
}

void ConvertSplatPrototypeFromManaged(MonoObject* instance, SplatPrototype& prototype)
{
    const ManagedSplatPrototype& fields = SplatFields(instance);
    // The native prototype keeps instance ids and no wrapper pointers, so it does not depend on
    // the managed objects staying alive after the conversion.
    prototype.texture = PPtr<Texture2D>(TextureIDOf(fields.texture));
    prototype.normalMap = PPtr<Texture2D>(TextureIDOf(fields.normalMap));
    prototype.tileSize = fields.tileSize;
    prototype.tileOffset = fields.tileOffset;
}

MonoArray* TerrainData_get_splatPrototypes(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    return ClassArrayFromVector(data->GetSplatDatabase().GetSplatPrototypes(), GetEngineClass("SplatPrototype"),
                                &ConvertSplatPrototypeToManaged);
}

void TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* array)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return;
    std::vector<SplatPrototype> prototypes;
    // The conversion fills a local vector, and the database is changed only once the whole array
    // has been converted. If it fails, the old prototypes stay in place.
    if (!ArrayToVectorConverted(array, prototypes, &ConvertSplatPrototypeFromManaged))
        return;
    data->GetSplatDatabase().SetSplatPrototypes(prototypes);
}

// The managed TreePrototype: the prefab (a wrapper) and the bend factor.
struct ManagedTreePrototype
{
    // As with the splat prototype, this must mirror the managed class exactly, because TreeFields
    // overlays it on the object's memory after the header.
    MonoObject* prefab;
    float bendFactor;
};

ManagedTreePrototype& TreeFields(MonoObject* instance)
{
    return *reinterpret_cast<ManagedTreePrototype*>(reinterpret_cast<char*>(instance) +
                                                    GetScriptingLayout().objectHeaderSize);
}

void ConvertTreePrototypeToManaged(const TreePrototype& prototype, MonoObject* instance)
{
    ManagedTreePrototype& fields = TreeFields(instance);
    // The prefab is a managed reference and needs the write barrier for the same reason as the
    // splat textures; the bend factor is a plain float.
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(&fields.prefab, ScriptingWrapperFor(prototype.prefab.Resolve()));
    fields.bendFactor = prototype.bendFactor;
}

void ConvertTreePrototypeFromManaged(MonoObject* instance, TreePrototype& prototype)
{
    const ManagedTreePrototype& fields = TreeFields(instance);
    // The prefab's id is taken from the wrapper without resolving it to a GameObject first. Splat
    // textures are treated differently: TextureIDOf turns one that no longer resolves into 0.
    prototype.prefab = PPtr<Kavio::GameObject>(Scripting::GetReferenceArgument(fields.prefab));
    prototype.bendFactor = fields.bendFactor;
}

MonoArray* TerrainData_get_treePrototypes(MonoObject* self)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return nullptr;
    return ClassArrayFromVector(data->GetTreeDatabase().GetTreePrototypes(), GetEngineClass("TreePrototype"),
                                &ConvertTreePrototypeToManaged);
}

void TerrainData_set_treePrototypes(MonoObject* self, MonoArray* array)
{
    TerrainData* data = GetReceiver<TerrainData>(self);
    if (!data)
        return;
    std::vector<TreePrototype> prototypes;
    // A failed conversion returns before the tree database is touched, so it is never left with
    // half a list.
    if (!ArrayToVectorConverted(array, prototypes, &ConvertTreePrototypeFromManaged))
        return;
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
}

// One use fills two neighbouring table entries, the getter and then the setter, so kNames must
// list the Get name directly before the Set name. SETTING(float, TreeDistance) gives GetSetting
// with GetTreeDistance, then SetSetting with SetTreeDistance. The type must fit both accessors.
#define SETTING(Type, Name) \
    reinterpret_cast<const void*>(&GetSetting<Type, &TerrainInstance::Get##Name>), \
        reinterpret_cast<const void*>(&SetSetting<Type, &TerrainInstance::Set##Name>)

// A name is tied to its function only by having the same index in kFunctions. A new binding must
// therefore be inserted at the same place in both tables, ahead of the closing null.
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
    "KavioEngine.TerrainData::Internal_Create",
    "KavioEngine.TerrainData::get_heightmapWidth",
    "KavioEngine.TerrainData::get_heightmapResolution",
    "KavioEngine.TerrainData::get_heightmapHeight",
    "KavioEngine.TerrainData::set_heightmapResolution",
    "KavioEngine.TerrainData::INTERNAL_get_size",
    "KavioEngine.TerrainData::INTERNAL_set_size",
    "KavioEngine.TerrainData::GetHeight",
    "KavioEngine.TerrainData::GetHeights",
    "KavioEngine.TerrainData::Internal_SetHeights",
    "KavioEngine.TerrainData::get_wavingGrassStrength",
    "KavioEngine.TerrainData::set_wavingGrassStrength",
    "KavioEngine.TerrainData::get_wavingGrassAmount",
    "KavioEngine.TerrainData::set_wavingGrassAmount",
    "KavioEngine.TerrainData::get_wavingGrassSpeed",
    "KavioEngine.TerrainData::set_wavingGrassSpeed",
    "KavioEngine.TerrainData::get_detailWidth",
    "KavioEngine.TerrainData::get_detailHeight",
    "KavioEngine.TerrainData::get_detailResolution",
    "KavioEngine.TerrainData::get_detailResolutionPerPatch",
    "KavioEngine.TerrainData::SetDetailResolution",
    "KavioEngine.TerrainData::GetSupportedLayers",
    "KavioEngine.TerrainData::GetDetailLayer",
    "KavioEngine.TerrainData::Internal_SetDetailLayer",
    "KavioEngine.TerrainData::get_treeInstances",
    "KavioEngine.TerrainData::set_treeInstances",
    "KavioEngine.TerrainData::get_alphamapLayers",
    "KavioEngine.TerrainData::GetAlphamaps",
    "KavioEngine.TerrainData::get_alphamapResolution",
    "KavioEngine.TerrainData::set_alphamapResolution",
    "KavioEngine.TerrainData::get_alphamapTextureCount",
    "KavioEngine.TerrainData::GetAlphamapTexture",
    "KavioEngine.TerrainData::get_treePrototypes",
    "KavioEngine.TerrainData::set_treePrototypes",
    "KavioEngine.TerrainData::get_splatPrototypes",
    "KavioEngine.TerrainData::set_splatPrototypes",
    nullptr,
};
// The casts to const void* erase the signatures, so the compiler does not notice a function whose
// parameters differ from what its name is called with. Some functions appear more than once on
// purpose, one entry per name they serve. FN takes a single macro argument, so a template with a
// comma in its argument list, such as GetSetting, cannot be passed to it as it stands.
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
#define FN(f) reinterpret_cast<const void*>(&f)
    FN(TerrainData_Internal_Create), FN(TerrainData_get_heightmapWidth), FN(TerrainData_get_heightmapWidth),
    FN(TerrainData_get_heightmapHeight), FN(TerrainData_set_heightmapResolution), FN(TerrainData_INTERNAL_get_size),
    FN(TerrainData_INTERNAL_set_size), FN(TerrainData_GetHeight), FN(TerrainData_GetHeights),
    FN(TerrainData_Internal_SetHeights),
    FN(TerrainData_GetGrass<&DetailDatabase::GetWavingGrassStrength>),
    FN(TerrainData_SetGrass<&DetailDatabase::SetWavingGrassStrength>),
    FN(TerrainData_GetGrass<&DetailDatabase::GetWavingGrassAmount>),
    FN(TerrainData_SetGrass<&DetailDatabase::SetWavingGrassAmount>),
    FN(TerrainData_GetGrass<&DetailDatabase::GetWavingGrassSpeed>),
    FN(TerrainData_SetGrass<&DetailDatabase::SetWavingGrassSpeed>),
    FN(TerrainData_get_detailResolution), FN(TerrainData_get_detailResolution), FN(TerrainData_get_detailResolution),
    FN(TerrainData_get_detailResolutionPerPatch), FN(TerrainData_SetDetailResolution),
    FN(TerrainData_GetSupportedLayers), FN(TerrainData_GetDetailLayer), FN(TerrainData_Internal_SetDetailLayer),
    FN(TerrainData_get_treeInstances), FN(TerrainData_set_treeInstances), FN(TerrainData_get_alphamapLayers),
    FN(TerrainData_GetAlphamaps), FN(TerrainData_get_alphamapResolution), FN(TerrainData_set_alphamapResolution),
    FN(TerrainData_get_alphamapTextureCount), FN(TerrainData_GetAlphamapTexture),
    FN(TerrainData_get_treePrototypes), FN(TerrainData_set_treePrototypes), FN(TerrainData_get_splatPrototypes), FN(TerrainData_set_splatPrototypes),
#undef FN
    nullptr,
};
#undef SETTING
// This catches an entry that is missing from one table, with the closing null counted on both
// sides. It cannot see two entries in the wrong order, so the order has to be compared by eye
// after an edit.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineTerrainBindings

// The tables are passed without a length, which leaves the closing null entries to mark their end.
// Both are static data, so the pointers stay valid for as long as the program runs.
void RegisterBindingUnit_KavioEngineTerrain()
{
    RegisterBindingUnit(KavioEngineTerrainBindings::kNames, KavioEngineTerrainBindings::kFunctions);
}
