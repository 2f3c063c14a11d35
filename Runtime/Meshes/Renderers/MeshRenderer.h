#pragma once

// MeshRenderer (class 23, a Renderer of type 1): draws the mesh its game
// object's MeshFilter names with the renderer's materials. It keeps the
// resolved mesh and its place in the mesh's user list (so that mesh edits
// arrive as messages), takes its local bounds from the mesh (or from the
// sub-meshes it draws inside a static-batch mesh), bakes non-uniform scale
// into a hidden mesh copy, and draws one sub-mesh at a time or, through
// RenderMultiple, runs of renderers as static index batches and dynamic
// vertex batches. It adds nothing to the Renderer's stored form.
//
// Main thread only.

#include <memory>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class VBO;
class VertexChannelBindings;

// One record of the batch renderer's run.
struct BatchInstance
{
    Matrix4x4f xform;
    Renderer* renderer = nullptr;
    int subsetIndex = 0;
    int xformType = 0;
};

// The most vertices and vertex components (vertices x channels read) a
// sub-mesh may have to join a dynamic batch, and the batch's vertex limit.
constexpr int kDynamicBatchingMaxVertices = 300;
constexpr int kDynamicBatchingMaxComponents = 900;
constexpr int kDynamicBatchingMaxBatchVertices = 65535;

class MeshRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::MeshRenderer;
    static const char* GetClassStringStatic() { return "MeshRenderer"; }
    static const char* GetTypeString() { return "MeshRenderer"; }

    MeshRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~MeshRenderer() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void UpdateLocalAABB() override;
    void SetSubsetIndex(int materialIndex, int subMeshIndex) override;

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    int GetStaticBatchIndex() const override;
    int GetMeshID() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMeshPPtr() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    // The cached mesh, or the hidden copy with the non-uniform scale baked in.
    Mesh* GetMeshUsedForRendering();
    Mesh* GetScaledMeshForTests() const { return GetScaledCopy(); }
    void DeleteScaledMesh();

    // The mesh messages and "OnTransformChanged".
    void OnTransformChanged(int changeMask);
    void OnDidModifyMeshBounds();
    void OnDidModifyMeshDelete() { m_CachedMesh = nullptr; }
    void OnDidModifyMesh();

    // The batch renderer's flush for runs of two or more mesh renderers.
    static void RenderMultiple(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels);
    static bool CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, int vertexCount);

private:
    // The hidden copy is held by instance id: it is an object of its own,
    // which an unload or a teardown may destroy before the renderer.
    struct ScaledMesh
    {
        Matrix4x4f scale;
        int meshID = 0;
    };
    // The copy while it lives, else null.
    Mesh* GetScaledCopy() const;

    MeshObjectUser m_MeshNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<ScaledMesh> m_ScaledMesh;
    bool m_ScaledMeshDirty = true;
    bool m_MeshWasModified = false;
};

// Draws one sub-mesh of the mesh with the bindings (nothing without a device
// buffer). The sub-mesh index is clamped to the mesh's sub-meshes: an index
// read from stored data as unsigned and above 2^31 turns negative here and
// must not reach the buffer's draw.
void DrawMeshSubMesh(const VertexChannelBindings& channels, Mesh& mesh, int subsetIndex);
void DrawMeshRaw(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& channels, int subsetIndex);
// The sub-mesh a subset index draws: clamped to 0 .. count - 1.
int ClampSubMeshIndex(const Mesh& mesh, int subsetIndex);

// The local bounds of a game object: its active, renderable renderer's
// (relative to the game object's own transform), else its mesh filter's mesh
// bounds; false with a zero box when neither exists.
bool GetGameObjectLocalAABB(const Kavio::GameObject& gameObject, AABB& out);

void RegisterMeshRendererClass();
