#pragma once

// The kit's own state behind its classes, the conversions to and from
// Bullet's types and the allocation helpers. Only the kit's sources include
// this.

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
// Allocation through the live SDK's allocator (malloc's aligned form
// without one). Blocks carry who made them, so a block made while an SDK
// lived is freed through the same allocator after it is gone.
void* KitAllocate(size_t size, size_t alignment = 16);
void KitFree(void* memory);

template <class T, class... Arguments>
T* KitNew(Arguments&&... arguments)
{
    void* memory = KitAllocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    return new (memory) T(std::forward<Arguments>(arguments)...);
}
template <class T>
void KitDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    KitFree(object);
}

template <class T>
struct KitStlAllocator
{
    typedef T value_type;
    KitStlAllocator() = default;
    template <class U>
    KitStlAllocator(const KitStlAllocator<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(KitAllocate(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T))); }
    void deallocate(T* p, size_t) { KitFree(p); }
    template <class U>
    bool operator==(const KitStlAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const KitStlAllocator<U>&) const
    {
        return false;
    }
};
template <class T>
using KitVector = std::vector<T, KitStlAllocator<T>>;

// Reports through the live SDK's output stream (dropped without one).
void ReportKitError(ErrorCode code, const char* message, const char* file, int line);
#define KIT_ERROR(code, message) ::PhysicsKit::ReportKitError((code), (message), __FILE__, __LINE__)

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
inline bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline bool IsFinite(const Pose& p)
{
    return IsFinite(p.position) && IsFinite(p.rotation);
}
inline bool NonNegative(float v)
{
    return std::isfinite(v) && v >= 0.0f;
}
inline bool Positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}
// A rotation the kit takes: finite and not of zero length (it is normalised).
inline bool IsUsableRotation(const Quat& q)
{
    return IsFinite(q) && q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f;
}

inline btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v)
{
    return Vec3 {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q)
{
    btQuaternion r(q.x, q.y, q.z, q.w);
    return r.normalize();
}
inline Quat FromBt(const btQuaternion& q)
{
    return Quat {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Pose& p)
{
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}
inline Pose FromBt(const btTransform& t)
{
    return Pose {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

struct SDK::Impl
{
    Allocator* allocator = nullptr;
    OutputStream* output = nullptr;
    float parameters[kParamCount] = {};
    KitVector<Scene*> scenes;
    KitVector<TriangleMesh*> triangleMeshes;
    KitVector<ConvexMesh*> convexMeshes;
    KitVector<HeightField*> heightFields;
    KitVector<CCDSkeleton*> skeletons;
};

// The SDK's shared geometry; `users` are the shapes made on it.
struct TriangleMesh::Impl
{
    KitVector<Vec3> vertices;
    KitVector<uint32_t> triangles;
    uint32_t flags = 0;
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* bvh = nullptr;
    KitVector<Shape*> users;
};

struct ConvexMesh::Impl
{
    KitVector<Vec3> vertices; // the hull
    // What Bullet gets: the hull moved inwards by its margin, which Bullet
    // adds back outside.
    KitVector<btVector3> bulletPoints;
    float margin = 0.0f;
    // Mass properties of the hull at unit density: volume, centre, and the
    // inertia about the centre per unit mass (in the mesh's axes).
    float volume = 0.0f;
    btVector3 centre {0, 0, 0};
    btMatrix3x3 unitInertia {0, 0, 0, 0, 0, 0, 0, 0, 0};
    KitVector<Shape*> users;
};

struct HeightField::Impl
{
    uint32_t rows = 0, columns = 0;
    KitVector<uint32_t> samples; // rows x columns, row by row
    float thickness = 0.0f;
    float convexEdgeThreshold = 4.0f;
    uint32_t flags = 0;
    KitVector<Shape*> users;
    uint32_t Sample(uint32_t row, uint32_t column) const { return samples[size_t(row) * columns + column]; }
};

struct CCDSkeleton::Impl
{
    KitVector<Vec3> points;
    KitVector<uint32_t> triangles;
    // The distance from the shape's origin to the nearest face plane: the
    // radius of the sphere the body's continuous collision sweeps.
    float radius = 0.0f;
    KitVector<Shape*> users;
};

// A height-field shape over the field's 4-byte samples as they are (their
// low 16 bits, signed, times the height scale); each cell's diagonal runs
// from (row, column) to (row + 1, column + 1), and hole triangles are left
// out of the collisions.
class KitHeightFieldShape : public btHeightfieldTerrainShape
{
public:
    KitHeightFieldShape(const HeightField::Impl& field, float heightScale, uint16_t highBits, uint16_t holeMaterial);
    btScalar getRawHeightFieldValue(int x, int y) const override;
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;
    // Bullet's triangle numbering: part 2 x row (+ 1 for the second
    // triangle of the cell), index the column.
    uint16_t TriangleMaterial(int part, int index) const;
    bool IsHole(int part, int index) const;
    // Where sample (0, 0) lies in the Bullet shape's frame, which Bullet
    // centres on its bounds.
    btVector3 SampleOrigin() const;

private:
    const HeightField::Impl* m_Field;
    float m_SampleHeightScale;
    uint16_t m_HighBits;
    uint16_t m_HoleMaterial;
};

// One touching actor pair of the last step, by creation numbers (lower first).
struct TouchingPair
{
    uint64_t serial0, serial1;
    Actor* actor0;
    Actor* actor1;
    // Where the step found it: the dispatcher's manifold, and whether the
    // manifold's first body is actor1.
    int manifold = -1;
    bool swapped = false;
    bool operator<(const TouchingPair& other) const
    {
        return serial0 != other.serial0 ? serial0 < other.serial0 : serial1 < other.serial1;
    }
    bool SameKey(const TouchingPair& other) const { return serial0 == other.serial0 && serial1 == other.serial1; }
};

struct PendingContactReport
{
    Actor* actors[2];
    uint32_t events;
    Vec3 sumNormalForce;
    Vec3 sumFrictionForce;
    size_t firstPoint;
    size_t pointCount;
};

// The dispatcher asks the kit's filters for every pair it is about to test.
class KitDispatcher : public btCollisionDispatcher
{
public:
    explicit KitDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {}
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
};

// A box whose bounds reach half the breaking distance beyond its faces (its
// margin lies inside): the children of two compounds are tested only where
// their bounds overlap, and boxes resting on each other must be tested
// when float error opens a hair's gap. Its true bounds are Bullet's box's.
class KitBoxShape : public btBoxShape
{
public:
    explicit KitBoxShape(const btVector3& halfExtents) : btBoxShape(halfExtents) {}
    void getAabb(const btTransform& transform, btVector3& low, btVector3& high) const override
    {
        btBoxShape::getAabb(transform, low, high);
        const btVector3 reach(gContactBreakingThreshold * 0.5f, gContactBreakingThreshold * 0.5f,
                              gContactBreakingThreshold * 0.5f);
        low -= reach;
        high += reach;
    }
};

// Box against box: Bullet's box-box detector finds boxes only where they
// overlap, so boxes resting exactly on each other would part and touch
// again from one step to the next. The kit's finds them within half the
// pair's breaking distance each (boxes a little apart touch, as other
// shapes do), by the same detector on boxes grown by that much, the points
// and distances taken back to the true surfaces.
struct KitBoxBoxCreateFunc : btCollisionAlgorithmCreateFunc
{
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
};

// After each collision detection the world hands the trigger shapes'
// points to the scene, which takes them out before the solver sees them.
class KitWorld : public btDiscreteDynamicsWorld
{
public:
    KitWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* configuration, Scene::Impl& scene)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(&scene)
    {
    }
    void performDiscreteCollisionDetection() override;

private:
    Scene::Impl* m_Scene;
};

// A trigger shape and a shape it overlaps, by creation numbers.
struct TriggerPair
{
    uint64_t triggerSerial, otherSerial;
    Shape* trigger;
    Shape* other;
    bool operator<(const TriggerPair& b) const
    {
        return triggerSerial != b.triggerSerial ? triggerSerial < b.triggerSerial : otherSerial < b.otherSerial;
    }
    bool SameKey(const TriggerPair& b) const { return triggerSerial == b.triggerSerial && otherSerial == b.otherSerial; }
};

struct PendingTriggerReport
{
    Shape* trigger;
    Shape* other;
    uint32_t status;
};

class Cloth;

struct Scene::Impl
{
    SDK* sdk = nullptr;
    Scene* self = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    KitDispatcher* dispatcher = nullptr;
    KitBoxBoxCreateFunc boxBox;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    KitWorld* world = nullptr;
    Vec3 gravity;
    uint32_t flags = 0;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIterations = 8;
    int timingMethod = 0;

    KitVector<Actor*> actors;
    int staticShapeCount = 0;
    KitVector<Material*> materials; // by index; null where released
    uint32_t groupCollision[32];    // row i bit j: groups i and j collide
    uint32_t actorGroupPairFlags[32][32] = {};
    std::set<std::pair<uint64_t, uint64_t>, std::less<std::pair<uint64_t, uint64_t>>,
             KitStlAllocator<std::pair<uint64_t, uint64_t>>>
        ignoredShapePairs;
    ContactReport* contactReport = nullptr;
    TriggerReport* triggerReport = nullptr;
    uint64_t nextSerial = 1;

    KitVector<TouchingPair> touching;
    KitVector<TouchingPair> found;
    KitVector<TouchingPair> next;
    KitVector<PendingContactReport> pendingReports;
    KitVector<ContactPoint> pendingPoints;
    KitVector<float> wakeCountersBefore;
    KitVector<btVector3> continuousFrom;
    // Trigger overlaps of the last step, those the collision detection of
    // this one found, and the reports they make.
    KitVector<TriggerPair> triggerPairs;
    KitVector<TriggerPair> triggerFound;
    KitVector<TriggerPair> triggerNext;
    KitVector<PendingTriggerReport> pendingTriggerReports;
    KitVector<Joint*> joints;
    // Cloths, stepped after the rigid bodies (PhysicsKitCloth.cpp).
    KitVector<Cloth*> cloths;
    JointBreakReport* jointBreakReport = nullptr;
    // The body a joint tied to the world has on its other side: the scene's
    // own (Bullet's shared one would keep its list of constraints in memory
    // of whichever kit made them), made with the first such joint.
    btRigidBody* worldBody = nullptr;
    btRigidBody& WorldBody();
    struct PendingBreak
    {
        Joint* joint;
        float force;
    };
    KitVector<PendingBreak> pendingBreaks;
    void StepJointsBefore(float elapsed);
    void StepJointsAfter(float elapsed);
    void UnbindJoints(Actor& actor);
    void ReportJointBreaks();
    // Held shared by SceneReadLock, exclusively by the calls that move,
    // make or release actors and shapes (SceneWriteGuard).
    mutable std::shared_mutex access;

    bool ShapesMayCollide(const Actor& a, const Actor& b) const;
    // A child pair the narrow phase tests: two colliding shapes of which one
    // is on a simulated body, or a trigger and a colliding shape of which one
    // is on a body; the group table and ignored pairs hold for both.
    bool ShapePairTested(const Shape& a, const Shape& b) const;
    const Material& MaterialOrDefault(uint16_t index) const;
    void ApplySolverSettings();
    void StepBodiesBefore(float elapsed);
    // The wheels' suspension and tire forces for the coming step.
    void StepWheels(float elapsed);
    void StepBodiesAfter(float elapsed);
    void ClampContinuousMotion();
    bool PairHoldsAfterStep(size_t first, size_t last) const;
    void CollectTriggerPoints();
    void FindTriggerReports();
    void FindReports(float elapsed);
    void ForgetActor(Actor& actor);
    void ForgetShape(Shape& shape);
};

struct Actor::Impl
{
    Scene* scene = nullptr;
    Actor* self = nullptr;
    uint64_t serial = 0;
    btRigidBody* body = nullptr;
    btCompoundShape* compound = nullptr;
    // The mass frame in the actor's frame (identity for a static actor); the
    // Bullet body's frame is actor pose x massLocal.
    btTransform massLocal = btTransform::getIdentity();
    bool dynamic = false;
    uint32_t bodyFlags = 0;
    uint32_t actorFlags = 0;
    uint16_t group = 0;
    float mass = 0.0f;
    btVector3 inertia {1.0f, 1.0f, 1.0f};
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    // The elapsed time the Bullet damping values were made for (0: remake).
    float dampingStep = 0.0f;
    float maxAngularVelocity = -1.0f;
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    uint32_t solverIterations = 4;
    // Forces for the next step, in N and N m (the smoothed and acceleration
    // modes made into forces at the step).
    btVector3 force {0.0f, 0.0f, 0.0f};
    btVector3 torque {0.0f, 0.0f, 0.0f};
    btVector3 smoothLinear {0.0f, 0.0f, 0.0f};  // N s
    btVector3 smoothAngular {0.0f, 0.0f, 0.0f}; // N m s
    bool hasTarget = false;
    btTransform target = btTransform::getIdentity(); // the actor frame's target
    KitVector<Shape*> shapes;
    // Groups of its colliding shapes and of its trigger shapes, how many
    // triggers it has and how many of its shapes have ignored pairs.
    uint32_t groupMask = 0;
    uint32_t triggerGroupMask = 0;
    int triggerCount = 0;
    int shapesWithIgnoredPairs = 0;

    btTransform ActorPose() const { return body->getWorldTransform() * massLocal.inverse(); }
    bool IsKinematic() const { return dynamic && (bodyFlags & kBodyKinematic) != 0; }
    bool IsSimulated() const { return dynamic && !IsKinematic(); }
    bool RequireBody(const char* operation) const;
    void UpdateGroupMask();
    void PlaceChildren();
    void ApplyMassProperties();
    void ApplyFactors();
    void ApplyGravityFlag();
    void ApplySleepThresholds();
    // Continuous collision from the shapes' skeletons (while the SDK's
    // parameter 8 is on): Bullet sweeps a sphere of the smallest skeleton
    // radius whenever the body moves farther than it in a step.
    void ApplyContinuousCollision();
    void SetWakeCounter(float counter);
    float WakeCounter() const;
    // Bounds in the broadphase, after the collision shape is chosen.
    void UpdateAabb();
    void ChooseCollisionShape();
    void ResetPairs();
    void AddToWorld();
    void RemoveFromWorld();
    float DefaultParameter(Parameter parameter) const;
};

struct Shape::Impl
{
    Actor* actor = nullptr;
    Shape* self = nullptr;
    uint64_t serial = 0;
    ShapeType type = kShapeBox;
    btCollisionShape* shape = nullptr;
    btTransform localPose = btTransform::getIdentity();
    uint32_t flags = 0;
    uint16_t group = 0;
    uint16_t material = 0;
    float density = 1.0f;
    float skinWidth = 0.0f;
    Vec3 dimensions;
    float radius = 0.0f;
    float height = 0.0f;
    Vec3 normal;
    float distance = 0.0f;
    uint32_t capsuleFlags = 0;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    uint32_t meshFlags = 0;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    CCDSkeleton* ccdSkeleton = nullptr;
    int ignoredPairs = 0;
    // Wheels: their settings and what the last step left.
    float suspensionTravel = 0.0f;
    SpringDesc suspension;
    TireFunctionDesc longitudinal;
    TireFunctionDesc lateral;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
    float axleSpeed = 0.0f;
    float lastCompression = -1.0f;
    Shape* contactShape = nullptr;
    WheelContactData contact;
    // Where the Bullet shape lies in the kit shape's frame (a height field's
    // centring; identity otherwise).
    btTransform bulletOffset = btTransform::getIdentity();

    bool Collides() const { return (flags & (kShapeDisableCollision | kShapeTrigger)) == 0; }
    bool IsTrigger() const { return (flags & kShapeDisableCollision) == 0 && (flags & kShapeTrigger) != 0; }
    btTransform BulletLocal() const { return localPose * bulletOffset; }
    int ChildIndex() const;
    void MakeBulletShape();
    float Volume() const;
    // The centre of the shape's volume in its own frame.
    btVector3 VolumeCentre() const;
    // Inertia about the volume's centre in the shape's axes, per unit mass.
    btMatrix3x3 UnitInertia() const;
    // The shape's uses of the SDK's geometry, taken and given back.
    void Link();
    void Unlink();
};

// Around a call that changes what the scene's queries read: waits for the
// queries of other threads to end and keeps new ones out. Calls nested on
// the same thread take it once.
class SceneWriteGuard
{
public:
    explicit SceneWriteGuard(Scene* scene);
    ~SceneWriteGuard();
    SceneWriteGuard(const SceneWriteGuard&) = delete;
    SceneWriteGuard& operator=(const SceneWriteGuard&) = delete;

private:
    Scene::Impl* m_Scene = nullptr;
};

// Access to the implementations from the kit's free functions.
// The scene's cloths: stepped after its bodies, unpinned from a released
// actor's shapes, deleted with the scene (PhysicsKitCloth.cpp).
void StepSceneCloths(Scene& scene, float elapsed);
void DetachClothsFrom(Scene& scene, const Actor& actor);
void ReleaseSceneCloths(Scene& scene);
// The cloth meshes still made, freed with the SDK.
void ReleaseAllClothMeshes();
// The cooking's state and its output (PhysicsKitMeshes.cpp).
bool IsCookingStarted();
void ReportCookingError(const char* message);

struct KitAccess
{
    static Actor::Impl& Of(const Actor& actor) { return *actor.m_Impl; }
    static Shape::Impl& Of(const Shape& shape) { return *shape.m_Impl; }
    static Scene::Impl& Of(const Scene& scene) { return *scene.m_Impl; }
    static SDK::Impl& Of(const SDK& sdk) { return *sdk.m_Impl; }
    static Actor* NewActor();
    static void DeleteActor(Actor* actor);
    static Shape* NewShape();
    static void DeleteShape(Shape* shape);
    static Material* NewMaterial(Scene& scene, uint16_t index, const MaterialDesc& desc);
    static void DeleteMaterial(Material* material);
    static Scene* NewScene();
    static void DeleteScene(Scene* scene);
    static Shape* CreateShape(Actor& actor, const ShapeDesc& desc);
    static TriangleMesh::Impl& Of(const TriangleMesh& mesh) { return *mesh.m_Impl; }
    static ConvexMesh::Impl& Of(const ConvexMesh& mesh) { return *mesh.m_Impl; }
    static HeightField::Impl& Of(const HeightField& field) { return *field.m_Impl; }
    static CCDSkeleton::Impl& Of(const CCDSkeleton& skeleton) { return *skeleton.m_Impl; }
    // The SDK's geometry, released with it.
    static void ReleaseGeometry(SDK& sdk);
    // A kit shape of a shape whose Bullet shape changed (a height field
    // loaded anew): its Bullet shape made again.
    static void RemakeShape(Shape& shape);
};

// The kit shape of a Bullet shape inside a collision (the child of a kit
// actor's compound, or a part of it such as a mesh's triangle), or null.
const Shape* KitShapeOf(const btCollisionObjectWrapper* wrapper);
// The kit shape of child `index` of a kit actor's compound, or null.
Shape* ChildShape(const Actor& actor, int index);

// The wake counter a body gets back whenever it moves.
const float kWakeCounterResetValue = 0.4f;
} // namespace PhysicsKit
