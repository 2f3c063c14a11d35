#pragma once

// SkinnedCloth (class 163, base Cloth): a skinned character mesh that
// behaves partly like cloth. Each vertex is a particle held within its
// coefficients' maximum distance of where the skinning put it; the kit
// cloth lives in one of the cloth scenes, stepped once per rendered frame
// on a worker (PhysicsManager::BeginClothStep). The renderer hands over
// the skinned vertices (relative to the root transform's position, in world
// orientation) before the step; after it the simulated vertices are written
// back into the renderer's skinned buffer, rotated into its frame. The
// character's own motion reaches the cloth as drag and inertia.
//
// SetUpSkinnedVertices, LateUpdate and the setters: main thread.
// WriteBackSimulation: the worker of the cloth's scene, while the main
// thread waits for the cloth jobs.

#include <vector>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Physics/Cloth.h"

class SkinnedMeshRenderer;
class Transform;

struct ClothConstrainCoefficients
{
    float maxDistance = 0.05f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.5f;
    float collisionSphereDistance = 0.0f;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(ClothConstrainCoefficients) == 16, "coefficients cross and are stored as four floats");

class SkinnedCloth : public Cloth
{
public:
    static constexpr ClassID kClassID = ClassID::SkinnedCloth;
    static const char* GetClassStringStatic() { return "SkinnedCloth"; }
    static const char* GetTypeString() { return "SkinnedCloth"; }

    SkinnedCloth(MemoryLabel label, ObjectCreationMode creationMode);
    ~SkinnedCloth() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void Create() override;
    void Release() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The renderer's freshly skinned vertices (normals and tangents may be
    // null), `stride` bytes apart.
    void SetUpSkinnedVertices(void* positions, void* normals, void* tangents, int stride);
    void WriteBackSimulation();
    void ApplyCoefficients();
    const std::vector<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
    void SetEnabledFading(bool enabled, float fadeTime);
    float GetFade() const { return m_Fade; }
    // The external acceleration of the last LateUpdate (scaled again by the
    // cloth step).
    const Vector3f& GetCurrentAcceleration() const { return m_CurrentAcceleration; }

private:
    SkinnedMeshRenderer* Renderer() const;
    Transform* RootTransform() const;

    float m_Fade = 0.0f;
    float m_FadeTarget = 1.0f;
    float m_FadeTime = 0.1f;
    bool m_Teleport = true;
    void* m_SkinnedPositions = nullptr;
    void* m_SkinnedNormals = nullptr;
    void* m_SkinnedTangents = nullptr;
    Matrix3x3f m_InverseRootRotation;
    int m_SkinnedStride = 0;
    Vector3f m_LastRootPosition;
    Vector3f m_LastRootVelocity;
    Vector3f m_CurrentAcceleration;
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1.0f;
    std::vector<ClothConstrainCoefficients> m_Coefficients;
    BehaviourUpdateNode m_LateUpdateNode;
};

void RegisterSkinnedClothClass();
