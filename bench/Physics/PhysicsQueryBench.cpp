// 10,000 rays and 1,000 capsule casts into 1,000 unit boxes (static box
// colliders on a 10 x 10 x 10 grid 3 m apart, each turned a little) through
// the physics manager's queries (the closest hit, its collider and face),
// against raw Bullet on the same boxes in the same binary: one collision
// world over a dbvt broadphase, rayTest with a closest-hit callback and
// convexSweepTest of a capsule with a closest-hit callback.
//
// Counters: "hits", the rays or casts that hit something (the two agree).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace
{
// Boxes per edge of the grid, so 10 * 10 * 10 = 1000 in all; their centres run from 0 to (10 - 1)
// * 3 = 27 on each axis.
const int kSide = 10;
const float kSpacing = 3.0f;
const int kRays = 10000;
const int kCasts = 1000;
// The longest distance a query travels: the manager takes it as an argument, while the raw side
// multiplies the direction by it to get an end point.
const float kReach = 40.0f;

// A box's centre and its turn about the y axis in radians.
struct Box
{
    float x, y, z, angle;
};

// Both worlds are built from this list, so a change here reaches both sides. The index is read as
// three base-10 digits, x fastest: box 123 stands at (9, 6, 3), turned by 0.1 * (123 % 7) = 0.4.
std::vector<Box> Boxes()
{
    std::vector<Box> out;
    for (int i = 0; i < kSide * kSide * kSide; ++i)
        out.push_back(Box {float(i % kSide) * kSpacing, float(i / kSide % kSide) * kSpacing,
                           float(i / (kSide * kSide)) * kSpacing, 0.1f * float(i % 7)});
    return out;
}

// Rays from points spread through the grid's volume in directions spread
// over the sphere (a fixed sequence, the same for both sides).
struct Query
{
    // The direction has unit length, which the raw side relies on when it scales it by kReach.
    btVector3 origin, direction;
};

std::vector<Query> Queries(int count)
{
    std::vector<Query> out;
    const float extent = float(kSide - 1) * kSpacing;
    for (int i = 0; i < count; ++i)
    {
        // Only the fractional parts are kept and scaled by the extent, so the origins stay between
        // 0 and 27 on each axis. Query 1 has x = 0.618034 * 27, about 16.7.
        const float a = float(i) * 0.618034f, b = float(i) * 0.381966f, c = float(i) * 0.7548777f;
        const btVector3 origin((a - std::floor(a)) * extent, (b - std::floor(b)) * extent, (c - std::floor(c)) * extent);
        // Even steps in z with a golden-angle turn about z cover the sphere evenly. The half step
        // keeps z strictly between -1 and 1 (query 0 of 1000 gets 0.999), so the square root below
        // has a positive argument. Since z depends on count, the directions for 1000 queries are
        // not the first 1000 of those for 10000.
        const float theta = float(i) * 2.3999632f, z = 1.0f - 2.0f * (float(i) + 0.5f) / float(count);
        const float r = std::sqrt(1.0f - z * z);
        out.push_back(Query {origin, btVector3(r * std::cos(theta), r * std::sin(theta), z)});
    }
    return out;
}

// Both manager benchmarks call this, and the library may run a benchmark function several times to
// settle its iteration count. The flag stops a later call from registering the classes again and
// adding a second set of 1000 boxes.
void SetUpEngine()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    SetLogDiscarded(true);
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            // The override replaces the base's registration, so it calls the base first and then
            // adds the mesh and physics classes.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterPhysicsModule();
        }
    } startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    PhysicsManager* manager = static_cast<PhysicsManager*>(ProduceManagerFromCode(int(ClassID::PhysicsManager)));
    SetGameManagerAt(kPhysicsManagerSlot, manager);
    for (const Box& box : Boxes())
    {
        Kavio::GameObject* go = CreateGameObject("Box", "Transform", nullptr);
        // The quaternion holds the sine and cosine of half the angle, a turn about y equal to the
        // axis-and-angle form RawWorld uses.
        go->QueryTransform()->SetPositionAndRotation(
            Vector3f(box.x, box.y, box.z), Quaternionf(0, std::sin(box.angle / 2), 0, std::cos(box.angle / 2)));
        // No size is set, so the collider's default has to be a unit cube for the hit counts to
        // match RawWorld's.
        AddComponent(*go, int(ClassID::BoxCollider));
    }
}

// The same boxes in a bare Bullet collision world.
struct RawWorld
{
    // Members are constructed in declaration order, and the dispatcher and world take pointers to
    // those above them, so this order must stay.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher {&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world {&dispatcher, &broadphase, &configuration};
    // Bullet takes half extents, so 0.5 gives a box of side 1. All the objects share this one
    // shape.
    btBoxShape shape {btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    RawWorld()
    {
        for (const Box& box : Boxes())
        {
            objects.emplace_back(new btCollisionObject());
            btCollisionObject& object = *objects.back();
            object.setCollisionShape(&shape);
            // Set before the object is added, because Bullet computes the broadphase bounds from
            // the transform at that point.
            object.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), box.angle),
                                                 btVector3(box.x, box.y, box.z)));
            world.addCollisionObject(&object);
        }
        world.updateAabbs();
    }
};

// Built on the first call and shared by both raw benchmarks, which call it ahead of their timed
// loops.
RawWorld& Raw()
{
    static RawWorld s_World;
    return s_World;
}

Ray EngineRay(const Query& q)
{
    Ray ray;
    ray.m_Origin = Vector3f(q.origin.x(), q.origin.y(), q.origin.z());
    ray.m_Direction = Vector3f(q.direction.x(), q.direction.y(), q.direction.z());
    return ray;
}

void BM_ManagerRaycasts(benchmark::State& state)
{
    SetUpEngine();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    const std::vector<Query> queries = Queries(kRays);
    long hits = 0;
    for (auto _ : state)
    {
        // Reset on each iteration so that the counter reports one pover the queries, whatever the
        // iteration count.
        hits = 0;
        for (const Query& q : queries)
        {
            RaycastHit hit;
            hits += manager.Raycast(EngineRay(q), kReach, hit, -1);
            benchmark::DoNotOptimize(hit.distance);
        }
    }
    state.counters["hits"] = double(hits);
}

void BM_RawBulletRaycasts(benchmark::State& state)
{
    RawWorld& raw = Raw();
    const std::vector<Query> queries = Queries(kRays);
    long hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Query& q : queries)
        {
            const btVector3 to = q.origin + q.direction * kReach;
            // Made anew for each ray: it carries the closest fraction so far, and a used one would
            // cut the next ray short. The fraction is of the whole segment, so 0.25 means 10 m.
            btCollisionWorld::ClosestRayResultCallback result(q.origin, to);
            raw.world.rayTest(q.origin, to, result);
            hits += result.hasHit();
            benchmark::DoNotOptimize(result.m_closestHitFraction);
        }
    }
    state.counters["hits"] = double(hits);
}

void BM_ManagerCapsuleCasts(benchmark::State& state)
{
    SetUpEngine();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    const std::vector<Query> queries = Queries(kCasts);
    long hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Query& q : queries)
        {
            const Vector3f centre(q.origin.x(), q.origin.y(), q.origin.z());
            const Vector3f direction(q.direction.x(), q.direction.y(), q.direction.z());
            RaycastHit hit;
            // The end spheres' centres lie 0.25 above and below the origin, 0.5 apart, matching
            // the raw capsule, whose axis is y.
            hits += manager.CapsuleCast(centre - Vector3f(0, 0.25f, 0), centre + Vector3f(0, 0.25f, 0), 0.2f,
                                        direction, kReach, hit, -1);
            benchmark::DoNotOptimize(hit.distance);
        }
    }
    state.counters["hits"] = double(hits);
}

void BM_RawBulletCapsuleCasts(benchmark::State& state)
{
    RawWorld& raw = Raw();
    const std::vector<Query> queries = Queries(kCasts);
    // A capsule of radius 0.2 whose end spheres' centres are 0.5 apart.
    btCapsuleShape capsule(0.2f, 0.5f);
    long hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Query& q : queries)
        {
            // Both ends have the identity rotation, so the capsule stays upright and only
            // translates, as in the manager's cast.
            const btTransform from(btQuaternion::getIdentity(), q.origin);
            const btTransform to(btQuaternion::getIdentity(), q.origin + q.direction * kReach);
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            raw.world.convexSweepTest(&capsule, from, to, result);
            hits += result.hasHit();
            benchmark::DoNotOptimize(result.m_closestHitFraction);
        }
    }
    state.counters["hits"] = double(hits);
}
} // namespace

// One iteration is the whole query set, so 1 ms reads as 100 ns a ray, or 1 microsecond a capsule
// cast.
BENCHMARK(BM_ManagerRaycasts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletRaycasts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerCapsuleCasts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletCapsuleCasts)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
