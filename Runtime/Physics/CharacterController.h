#pragma once

// CharacterController (class 143, base Collider): the collider of a walking
// character. A capsule scripts move by explicit displacements, outside the
// rigid-body solver: the kit's controller (one per component, on a
// kinematic actor of its own in the main scene) sweeps, slides, climbs
// steps and refuses steep slopes; the component keeps it in step with the
// transform and its settings, tells the game object what the capsule
// touched ("OnControllerColliderHit"), keeps the collision flags and the
// velocity of the last move and puts the transform where the kit left the
// capsule. It pushes nothing. An Animator's root motion on the same game
// object moves it too. Main thread only.

#include <vector>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace PhysicsKit
{
class Controller;
class ControllerManager;
} // namespace PhysicsKit

struct RootMotionData;

// One shape touched during a move.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength = 0.0f;
};

class CharacterController : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::CharacterController;
    static const char* GetClassStringStatic() { return "CharacterController"; }
    static const char* GetTypeString() { return "CharacterController"; }
    CharacterController(MemoryLabel label, ObjectCreationMode creationMode);
    ~CharacterController() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void ResetWithContext() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    KAVIO_COLLIDER_OBJECT_SLOTS()

    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override { UpdateKitSize(); }
    void Cleanup() override;
    void TransformChanged(int changeMask) override;

    // Displacement in world units; the collision flags (1 sides, 2 above,
    // 4 below).
    uint32_t Move(const Vector3f& displacement);
    // Speed in units per second with gravity added; whether it ends grounded.
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & 4u) != 0; }
    Vector3f GetVelocity() const { return m_Velocity; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    void ApplyRootMotion(RootMotionData& motion);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);

    // The kit's radius and cylinder height (caps excluded) from the lossy
    // world scale, never below 0.00001.
    void ComputeKitRadiusAndHeight(float& radius, float& height) const;
    void UpdateKitSize();
    void FitToBounds();
    PhysicsKit::Controller* GetKitController() const { return m_Controller; }

private:
    PhysicsKit::Controller* m_Controller = nullptr;
    float m_MinMoveDistance = 0.0f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_LastGroundedSpeed;
    uint32_t m_CollisionFlags = 0;
};

// The process's controller manager: made at the physics start-up, released
// at its shutdown (nothing without one).
void CreateCharacterControllerManager();
void ReleaseCharacterControllerManager();
PhysicsKit::ControllerManager* GetCharacterControllerManager();

void RegisterCharacterControllerClass();
