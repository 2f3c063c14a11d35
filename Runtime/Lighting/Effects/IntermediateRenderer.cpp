/*
 * Creates mesh renderers in pooled memory and queues them on one camera's list or, without a
 * camera, on the scene registry's list. The Add functions allocate, initialise and then queue a
 * renderer, which later draws one submesh with one material. A renderer with a mesh is also linked
 * to that mesh, so that deleting the mesh turns it into one that draws nothing. A count of live
 * blocks decides when the pools may really be freed.
 */
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
constexpr int kPoolBubbleSize = 65536;
// The sprite variant's block: the mesh renderer's and its sprite
// reference. Nothing here takes from that pool.
constexpr int kSpriteRendererBlockSize = int(sizeof(MeshIntermediateRenderer) + sizeof(void*));

MemoryPool* s_MeshPool = nullptr;
MemoryPool* s_SpritePool = nullptr;
// Blocks taken and not yet given back: the pools' memory goes only when no
// renderer lives in it (a queue may outlive the clean-up at process end).
int s_LiveBlocks = 0;
// Set once destruction of the pools has been requested; the last operator delete then frees them.
bool s_PoolsReleased = false;

// Call only with no live blocks. The pointers are nulled so that the pools can be created again
// later.
void FreePools()
{
    KAVIO_DELETE(s_MeshPool, kMemPoolAlloc);
    s_MeshPool = nullptr;
    KAVIO_DELETE(s_SpritePool, kMemPoolAlloc);
    s_SpritePool = nullptr;
}
} // namespace

// May be called repeatedly, as existing pools are kept. Clearing the flag also cancels a release
// still waiting for live blocks.
void CreateIntermediateRendererPools()
{
    s_PoolsReleased = false;
    if (!s_MeshPool)
        s_MeshPool = KAVIO_NEW(MemoryPool, kMemPoolAlloc, true, "MeshIntermediateRenderer",
                               int(sizeof(MeshIntermediateRenderer)), kPoolBubbleSize, kMemPoolAlloc);
    if (!s_SpritePool)
        s_SpritePool = KAVIO_NEW(MemoryPool, kMemPoolAlloc, true, "SpriteIntermediateRenderer",
                                 kSpriteRendererBlockSize, kPoolBubbleSize, kMemPoolAlloc);
}

// With two renderers alive this only sets the flag: the first delete lowers the count to 1, and
// the second brings it to 0 and frees the pools.
void DestroyIntermediateRendererPools()
{
    s_PoolsReleased = true;
    if (s_LiveBlocks == 0)
        FreePools();
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, which is what lets the Add function test for failure. Pools are made on demand,
// even after an earlier destruction.
void* MeshIntermediateRenderer::operator new(size_t size) noexcept
{
    if (!s_MeshPool)
        CreateIntermediateRendererPools();
    void* block = s_MeshPool ? s_MeshPool->Allocate(size) : nullptr;
    if (block)
        ++s_LiveBlocks;
    return block;
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    if (!block || !s_MeshPool)
        return;
    // The block goes back before the count is tested, since FreePools may destroy the pool it
    // belongs to.
    s_MeshPool->Deallocate(block);
    if (--s_LiveBlocks == 0 && s_PoolsReleased)
        FreePools();
}

MeshIntermediateRenderer::MeshIntermediateRenderer()
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.invScale = 1.0f;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // Unlinks from the mesh's list of users, which would otherwise still refer to this block after
    // it is freed.
    RemoveFromList();
    SetPropertyBlock(nullptr);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          Material* material, int layer, bool castShadows, bool receiveShadows,
                                          int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh)
    {
        // Leaves any earlier mesh's list first, so that Initialize can be called again with
        // another mesh.
        RemoveFromList();
        mesh->AddIntermediateUser(*this);
        // An index outside the mesh becomes submesh 0. Without a mesh the index is stored
        // unchecked, and Render returns before using it.
        if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    m_Material = PPtr<Material>(material);
    // Layers run from 0 to 31; anything else, such as -1 or 32, becomes 0.
    m_Layer = layer < 0 || layer > 31 ? 0 : layer;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;

    float scale = 1.0f;
    m_TransformInfo.transformType = ClassifyMatrixScale(matrix, scale, 0.00001f);
    // The inverse is stored, so a scale of 2 gives 0.5.
    m_TransformInfo.invScale = 1.0f / scale;
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.worldAABB = TransformAABB(localBounds, matrix);
    // Matrix and bounds are final: GetWorldAABB answers them as they are.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void MeshIntermediateRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    // True for a renderer made without a mesh and for one whose mesh has since been deleted.
    if (!m_Mesh)
        return;
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubMesh(channels, *m_Mesh, m_SubMeshIndex);
}

PPtr<Material> MeshIntermediateRenderer::GetMaterial(int /*index*/) const { return m_Material; }

// The renderer itself survives and stays queued; only its link to the mesh is dropped.
void MeshIntermediateRenderer::OnMeshDeleted(Mesh& /*mesh*/)
{
    RemoveFromList();
    m_Mesh = nullptr;
}

// Keeps a private copy, so the caller's block may change or go away afterwards. Do not pass the
// renderer's own current block, which is deleted before the copy is made. Null removes the
// properties, and the hash is recomputed either way.
void MeshIntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock* block)
{
    if (m_OwnedProperties)
    {
        KAVIO_DELETE(m_OwnedProperties, kMemDynamicArray);
        m_OwnedProperties = nullptr;
    }
    if (block)
        m_OwnedProperties = KAVIO_NEW(MaterialPropertyBlock, kMemDynamicArray, *block);
    m_CustomProperties = m_OwnedProperties;
    ComputeCustomPropertiesHash();
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, Material* material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    // A null mesh is accepted and gets an empty box at the origin.
    const AABB bounds = mesh ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
    return AddMeshIntermediateRendererWithBounds(matrix, mesh, bounds, material, layer, castShadows, receiveShadows,
                                                 subMeshIndex, camera);
}

MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& matrix, Mesh* mesh,
                                                                const AABB& localBounds, Material* material,
                                                                int layer, bool castShadows, bool receiveShadows,
                                                                int subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    if (!renderer)
        return nullptr;
    // Has to come before queuing, so that the list receives a renderer with final bounds and
    // layer.
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    IntermediateRenderers& list =
        camera ? camera->GetIntermediateRenderers() : GetSceneNodeRegistry().GetIntermediateRenderers();
    // The layer is read back from the renderer because Initialize may have replaced the argument
    // with 0.
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}
