// The Graphics unit's Renderer, SkinnedMeshRenderer and
// MaterialPropertyBlock calls.
//
// Renderer calls resolve their receiver with class Renderer, so they serve
// every derived renderer; SkinnedMeshRenderer calls resolve theirs with that
// class. A missing receiver raises NullReferenceException and the call
// returns at once. A MaterialPropertyBlock call on a disposed
// block raises NullReferenceException "GetRef". Main thread.

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Sprites/Sprite.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetReceiver;

namespace
{
// Makes a managed array whose element type is the Material class. Both callers test the result for
// null before storing into it, so a failed allocation comes back to the script as null.
MonoArray* NewMaterialArray(int count)
{
    return Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Material)), count);
}

// The world bounds of a game object: its enabled Renderer's, else its
// MeshFilter's mesh bounds, else its SpriteRenderer's sprite bounds (both in
// world space through its transform), else zero.
AABB GameObjectWorldBounds(Kavio::GameObject& gameObject)
{
    // The renderer decides only while it is enabled and its game object is active. In any other
    // state the search goes on to the mesh and sprite below, so a switched-off renderer can still
    // report a box.
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer && renderer->GetEnabled() && gameObject.IsActive())
        return renderer->GetWorldAABB();
    Transform* transform = gameObject.QueryComponent<Transform>();
    // Without a transform the identity stands in, and the mesh or sprite box is passed through in
    // its own local space.
    const Matrix4x4f world = transform ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    // A mesh filter whose mesh does not resolve falls through to the sprite test instead of ending
    // the search. When both a mesh and a sprite resolve, the mesh wins.
    if (MeshFilter* filter = gameObject.QueryComponent<MeshFilter>())
        if (Mesh* mesh = filter->GetMeshPPtr().Resolve())
            return TransformAABB(mesh->GetBounds(), world);
    if (SpriteRenderer* sprite = gameObject.QueryComponent<SpriteRenderer>())
        if (Sprite* asset = sprite->GetSprite().Resolve())
            return TransformAABB(asset->GetBounds(), world);
    return AABB();
}
} // namespace

// ---- Renderer -----------------------------------------------------------------

bool Renderer_get_enabled(MonoObject* self)
{
    // The lookup has already raised the exception when it gives null, so the false that && then
    // yields is only a filler return value. The other bool getters here work the same way.
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->GetEnabled();
}

void Renderer_set_enabled(MonoObject* self, bool enabled)
{
    // Without a receiver the new value is dropped. The test has to stay, because raising the
    // exception does not stop this native function and the next line would use a null pointer.
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetEnabled(enabled);
}

bool Renderer_get_castShadows(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->GetCastShadows();
}

void Renderer_set_castShadows(MonoObject* self, bool value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetCastShadows(value);
}

bool Renderer_get_receiveShadows(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->GetReceiveShadows();
}

void Renderer_set_receiveShadows(MonoObject* self, bool value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetReceiveShadows(value);
}

bool Renderer_get_useLightProbes(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->GetUseLightProbes();
}

void Renderer_set_useLightProbes(MonoObject* self, bool value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetUseLightProbes(value);
}

MonoObject* Renderer_get_staticBatchRootTransform(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    // The renderer stores its batch root as a PPtr, so the object is looked up again on each call
    // and then turned into its managed wrapper.
    return renderer ? Scripting::ScriptingWrapperFor(renderer->GetStaticBatchRoot().Resolve()) : nullptr;
}

void Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* root)
{
    // GetReferenceArgument gives an instance ID, the same kind of value AddTexture hands to
    // GetTextureFromInstanceID. The root is therefore stored by ID and is not resolved to a
    // Transform here.
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetStaticBatchRoot(PPtr<Transform>(Scripting::GetReferenceArgument(root)));
}

MonoObject* Renderer_get_lightProbeAnchor(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer ? Scripting::ScriptingWrapperFor(renderer->GetLightProbeAnchor().Resolve()) : nullptr;
}

void Renderer_set_lightProbeAnchor(MonoObject* self, MonoObject* anchor)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetLightProbeAnchor(PPtr<Transform>(Scripting::GetReferenceArgument(anchor)));
}

int Renderer_get_staticBatchIndex(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    // The fallback 0 is also the index that means "in no batch" to
    // Renderer_get_isPartOfStaticBatch.
    return renderer ? renderer->GetStaticBatchIndex() : 0;
}

// Derived from the batch index and not stored apart: index 0 answers false, index 3 answers true.
bool Renderer_get_isPartOfStaticBatch(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->GetStaticBatchIndex() != 0;
}

// Ties a material slot to a mesh subset, first growing the material list so that the slot exists.
// With 2 materials and materialIndex 4 the count becomes max(2, 5) = 5; with materialIndex 1 it
// stays max(2, 2) = 2. The list is never shortened here, because the larger of the two counts is
// asked for.
void Renderer_SetSubsetIndex(MonoObject* self, int materialIndex, int subsetIndex)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    // A negative index is ignored without an exception, unlike the too-large case below. The test
    // also guarantees that materialIndex + 1 is at least 1.
    if (!renderer || materialIndex < 0)
        return;
    // The index is the script's: int.MaxValue has no index after it, and a
    // list that long may not be had.
    if (materialIndex == std::numeric_limits<int>::max() ||
        !renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), materialIndex + 1)))
    {
        // The sum is done unsigned so that int.MaxValue prints as 2147483648; the same addition in
        // int would overflow. For that reason too the limit is tested first in the condition
        // above, so || skips its materialIndex + 1.
        Scripting::RaiseArgumentException("SetSubsetIndex: not enough memory for %u materials", unsigned(materialIndex) + 1u);
        return;
    }
    // Runs only once the list is known to hold materialIndex, either because it already did or
    // because the growth succeeded.
    renderer->SetSubsetIndex(materialIndex, subsetIndex);
}

// The result goes into the caller's storage through the pointer. When the receiver is missing
// nothing is written, so the caller keeps whatever the matrix held before. The other INTERNAL_get
// calls follow the same rule.
void Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        *value = renderer->GetWorldToLocalMatrix();
}

void Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        *value = renderer->GetLocalToWorldMatrix();
}

// The renderer's own copy of material 0, made on first use; asked again it
// answers the same copy.
MonoObject* Renderer_get_material(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer ? Scripting::ScriptingWrapperFor(renderer->GetMaterialInstance(0, false)) : nullptr;
}

// Uses the same per-slot call as Renderer_get_material, so merely reading this array can create a
// material copy for each slot. Renderer_get_sharedMaterials lists the slots without making copies.
MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return nullptr;
    // Read once, so the array length and the loop bound agree even though GetMaterialInstance
    // works on the renderer inside the loop.
    const int count = renderer->GetMaterialCount();
    MonoArray* array = NewMaterialArray(count);
    // The array is tested in the loop condition, so a failed allocation skips the loop, creates no
    // material copies and returns null.
    for (int i = 0; array && i < count; ++i)
        Scripting::SetArrayElementRef(array, i, Scripting::ScriptingWrapperFor(renderer->GetMaterialInstance(i, false)));
    return array;
}

MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    // An empty list has no slot 0 to read, so the answer is null and no exception is raised.
    if (!renderer || renderer->GetMaterialCount() == 0)
        return nullptr;
    // Looks the material up by the slot's stored ID and wraps that very object. No copy is made
    // for this renderer, which is the difference from Renderer_get_material.
    return Scripting::ScriptingWrapperFor(ResolveInstanceID(renderer->GetMaterial(0).GetInstanceID()));
}

MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return nullptr;
    // One ID is collected per slot, unset slots included, so element i of the result stands for
    // material slot i. The IDs go over to the managed array in one bulk call.
    dynamic_array<int> ids(kMemTempAlloc);
    for (const PPtr<Material>& material : renderer->GetMaterials())
        ids.push_back(material.GetInstanceID());
    MonoArray* array = NewMaterialArray(int(ids.size()));
    if (array)
        Scripting::FillArrayFromInstanceIDArray(array, ids);
    return array;
}

void Renderer_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return;
    // Makes sure slot 0 exists before it is written: a count of 0 becomes 1, while a count of 3
    // stays 3 and slots 1 and 2 keep their materials.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    renderer->SetMaterial(PPtr<Material>(Scripting::GetReferenceArgument(material)), 0);
}

// Replaces the whole material list, so its length follows the array. The receiver is looked up
// before the array is tested, which means that with both missing the script sees the receiver's
// exception.
void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return;
    if (!materials)
    {
        Scripting::RaiseNullExceptionFormatted("material array is null");
        return;
    }
    const int count = Scripting::GetArrayLength(materials);
    // The count is set before any slot is written, since the loop fills slots by index. A shorter
    // array drops the surplus slots, and an empty array leaves the renderer without materials.
    renderer->SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        // Each element is resolved as a Material. One that gives none is stored as ID 0 and still
        // takes its slot, so the materials after it keep their indices.
        Material* material = Scripting::GetObjectArgument<Material>(Scripting::GetArrayElementRef(materials, i));
        renderer->SetMaterial(PPtr<Material>(material ? material->GetInstanceID() : 0), i);
    }
}

// Answers for the game object and not just for this component, so a disabled renderer can get its
// mesh's or sprite's box. A renderer attached to no game object gives a default box; that test
// must come first, because GetGameObject hands out a reference.
AABB Renderer_get_bounds(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer || !renderer->GetGameObjectPtr())
        return AABB();
    return GameObjectWorldBounds(renderer->GetGameObject());
}

int Renderer_get_lightmapIndex(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    // The fallback is -1 and not the usual 0, because 0 is itself a valid index.
    return renderer ? renderer->GetLightmapIndexInt() : -1;
}

void Renderer_set_lightmapIndex(MonoObject* self, int index)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetLightmapIndex(index);
}

void Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        *value = renderer->GetLightmapST();
}

void Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value)
{
    // The pointer is read only once the receiver is known to exist, so a call that raises never
    // touches the argument.
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetLightmapST(*value);
}

bool Renderer_get_isVisible(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer && renderer->IsVisibleInScene();
}

// A null block is a request to remove: the renderer's stored block is cleared and nothing is
// raised. Renderer_GetPropertyBlock treats the same null as an error, because it needs a block to
// write into.
void Renderer_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return;
    if (MaterialPropertyBlock* block = RenderBindings::GetPropertyBlock(properties))
        renderer->SetPropertyBlock(*block);
    else
        renderer->ClearPropertyBlock();
}

void Renderer_GetPropertyBlock(MonoObject* self, MonoObject* destination)
{
    // The destination is checked before the receiver, so with both missing only the destination's
    // exception is raised.
    MaterialPropertyBlock* block = RenderBindings::GetPropertyBlock(destination);
    if (!block)
    {
        Scripting::RaiseNullExceptionFormatted("dest property block is null");
        return;
    }
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->GetPropertyBlock(*block);
}

MonoString* Renderer_get_sortingLayerName(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer ? Scripting::StringToManaged(renderer->GetSortingLayerName()) : nullptr;
}

void Renderer_set_sortingLayerName(MonoObject* self, MonoString* name)
{
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetSortingLayerName(Scripting::ToStdString(name));
}

int Renderer_get_sortingLayerID(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer ? renderer->GetSortingLayerUserID() : 0;
}

void Renderer_set_sortingLayerID(MonoObject* self, int id)
{
    // The script's int is converted to unsigned with its bits kept, so -1 reaches the renderer as
    // 4294967295.
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetSortingLayerUserID(unsigned(id));
}

int Renderer_get_sortingOrder(MonoObject* self)
{
    Renderer* renderer = GetReceiver<Renderer>(self);
    return renderer ? renderer->GetSortingOrder() : 0;
}

void Renderer_set_sortingOrder(MonoObject* self, int order)
{
    // Only 16 bits are passed on. Orders from -32768 to 32767 arrive unchanged; beyond that just
    // the low 16 bits count, so 65537 arrives as 1.
    if (Renderer* renderer = GetReceiver<Renderer>(self))
        renderer->SetSortingOrder(int16_t(order));
}

// Draws at once with the pass the last Material.SetPass applied, the
// device's view and world matrices kept as they were.
void Renderer_Render(MonoObject* self, int materialIndex)
{
    // Tested before the receiver is looked up, so without an applied pass the call logs its error
    // and neither resolves self nor touches the device.
    if (!RenderBindings::GetImmediatePassShader())
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    Renderer* renderer = GetReceiver<Renderer>(self);
    if (!renderer)
        return;
    GfxDevice& device = GetGfxDevice();
    // The device hands out pointers to its matrices, so the 16 floats of each are copied. A kept
    // pointer could show the new values after the draw instead of the ones to restore.
    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.m_Data);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    Matrix4x4f world, scale;
    float uniformScale = 1.0f;
    // Fetches the world matrix together with its kind, and both go on to the device so that the
    // draw knows what sort of transform it has.
    const TransformKind kind = renderer->GetTransformForRendering().GetWorldMatrixAndScale(world, scale, uniformScale);
    SetDeviceWorldMatrix(world, int(kind));
    // A valid material slot is translated to its subset, and any other number is taken as the
    // subset itself. With 2 materials and slot 1 mapped to subset 5, index 1 draws subset 5 while
    // index 7 draws subset 7.
    const int subset = materialIndex >= 0 && materialIndex < renderer->GetMaterialCount()
                           ? renderer->GetSubsetIndex(materialIndex)
                           : materialIndex;
    renderer->Render(subset, RenderBindings::GetImmediatePass().channels);
    // Both matrices are put back so that later immediate draws go on with the ones set before this
    // call. The early returns above need no such step, because they leave before the device is
    // changed.
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// ---- SkinnedMeshRenderer -----------------------------------------------------------------

MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    if (!renderer)
        return nullptr;
    // Holds one ID per bone in list order, and an unset bone still takes its place, so a script
    // can use the array index as the bone index.
    dynamic_array<int> ids(kMemTempAlloc);
    for (const PPtr<Transform>& bone : renderer->GetBones())
        ids.push_back(bone.GetInstanceID());
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Transform)), int(ids.size()));
    if (array)
        Scripting::FillArrayFromInstanceIDArray(array, ids);
    return array;
}

// The list is built before the receiver is looked up; a null array gives an
// empty list.
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
{
    dynamic_array<PPtr<Transform>> list(kMemTempAlloc);
    // The count comes from the helper that accepts a null array. SetBones receives the whole list,
    // so a null or empty array leaves the renderer with no bones; otherwise bone i is element i.
    const int count = Scripting::GetArrayLengthOrZero(bones);
    for (int i = 0; i < count; ++i)
        list.push_back(PPtr<Transform>(Scripting::GetReferenceArgument(Scripting::GetArrayElementRef(bones, i))));
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetBones(list);
}

MonoObject* SkinnedMeshRenderer_get_rootBone(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    return renderer ? Scripting::ScriptingWrapperFor(renderer->GetRootBone().Resolve()) : nullptr;
}

void SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* root)
{
    // The argument is resolved as a Transform first, so an object that gives none is stored as ID
    // 0. Renderer_set_lightProbeAnchor, by contrast, passes the reference's ID on unresolved.
    Transform* transform = Scripting::GetObjectArgument<Transform>(root);
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetRootBone(PPtr<Transform>(transform ? transform->GetInstanceID() : 0));
}

int SkinnedMeshRenderer_get_quality(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    return renderer ? renderer->GetQuality() : 0;
}

void SkinnedMeshRenderer_set_quality(MonoObject* self, int quality)
{
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetQuality(quality);
}

MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    return renderer ? Scripting::ScriptingWrapperFor(renderer->GetMesh()) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // An argument that gives no Mesh is not an error here: the null goes on to SetMesh.
    Mesh* value = Scripting::GetObjectArgument<Mesh>(mesh);
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetMesh(value);
}

bool SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    return renderer && renderer->GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, bool update)
{
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetUpdateWhenOffscreen(update);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        *value = renderer->GetLocalBounds();
}

void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetLocalBounds(*value);
}

void SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    // The target mesh is looked up as a receiver and not as an argument, so a missing one raises
    // NullReferenceException, whereas SkinnedMeshRenderer_set_sharedMesh lets it through. It comes
    // first, so it is also the one reported when both are missing.
    Mesh* target = GetReceiver<Mesh>(mesh);
    if (!target)
        return;
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->BakeMesh(*target);
}

float SkinnedMeshRenderer_GetBlendShapeWeight(MonoObject* self, int index)
{
    SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self);
    return renderer ? renderer->GetBlendShapeWeight(index) : 0.0f;
}

void SkinnedMeshRenderer_SetBlendShapeWeight(MonoObject* self, int index, float weight)
{
    if (SkinnedMeshRenderer* renderer = GetReceiver<SkinnedMeshRenderer>(self))
        renderer->SetBlendShapeWeight(index, weight);
}

// ---- MaterialPropertyBlock -----------------------------------------------------------

using PropertyBlockReceiver = MaterialPropertyBlock;

// Gives the wrapper its native block, which the calls below read back from the wrapper's pointer.
// The wrapper must not hold a block yet, because the old pointer is overwritten without being
// freed. MaterialPropertyBlock_DestroyBlock is the matching release.
void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    Scripting::SetWrapperPointer(self, new MaterialPropertyBlock(kMemDynamicArray));
}

// The block is the wrapper's alone (renderers and queued draws take copies),
// so its one reference goes with the wrapper.
void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    if (MaterialPropertyBlock* block = RenderBindings::GetPropertyBlock(self))
    {
        // The pointer is cleared before the delete, so the wrapper never holds the address of a
        // freed block and a later call finds null instead.
        Scripting::SetWrapperPointer(self, nullptr);
        delete block;
    }
}

void MaterialPropertyBlock_AddFloat(MonoObject* self, int nameID, float value)
{
    // The script's integer is wrapped as a ShaderPropertyName as it stands; turning a property's
    // text into that number is not done here.
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->AddFloat(ShaderPropertyName(nameID), value);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int nameID, const Vector4f* value)
{
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->AddVector(ShaderPropertyName(nameID), *value);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int nameID, const ColorRGBA* value)
{
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->AddColor(ShaderPropertyName(nameID), *value);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int nameID, const Matrix4x4f* value)
{
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->AddMatrix(ShaderPropertyName(nameID), *value);
}

void MaterialPropertyBlock_AddTexture(MonoObject* self, int nameID, MonoObject* value)
{
    // The texture is resolved before the block. An invalid texture therefore only logs an error
    // and returns, even if the block has been disposed, and nothing is added.
    Texture* texture = static_cast<Texture*>(GetTextureFromInstanceID(Scripting::GetReferenceArgument(value)));
    if (!texture)
    {
        ErrorString("Invalid argument for AddTexture()");
        return;
    }
    // The block receives the texture's ID and dimension, not the object.
    // MaterialPropertyBlock_GetTexture has to search for the texture by that ID to give it back.
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->AddTexture(ShaderPropertyName(nameID), texture->GetTextureID(), texture->GetDimension());
}

float MaterialPropertyBlock_GetFloat(MonoObject* self, int nameID)
{
    // Set before the lookup because the block writes its answer through a reference. If nothing is
    // written, as when the block is missing, the script gets this 0.
    float value = 0.0f;
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->GetFloat(ShaderPropertyName(nameID), value);
    return value;
}

Vector4f MaterialPropertyBlock_GetVector(MonoObject* self, int nameID)
{
    Vector4f value(0, 0, 0, 0);
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->GetVector(ShaderPropertyName(nameID), value);
    return value;
}

Matrix4x4f MaterialPropertyBlock_GetMatrix(MonoObject* self, int nameID)
{
    // The starting value is the identity and not a zero matrix, so a call that finds no block
    // still returns a transform that changes nothing.
    Matrix4x4f value = Matrix4x4f::identity;
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->GetMatrix(ShaderPropertyName(nameID), value);
    return value;
}

MonoObject* MaterialPropertyBlock_GetTexture(MonoObject* self, int nameID)
{
    auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self);
    if (!block)
        return nullptr;
    // An ID of 0 stands for no texture and skips the search. Any other ID is turned back into the
    // Texture object, and that object's wrapper is returned.
    const TextureID id = block->GetTexture(ShaderPropertyName(nameID));
    return Scripting::ScriptingWrapperFor(id.m_ID ? Texture::FindTextureByID(id) : nullptr);
}

void MaterialPropertyBlock_Clear(MonoObject* self)
{
    // Empties the block but leaves it allocated and attached to its wrapper, so a script can fill
    // it again without a new MaterialPropertyBlock_InitBlock.
    if (auto* block = Scripting::GetPointerReceiver<PropertyBlockReceiver>(self))
        block->Clear();
}
} // namespace KavioEngineGraphicsBindings
