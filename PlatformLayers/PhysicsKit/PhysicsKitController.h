#pragma once

// The kit's character controllers: a capsule on a kinematic actor of its own
// that callers move by explicit displacements. A move is carried out by
// sweeps: a lift by the step offset, the sideways motion sliding along what
// it meets, then the way down again plus any downward motion. Surfaces
// steeper than the slope limit act as walls; a step that lands on one is
// taken back. Shapes within the skin width count as touched. Bullet has no
// such controller; this one is the kit's own over Scene::LinearCapsuleSweep.
// Main thread of the scene only. Nothing here includes an engine header.

#include <cstdint>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// Collision flags of a move.
enum ControllerFlag : uint32_t
{
    kControllerCollisionSides = 1,
    kControllerCollisionUp = 2,
    kControllerCollisionDown = 4
};

class Controller;

// One shape the capsule touched during a move.
struct ControllerShapeHit
{
    Controller* controller = nullptr;
    Shape* shape = nullptr;
    ExtendedVec3 worldPos;
    Vec3 worldNormal;
    uint32_t id = 0; // the triangle of a mesh shape
    Vec3 dir;        // direction of the motion that met the shape
    float length = 0.0f;
};

struct ControllersHit
{
    Controller* controller = nullptr;
    Controller* other = nullptr;
};

// Called synchronously inside Controller::Move; the answer is kept for the
// kit's own use (0: no action).
class UserControllerHitReport
{
public:
    virtual ~UserControllerHitReport() = default;
    virtual int OnShapeHit(const ControllerShapeHit& hit) = 0;
    virtual int OnControllerHit(const ControllersHit& hit) = 0;
};

struct CapsuleControllerDesc
{
    ExtendedVec3 position;  // centre of the capsule
    int upDirection = 1;    // Y
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope (0: every slope)
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    UserControllerHitReport* callback = nullptr;
    int interactionFlag = 2;
    void* userData = nullptr;
    float radius = 0.0f;
    float height = 0.0f; // the cylinder part, caps excluded
    int climbingMode = 1;
    // Non-negative slope limit, skin width and step offset; positive finite
    // radius and height; up axis Y.
    bool IsValid() const;
};

class Controller
{
public:
    // Moves by `displacement`; shapes are met when the bit of their group is
    // set in `activeGroups`. A move shorter than `minDist` is not made. The
    // collision flags of the move into `collisionFlags`.
    void Move(const Vec3& displacement, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
              float sharpness = 1.0f, const void* groupsMask = nullptr);
    // Places the capsule's centre (no sweep).
    bool SetPosition(const ExtendedVec3& position);
    const ExtendedVec3& GetPosition() const;
    // The same; the kit keeps no smoothed position.
    const ExtendedVec3& GetFilteredPosition() const;
    Actor* GetActor() const;
    void SetStepOffset(float offset);
    float GetStepOffset() const;
    // Whether other actors collide with the capsule.
    void SetCollision(bool enabled);
    bool GetCollision() const;
    // Forgets what the last move cached; the kit caches nothing.
    void ReportSceneChanged();
    void* GetUserData() const;
    bool SetRadius(float radius);
    float GetRadius() const;
    bool SetHeight(float height);
    float GetHeight() const;
    float GetSlopeLimit() const;
    float GetSkinWidth() const;

    struct Impl;
    Impl* m_Impl = nullptr;
    Controller() = default;
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
};

class ControllerManager
{
public:
    // Null for an invalid descriptor.
    Controller* CreateController(Scene* scene, const CapsuleControllerDesc& desc);
    void ReleaseController(Controller& controller);
    int GetNbControllers() const;
    Controller* GetController(int index) const;
    void PurgeControllers();
    // Releases every controller and the manager.
    void Release();

    struct Impl;
    Impl* m_Impl = nullptr;
};

// The allocator serves the manager's own blocks; it outlives the manager.
ControllerManager* NxCreateControllerManager(Allocator* allocator);
void NxReleaseControllerManager(ControllerManager* manager);
} // namespace PhysicsKit
