#pragma once

// One-frame renderers: a sub-mesh of a mesh drawn with one material at a
// matrix, culled, lit and shadowed like a scene renderer, for one frame
// (the scripting API's mesh draws). Each is queued on one camera (drawn by
// that camera only, deleted at the end of its render) or on the scene
// (drawn by every camera, deleted at the end of the frame); the queue owns
// it.
//
// Renderers come from a process-wide block pool ("MeshIntermediateRenderer",
// 65536-byte bubbles) that a start-up callback makes and its clean-up
// frees. While drawing a mesh the renderer is linked into the mesh's
// intermediate users: a destroyed mesh leaves it drawing nothing. Out-of-
// range values are mended: a sub-mesh index outside the mesh draws sub-mesh
// 0, a layer outside 0..31 is layer 0. Main thread only.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"

class Camera;
class Material;
class MaterialPropertyBlock;

// The renderer kind culling sees (type 9): what the intermediate renderers
// add to the base.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    virtual uint32_t GetLayerMask() const = 0;
};

class MeshIntermediateRenderer final : public IntermediateRenderer, public MeshIntermediateUser
{
public:
    MeshIntermediateRenderer();
    ~MeshIntermediateRenderer() override;

    // From the pool; null when it is not made (outside the start-up
    // callbacks) or exhausted.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, Material* material, int layer,
                    bool castShadows, bool receiveShadows, int subMeshIndex);

    // BaseRenderer
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int index) const override;

    // IntermediateRenderer
    uint32_t GetLayerMask() const override { return 1u << m_Layer; }

    // MeshIntermediateUser
    void OnMeshDeleted(Mesh& mesh) override;
    void OnMeshBoundsChanged(Mesh& /*mesh*/) override {}

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // A copy of the block, applied before each draw; null drops the copy.
    void SetPropertyBlock(const MaterialPropertyBlock* block);
    // The layering key the transparent sort reads (sorting order in the
    // upper 16 bits, sorting-layer value in the lower).
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }

private:
    PPtr<Material> m_Material;
    int m_Layer = 0;
    Mesh* m_Mesh = nullptr;
    int m_SubMeshIndex = 0;
    MaterialPropertyBlock* m_OwnedProperties = nullptr;
};

// Queues a mesh for this frame on the camera (null: the scene); the local
// bounds are the mesh's, empty without a mesh. Null when the pool gave no
// block.
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, Material* material,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRendererWithBounds(const Matrix4x4f& matrix, Mesh* mesh,
                                                                const AABB& localBounds, Material* material,
                                                                int layer, bool castShadows, bool receiveShadows,
                                                                int subMeshIndex, Camera* camera);

// The pools' start-up pair (registered by the scene effects' class set-up;
// callable directly by tools and tests).
void CreateIntermediateRendererPools();
void DestroyIntermediateRendererPools();
