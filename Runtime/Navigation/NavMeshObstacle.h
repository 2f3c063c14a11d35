#pragma once

// NavMeshObstacle (class 208, base Behaviour): a moving object agents must
// avoid. Without carving it is a crowd obstacle, a vertical cylinder the
// local avoidance steers around; with carving its box is cut out of the
// tiles it overlaps (NavMeshCarving) once it has moved, turned or scaled
// beyond m_MoveThreshold. It follows its rigid body's velocity through
// "OnDidVelocityChange". Main thread only.

#include <cstdint>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// The box a carving obstacle cuts: its transform's local-to-world matrix
// (column-major: x axis, y axis, z axis, translation) and half extents.
struct CarveShape
{
    float matrix[16];
    Vector3f extents;
};

class NavMeshObstacle : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::NavMeshObstacle;
    static const char* GetClassStringStatic() { return "NavMeshObstacle"; }
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    enum ChangeFlags : int32_t { kChangedPosition = 1, kChangedRotation = 2, kChangedScale = 4, kForceRecarve = 8 };
    // The game-object message-mask bit of "OnDidVelocityChange".
    enum : uint32_t { kVelocityMessageMask = 32 };

    NavMeshObstacle(MemoryLabel label, ObjectCreationMode creationMode);
    ~NavMeshObstacle() override;
    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetWithContext() override;
    uint32_t GetMessageMask() override { return kVelocityMessageMask; }
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void OnTransformChanged(int changeMask);
    void OnDidVelocityChange(const Vector3f& velocity) { SetVelocity(velocity); }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    float GetCarvingMoveThreshold() const { return m_MoveThreshold; }
    void SetCarvingMoveThreshold(float threshold) { m_MoveThreshold = threshold; }

    // (r, h, r) from the radius, height and lossy world scale.
    Vector3f GetScaledExtents() const;
    bool NeedsCarveUpdate() const;
    void CaptureCarveShape(CarveShape& shape);

    // For the navigation manager and the carving.
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    int GetCarvingIndex() const { return m_CarvingIndex; }
    void SetCarvingIndex(int index) { m_CarvingIndex = index; }
    bool IsInCrowd() const { return m_CrowdHandle != -1; }
    int GetCrowdHandle() const { return m_CrowdHandle; }
    void AddToCrowd();
    void LeaveCrowd();
    void ForceRecarve() { m_ChangeFlags |= kForceRecarve; }
    int GetChangeFlags() const { return m_ChangeFlags; }
    void UpdateCarvingRegistration();

private:
    void SendStateToCrowd();

    float m_Radius;
    float m_Height;
    float m_MoveThreshold;
    bool m_Carve;

    int32_t m_ManagerIndex = -1;
    int32_t m_CrowdHandle = -1;
    Vector3f m_Velocity;
    Vector3f m_LastCarvedPosition;
    Quaternionf m_LastCarvedRotation;
    Vector3f m_LastCarvedScale;
    float m_ExtentsSquared = 0.0f;
    int32_t m_ChangeFlags = kForceRecarve;
    int32_t m_CarvingIndex = -1;
};

void RegisterClass_NavMeshObstacle();
void InitializeClass_NavMeshObstacle();
