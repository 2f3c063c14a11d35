#pragma once

// Cloth (class 183, abstract, base Behaviour): what the two cloth
// components share. The simulation parameters, the turning of a Mesh into
// the kit's cloth mesh (identical positions welded into one simulation
// vertex, cooked), the buffers the kit writes after each step (vertices,
// normals, 16-bit triangles, the parents of torn vertices) and the render
// buffers derived from them where the mesh's seams split its vertices, the
// per-step acceleration, and pausing: the kit cloth is simulated only while
// no reason to pause it (disabled, suspended by an unseen renderer) holds.
//
// InteractiveCloth (class 160): a free cloth in the main scene, built from
// a mesh placed by the transform and simulated in world space, colliding
// with colliders, attached to them, tearable and inflatable.
//
// Main thread only, but for a skinned cloth's buffers, which its scene's
// worker writes during the cloth step.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

class Mesh;
class Collider;

namespace PhysicsKit
{
class Cloth;
class ClothMesh;
class Scene;
struct ClothDesc;
} // namespace PhysicsKit

// The kit's cloth flags the components use.
enum ClothKitFlag : uint32_t
{
    kClothFlagPressure = 0x1,
    kClothFlagStatic = 0x2,
    kClothFlagDisableCollision = 0x4,
    kClothFlagSelfCollision = 0x8,
    kClothFlagGravity = 0x20,
    kClothFlagBending = 0x40,
    kClothFlagDamping = 0x100,
    kClothFlagCollisionTwoWay = 0x200,
    kClothFlagTearable = 0x1000
};

class Cloth : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Cloth;
    static const char* GetClassStringStatic() { return "Cloth"; }
    static const char* GetTypeString() { return "Cloth"; }

    Cloth(MemoryLabel label, ObjectCreationMode creationMode);
    ~Cloth() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(DeactivateMode deactivateMode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    virtual void ProcessSimulationResults();
    virtual void Pause();
    virtual void Resume();
    virtual void Create() = 0;
    virtual void Release();

    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetSelfCollision(bool value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    // The cloth renderer's reason to pause (true while it is unseen).
    void SetSuspended(bool suspended);

    PhysicsKit::Cloth* GetKitCloth() const { return m_KitCloth; }
    int GetPauseCount() const { return m_PauseCount; }
    bool IsPausedByEngine() const { return m_PausedByEngine; }

    // Buffers the renderers read (the render arrays when split, else the
    // simulation arrays).
    const dynamic_array<Vector3f>& GetSimulationVertices() const { return m_SimulationVertices; }
    const dynamic_array<Vector3f>& GetSimulationNormals() const { return m_SimulationNormals; }
    const dynamic_array<uint16_t>& GetSimulationIndices() const { return m_SimulationIndices; }
    const dynamic_array<Vector3f>& GetVertices() const { return *m_VertexSelector; }
    const dynamic_array<Vector3f>& GetNormals() const { return *m_NormalSelector; }
    const dynamic_array<uint16_t>& GetIndices() const { return *m_IndexSelector; }
    const dynamic_array<uint16_t>& GetRemap() const { return m_Remap; }
    const dynamic_array<uint16_t>& GetParentIndices() const { return m_ParentIndices; }
    dynamic_array<Vector4f>& GetTangents() { return m_Tangents; }
    dynamic_array<Vector2f>& GetUV() { return m_UV; }
    dynamic_array<Vector2f>& GetUV2() { return m_UV2; }
    dynamic_array<ColorRGBA32>& GetColors() { return m_Colors; }
    int GetProcessedVertexCount() const { return m_ProcessedVertexCount; }
    int GetKitVertexCount() const { return int(m_KitVertexCount); }
    void ConsumeKitData() { m_KitVertexCount = 0; }
    int GetRenderVertexCount() const { return m_RenderVertexCount; }
    int GetProcessedIndexCount() const { return m_ProcessedIndexCount; }
    int GetRenderIndexCount() const { return m_RenderIndexCount; }
    bool IsRenderDataSplit() const { return m_VertexSelector == &m_RenderVertices; }

    // The class generator, reseeded with 1 by every single-mode scene load.
    static void SeedRandom();
    static XorshiftRandom& GetRandom();

protected:
    bool SetupMeshData(bool transformToWorld, bool keepRenderAttributes, int tearReserve);
    PhysicsKit::ClothMesh* CookClothMesh(bool tearable);
    void SetupClothDescription(PhysicsKit::ClothDesc& desc, bool tearable);
    void SetKitFlag(uint32_t flag, bool on);
    void ApplyAcceleration();

    PPtr<Mesh> m_Mesh;
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    float m_Damping = 0.0f;
    float m_Thickness = 0.2f;
    bool m_UseGravity = true;
    bool m_SelfCollision = false;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    PhysicsKit::Cloth* m_KitCloth = nullptr;
    PhysicsKit::Scene* m_KitScene = nullptr;
    int m_PauseCount = 0;
    bool m_PausedByEngine = false;
    bool m_ParametersChanged = false;
    // Whether the disabled state has been counted as a reason to pause.
    bool m_DisabledCounted = false;
    int m_ProcessedVertexCount = 0;
    uint32_t m_KitVertexCount = 0;
    int m_RenderVertexCount = 0;
    int m_ProcessedIndexCount = 0;
    uint32_t m_KitIndexCount = 0;
    int m_RenderIndexCount = 0;
    dynamic_array<Vector3f> m_SimulationVertices, m_RenderVertices;
    dynamic_array<Vector3f> m_SimulationNormals, m_RenderNormals;
    dynamic_array<uint16_t> m_SimulationIndices, m_RenderIndices;
    dynamic_array<Vector4f> m_Tangents;
    dynamic_array<Vector2f> m_UV, m_UV2;
    dynamic_array<ColorRGBA32> m_Colors;
    uint32_t m_KitParentIndexCount = 0;
    dynamic_array<uint16_t> m_ParentIndices;
    dynamic_array<uint16_t> m_Remap;
    // Render indices already translated from the simulation's (split data).
    dynamic_array<uint16_t> m_RenderOfSimulation;
    dynamic_array<Vector3f>* m_VertexSelector = &m_SimulationVertices;
    dynamic_array<Vector3f>* m_NormalSelector = &m_SimulationNormals;
    dynamic_array<uint16_t>* m_IndexSelector = &m_SimulationIndices;
};

struct ClothAttachment
{
    PPtr<Collider> m_Collider;
    bool m_TwoWayInteraction = false;
    bool m_Tearable = false;

    static const char* GetTypeString() { return "ClothAttachment"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class InteractiveCloth : public Cloth
{
public:
    static constexpr ClassID kClassID = ClassID::InteractiveCloth;
    static const char* GetClassStringStatic() { return "InteractiveCloth"; }
    static const char* GetTypeString() { return "InteractiveCloth"; }

    InteractiveCloth(MemoryLabel label, ObjectCreationMode creationMode);
    ~InteractiveCloth() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ProcessSimulationResults() override;
    void Pause() override;
    void Resume() override;
    void Create() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetDensity() const { return m_Density; }
    void SetDensity(float value);
    float GetPressure() const { return m_Pressure; }
    void SetPressure(float value);
    float GetCollisionResponse() const { return m_CollisionResponse; }
    void SetCollisionResponse(float value);
    float GetTearFactor() const { return m_TearFactor; }
    void SetTearFactor(float value);
    float GetAttachmentTearFactor() const { return m_AttachmentTearFactor; }
    void SetAttachmentTearFactor(float value);
    float GetAttachmentResponse() const { return m_AttachmentResponse; }
    void SetAttachmentResponse(float value);
    bool IsTorn() const { return m_IsTorn; }
    std::vector<ClothAttachment>& GetAttachedColliders() { return m_AttachedColliders; }

    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode);
    void AttachToCollider(Collider* collider, bool tearable, bool twoWay);
    void DetachFromCollider(Collider* collider);

private:
    void CheckTear();

    float m_Friction = 0.5f;
    float m_Density = 1.0f;
    float m_Pressure = 0.0f;
    float m_CollisionResponse = 0.0f;
    float m_TearFactor = 0.0f;
    float m_AttachmentTearFactor = 0.5f;
    float m_AttachmentResponse = 0.2f;
    std::vector<ClothAttachment> m_AttachedColliders;
    bool m_IsTorn = false;
    int m_MeshInUse = 0;
    BehaviourUpdateNode m_FixedUpdateNode;
};

void RegisterClothClasses();
