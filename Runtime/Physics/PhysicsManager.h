#pragma once

// PhysicsManager (class 55, manager slot 9): the global settings of 3D
// physics and the owner of the kit's world. It holds the stored settings
// (gravity, default material, thresholds, solver iterations, the 32 x 32
// layer collision matrix, whether raycasts hit triggers) and keeps the kit
// in step with them in both directions: a read stores the kit-held values
// into the kit, a write reads them back from it.
//
// The module start-up (the class's initialise callback) makes the kit and
// its scenes and fills the frame routine's physics hooks; the fixed step,
// the zero-time step, interpolation and the first-iteration restore run
// here (PhysicsStep.cpp), as does the fresh world after a scene unload.
// Without a kit (its creation failed: "Couldn't load physics") the manager
// only stores its fields and 3D physics stays off.
//
// Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/RaycastHit.h"

struct Ray;

class Rigidbody;
class SkinnedMeshRenderer;
class PhysicMaterial;
namespace PhysicsKit
{
struct SweepQueryHit;
class Scene;
}
class Collider;

// A rigid body's place in one of the manager's lists.
struct RigidbodyListNode : ListNode
{
    Rigidbody* body = nullptr;
};

// The pose an interpolated body had before the last fixed step.
struct RigidbodyInterpolationNode : ListNode
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Rigidbody* body = nullptr;
    // Set when made and when a script teleports the body: the transform keeps
    // that pose until the next fixed step clears it.
    int skip = 1;
};

class PhysicsManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::PhysicsManager;
    static const char* GetClassStringStatic() { return "PhysicsManager"; }
    static const char* GetTypeString() { return "PhysicsManager"; }
    enum
    {
        kLayerCount = 32,
        kDepthBuckets = 64
    };

    PhysicsManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~PhysicsManager() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Setting the stored value again changes nothing; another wakes every
    // body of the main scene.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);

    // Kept in the kit (nothing without one; the penalty getter answers 1).
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float penetration);

    // Clamped to 1..100; read by every body made afterwards.
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicMaterial> material);

    // Layers outside 0..31: "layer numbers must be between 0 and %d" with 31,
    // nothing changed (the getter answers false).
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // Row i bit j: layers i and j collide. Always 32 rows.
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    // The two colliders' shapes ignore each other (while both shapes live);
    // a collider without a shape: "Ignore collision failed. Both colliders
    // need to be activated when calling this IgnoreCollision".
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    void ApplyLayerCollisionMatrix();
    // The default material's values into the scene's material 0 (0.6 / 0.6 /
    // 0 without one).
    void ApplyDefaultMaterial();

    // Scene queries of the main scene (PhysicsQueries.cpp); ray and sweep
    // directions are unit vectors. A ray of infinite distance reaches the
    // largest float, a sweep of infinite distance 1e6 (its hit distances
    // are fractions of that). The All forms and OverlapSphere fill one
    // vector each, emptied at the start of each call: copy a result before
    // the next query of its kind. Nothing is found without a kit.
    bool Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask);
    bool RaycastTest(const Ray& ray, float distance, int layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float distance, int layerMask);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float distance, RaycastHit& hit, int layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                  const Vector3f& direction, float distance, int layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, int layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int layerMask);

    // The frame hooks' work (PhysicsStep.cpp).
    void FixedUpdate();
    void SkipFixedStep();
    void Interpolate();
    void ResetInterpolatedTransforms();
    // Once per rendered frame: the cloth scenes stepped on job workers and
    // awaited; where a new skinned cloth lives (ClothStep.cpp).
    void BeginClothStep();
    void EndClothStep();
    PhysicsKit::Scene* ChooseClothScene();
    float GetSmoothedClothFrameTime() const { return m_SmoothedClothFrameTime; }
    // The contact, trigger and joint-break dispatch after a step
    // (PhysicsReports.cpp).
    void ProcessReports();
    // The queues the report sinks fill and the dispatch empties. A contact
    // record is taken afresh for each pair (the records of earlier steps
    // keep their point lists' room).
    std::vector<TriggerPairRecord>& GetTriggerQueue() { return m_TriggerQueue; }
    ContactPairRecord& AppendContactRecord();
    size_t GetContactRecordCount() const { return m_ContactCount; }
    void QueueJointBreak(float impulse, int jointInstanceID) { m_JointBreakQueue.push_back({impulse, jointInstanceID}); }

    // Depths of 63 and more share the last bucket (reported above 62).
    void SetRigidbodyDepth(int depth, RigidbodyListNode& node);
    void AddInterpolationNode(RigidbodyInterpolationNode& node) { m_InterpolatedBodies.push_back(node); }
    // While off, the collider classes (and during interpolation Rigidbody)
    // get no "OnTransformChanged".
    void SetTransformMessagesEnabled(bool enabled);
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

    // After the previous scene's objects are gone: a new main scene when the
    // old one holds nothing, with every material and setting applied again.
    static void ResetIfSceneEmpty();

private:
    float m_SmoothedClothFrameTime = 0.0f;
    int m_ClothJobGroup = -1;
    dynamic_array<SkinnedMeshRenderer*> m_ClothSkinnedMeshes;

    void ApplyKitHeldSettings(float bounceThreshold, float sleepVelocity, float sleepAngularVelocity,
                              float maxAngularVelocity, float minPenetration, const bool present[5]);
    void ResizeLayerMatrix();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int m_SolverIterationCount;
    bool m_RaycastsHitTriggers;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    bool m_TransformMessagesEnabled;
    std::vector<int> m_ColliderClassIDs;
    List<RigidbodyInterpolationNode> m_InterpolatedBodies;
    List<RigidbodyListNode> m_DepthBuckets[kDepthBuckets];
    std::vector<TriggerPairRecord> m_TriggerQueue;
    std::vector<ContactPairRecord> m_ContactQueue;
    size_t m_ContactCount = 0;
    std::vector<JointBreakRecord> m_JointBreakQueue;
    std::vector<Collider*> m_OverlapColliders;
};

// A hit's texture coordinate: on a MeshCollider the uv of the triangle's
// vertices at the barycentric coordinates (channel 1 the second uv set when
// the mesh has one, else the first), on a TerrainCollider the hit's place
// over the terrain, (0, 0) otherwise and for a face the mesh lacks.
Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& uv, const Vector3f& point,
                                  uint32_t faceIndex, int channel);
// A kit sweep hit as a RaycastHit: distance = the fraction x the length.
RaycastHit RaycastHitFromSweep(const PhysicsKit::SweepQueryHit& hit, float length);

// The manager of slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();
// Hands the class to the class table (PhysicsModule.cpp calls it).
void RegisterPhysicsManagerClass();
