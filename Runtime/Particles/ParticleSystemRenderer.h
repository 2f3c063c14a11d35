#pragma once

// ParticleSystemRenderer (class 199, a Renderer of type 8): draws the
// particles of the ParticleSystem on its game object together with those
// of every particle system below it that has no renderer of its own. It
// holds the drawing settings, takes its bounds from the system at the end
// of each update, tells the system when it becomes visible or invisible
// (culling), and on each draw turns the particles into quads or mesh
// copies (ParticleSystemGeometry.h).
//
// Stored after the Renderer fields: "m_RenderMode", "m_MaxParticleSize",
// "m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale",
// "m_SortingFudge", "m_NormalDirection", "m_SortMode", "m_Mesh", "m_Mesh1",
// "m_Mesh2", "m_Mesh3".
//
// Main thread only; drawing first waits for the particle jobs, because
// sorting moves the system's particles.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"

class Camera;
class ParticleSystem;
class ParticleSystemParticles;
struct BatchInstance;

enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

class ParticleSystemRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::ParticleSystemRenderer;
    static const char* GetClassStringStatic() { return "ParticleSystemRenderer"; }
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    static constexpr int kMeshSlots = 4;

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~ParticleSystemRenderer() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    // m_MaxParticleSize at least 0, m_NormalDirection into [0, 1].
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // Leaves the update list without a ParticleSystem; else its bounds
    // changed. Then the scene registration.
    void UpdateRenderer() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // BaseRenderer.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void SendBecameVisible() override;
    void SendBecameInvisible() override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // Groups consecutive renderers while their particles together are at
    // most 5333 and draws each group into one buffer; a renderer of more,
    // or one drawing meshes, draws alone.
    static void RenderMultiple(const BatchInstance* items, size_t count, const VertexChannelBindings& channels);

    // The box in the renderer's local frame; puts the renderer on the
    // update list.
    void SetBounds(const AABB& bounds);
    const AABB& GetLocalAABB() const { return m_LocalBounds; }
    // The local box turned by the transform's rotation and moved by its
    // position (no scale).
    AABB GetWorldAABB() const;

    // Caches the meshes of the four slots: one sub-mesh each, as a triangle
    // list; anything else leaves the slot empty.
    void UpdateCachedMesh();
    // A deleted mesh leaves every slot that holds it.
    void OnMeshDeleted(int meshInstanceID);

    // Particles of the system and its renderer-less descendants.
    static int CountParticles(ParticleSystem& system);
    // Their bounds in the root renderer's local frame; false without any.
    static void ComputeBounds(ParticleSystem& system, MinMaxBounds& bounds);

    // Sorts by the mode (1 farthest first along M's view axis, 2 oldest
    // last, 3 newest last), moving whole particles and, when given, their
    // colours, sizes and frames.
    static void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int sortMode,
                              PackedColorRGBA* colors, float* sizes, float* frames);

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float direction) { m_NormalDirection = direction; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    PPtr<Mesh> GetMeshPPtr(int slot) const { return m_Mesh[slot]; }
    void SetMeshPPtr(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }
    Mesh* GetCachedMesh(int slot) const { return m_CachedMesh[slot]; }

private:
    struct DrawTarget;
    // Draws (or, with a batch buffer, writes) n particles of the system.
    void RenderSystem(ParticleSystem& system, Camera& camera, const VertexChannelBindings& channels,
                      ParticleQuadVertex* batchOut, int n);
    void DrawMeshes(const ParticleSystemParticles& ps, const PackedColorRGBA* colors, const float* sizes,
                    const Matrix4x4f& drawMatrix, const VertexChannelBindings& channels);
    static void RenderBatch(const BatchInstance* items, size_t count, int particles,
                            const VertexChannelBindings& channels);
    void ForgetMesh(int slot);

    int m_RenderMode = 0;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int m_SortMode = 0;
    PPtr<Mesh> m_Mesh[kMeshSlots];

    AABB m_LocalBounds;
    Mesh* m_CachedMesh[kMeshSlots] = {nullptr, nullptr, nullptr, nullptr};
    dynamic_array<uint16_t> m_CachedIndices[kMeshSlots];
    MeshObjectUser m_MeshUsers[kMeshSlots];
};

// Hands class 199 to the class table, with its batch draw and the link the
// particle systems reach their renderer through.
void RegisterParticleSystemRendererClass();
