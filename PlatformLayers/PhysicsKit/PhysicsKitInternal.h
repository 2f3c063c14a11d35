#pragma once

// The kit's own state behind its classes, the conversions to and from
// Bullet's types and the allocation helpers. Only the kit's sources include
// this.

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>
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

struct Scene::Impl
{
    SDK* sdk = nullptr;
    Scene* self = nullptr;
    btDefaultCollisionConfiguration* configuration = nullptr;
    KitDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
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
    uint64_t nextSerial = 1;

    KitVector<TouchingPair> touching;
    KitVector<TouchingPair> found;
    KitVector<TouchingPair> next;
    KitVector<PendingContactReport> pendingReports;
    KitVector<ContactPoint> pendingPoints;
    KitVector<float> wakeCountersBefore;

    bool ShapesMayCollide(const Actor& a, const Actor& b) const;
    bool ShapePairCollides(const Shape& a, const Shape& b) const;
    const Material& MaterialOrDefault(uint16_t index) const;
    void ApplySolverSettings();
    void StepBodiesBefore(float elapsed);
    void StepBodiesAfter(float elapsed);
    void FindReports(float elapsed);
    void ForgetActor(Actor& actor);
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
    // Groups of its shapes that collide at all, and how many of its shapes
    // have ignored pairs.
    uint32_t groupMask = 0;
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
    void SetWakeCounter(float counter);
    float WakeCounter() const;
    void UpdateAabb();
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
    int ignoredPairs = 0;

    bool Collides() const { return (flags & (kShapeDisableCollision | kShapeTrigger)) == 0; }
    int ChildIndex() const;
    void MakeBulletShape();
    float Volume() const;
    // Inertia about the centre along the shape's axes, per unit mass.
    btVector3 UnitInertia() const;
};

// Access to the implementations from the kit's free functions.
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
};

// The wake counter a body gets back whenever it moves.
const float kWakeCounterResetValue = 0.4f;
} // namespace PhysicsKit
