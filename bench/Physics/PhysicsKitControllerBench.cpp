// 100 character controllers (radius 0.3, cylinder 1.4, skin 0.08, step
// 0.3) walking 100 moves of (0.05, -0.01, 0) over a ground plane between
// rows of boxes they slide along, through the physics kit's controller,
// against the same capsules moved by raw Bullet convexSweepTest slides in
// the same binary: a lift, the sideways sweep with one slide along the
// normal met, and the way down, the skin kept the same way.
//
// Counter: "x", the first walker's x after the last move.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "PlatformLayers/PhysicsKit/PhysicsKitController.h"

namespace
{
// One iteration makes 10,000 moves, and an unhindered walker would cover 5 m along x.
const int kWalkers = 100;
const int kMoves = 100;
// Half the cylinder, the radius and the skin add up to 0.7 + 0.3 + 0.08 = 1.08, the starting
// height. The capsule thus begins exactly one skin above the plane.
const float kRadius = 0.3f, kCylinder = 1.4f, kSkin = 0.08f, kStep = 0.3f;

class MallocAllocator : public PhysicsKit::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 bytes at 16 become 32. The alignment must not be zero, as it is the divisor.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* memory) override { std::free(memory); }
};

class QuietOutput : public PhysicsKit::OutputStream
{
public:
    // The kit's errors and prints are dropped, so a failure inside it leaves no text in the
    // benchmark's output.
    void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

// Walker i starts at (0, 1.08, 2 i); a box beside its lane, turned 0.3
// about y, at (2, 1, 2 i + 0.6).
float LaneZ(int i)
{
    return 2.0f * float(i);
}

void BM_KitControllers(benchmark::State& state)
{
    // The SDK gets both of these locals and is released at the end of the function, before they go
    // out of scope.
    MallocAllocator allocator;
    QuietOutput output;
    PhysicsKit::SDK* sdk = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, allocator, output);
    PhysicsKit::SceneDesc sceneDesc;
    PhysicsKit::Scene* scene = sdk->CreateScene(sceneDesc);
    PhysicsKit::ShapeDesc plane;
    plane.type = PhysicsKit::kShapePlane;
    const PhysicsKit::ShapeDesc* planes[] = {&plane};
    PhysicsKit::ActorDesc ground;
    ground.shapes = planes;
    ground.shapeCount = 1;
    scene->CreateActor(ground);
    for (int i = 0; i < kWalkers; ++i)
    {
        PhysicsKit::ShapeDesc box;
        box.dimensions = PhysicsKit::Vec3 {1.0f, 1.0f, 0.5f};
        const PhysicsKit::ShapeDesc* boxes[] = {&box};
        PhysicsKit::ActorDesc actor;
        // Turned by 0.3, the box spans about 2 i - 0.17 to 2 i + 1.37 in z. It crosses the
        // walker's line at 2 i, so the walker has to slide towards -z to get past.
        actor.globalPose.position = PhysicsKit::Vec3 {2.0f, 1.0f, LaneZ(i) + 0.6f};
        actor.globalPose.rotation = PhysicsKit::Quat {0.0f, std::sin(0.15f), 0.0f, std::cos(0.15f)};
        actor.shapes = boxes;
        actor.shapeCount = 1;
        scene->CreateActor(actor);
    }
    PhysicsKit::ControllerManager* manager = PhysicsKit::NxCreateControllerManager(&allocator);
    double x = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Removes the walkers of the previous iteration, so each one starts with 100 fresh
        // controllers at the starting points.
        manager->PurgeControllers();
        std::vector<PhysicsKit::Controller*> walkers;
        for (int i = 0; i < kWalkers; ++i)
        {
            PhysicsKit::CapsuleControllerDesc desc;
            desc.position = PhysicsKit::ExtendedVec3 {0.0, 1.08, double(LaneZ(i))};
            desc.radius = kRadius;
            desc.height = kCylinder;
            desc.skinWidth = kSkin;
            desc.stepOffset = kStep;
            walkers.push_back(manager->CreateController(scene, desc));
        }
        state.ResumeTiming();
        // All walkers take one move before any takes the next, the same order as in the raw
        // version.
        for (int move = 0; move < kMoves; ++move)
            for (PhysicsKit::Controller* walker : walkers)
            {
                uint32_t flags = 0;
                walker->Move(PhysicsKit::Vec3 {0.05f, -0.01f, 0.0f}, 0xFFFFFFFFu, 0.0f, flags);
            }
        x = walkers[0]->GetPosition().x;
    }
    state.counters["x"] = x;
    // The controller manager goes before the SDK whose scene its controllers were created in.
    PhysicsKit::NxReleaseControllerManager(manager);
    PhysicsKit::ReleaseSDK(*sdk);
}
BENCHMARK(BM_KitControllers)->Unit(benchmark::kMillisecond);

// One sweep of the capsule from `from` by `motion`, the skin kept along the
// normal met; answers how far it may go and the normal.
float Sweep(btCollisionWorld& world, btCapsuleShape& capsule, btCollisionObject* self, const btVector3& from,
            const btVector3& motion, btVector3& normal, bool& touched)
{
    // The normal is written only when touched ends up true, so callers must look at touched first.
    // A zero motion returns here, before the division by its length.
    touched = false;
    const float length = motion.length();
    if (length <= 0.0f)
        return 0.0f;
    const btVector3 direction = motion / length;
    // The sweep looks 0.32 m past the motion, so that a surface just beyond its end can still hold
    // the capsule one skin away.
    const float reach = length + 4.0f * kSkin;
    struct Closest : btCollisionWorld::ClosestConvexResultCallback
    {
        Closest(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
        btCollisionObject* self = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            // The capsule is itself in the world and would otherwise be hit at its own starting
            // place.
            return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
        }
    } result(from, from + direction * reach);
    result.self = self;
    world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), from + direction * reach), result);
    if (!result.hasHit())
        return length;
    // The skin is measured along the normal, so along the motion it grows as the angle flattens:
    // 0.08 head on, 0.16 at 60 degrees. The floor of 0.05 caps it at 1.6 m.
    const float facing = std::max(-direction.dot(result.m_hitNormalWorld), 0.05f);
    // For a motion of 0.05 the reach is 0.37. A head-on hit 0.185 away leaves 0.105, more than the
    // motion, so the move is free. A hit 0.1 away leaves 0.02, and the surface counts as touched.
    const float distance = result.m_closestHitFraction * reach - kSkin / facing;
    if (distance >= length)
        return length;
    touched = true;
    normal = result.m_hitNormalWorld;
    // A capsule already inside the skin stays where it is; it is not pushed back out.
    return std::max(0.0f, distance);
}

void BM_RawSweepSlides(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btStaticPlaneShape plane(btVector3(0, 1, 0), 0.0f);
    btBoxShape box(btVector3(1.0f, 1.0f, 0.5f));
    btCapsuleShape capsule(kRadius, kCylinder);
    // Owns the plane's and the boxes' objects, while the shapes are locals that many of them
    // share.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    objects.emplace_back(new btCollisionObject());
    objects.back()->setCollisionShape(&plane);
    world.addCollisionObject(objects.back().get());
    for (int i = 0; i < kWalkers; ++i)
    {
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(&box);
        objects.back()->setWorldTransform(
            btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(2.0f, 1.0f, LaneZ(i) + 0.6f)));
        world.addCollisionObject(objects.back().get());
    }
    std::vector<std::unique_ptr<btCollisionObject>> walkers;
    for (int i = 0; i < kWalkers; ++i)
    {
        walkers.emplace_back(new btCollisionObject());
        walkers.back()->setCollisionShape(&capsule);
        world.addCollisionObject(walkers.back().get());
    }
    double x = 0.0;
    for (auto _ : state)
    {
        // Walkers are reused and put back at the start of each iteration, inside the timed part.
        for (int i = 0; i < kWalkers; ++i)
            walkers[size_t(i)]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 1.08f, LaneZ(i))));
        // Sweeps find their candidates through the broadphase, which would otherwise still hold
        // the bounds from the end of the last iteration.
        world.updateAabbs();
        for (int move = 0; move < kMoves; ++move)
            for (auto& walker : walkers)
            {
                btVector3 at = walker->getWorldTransform().getOrigin(), normal;
                bool touched = false;
                // Lifting by up to the step height lets the sideways sweep pass over low
                // obstacles. A ceiling may shorten it, so the height really gained is kept for the
                // way down.
                const float lifted = Sweep(world, capsule, walker.get(), at, btVector3(0, kStep, 0), normal, touched);
                at += btVector3(0, lifted, 0);
                btVector3 side(0.05f, 0.0f, 0.0f);
                // Two passes at most, the move and one slide. The length test also keeps the
                // divisions by length below away from zero.
                for (int slide = 0; slide < 2 && side.length2() > 1e-12f; ++slide)
                {
                    const float length = side.length();
                    const float went = Sweep(world, capsule, walker.get(), at, side, normal, touched);
                    at += side * (went / length);
                    if (!touched)
                        break;
                    // Only the horizontal part of the normal steers the slide. A floor or ceiling
                    // leaves nothing to normalize, so the walk ends there.
                    btVector3 n(normal.x(), 0.0f, normal.z());
                    if (n.length2() < 1e-12f)
                        break;
                    n.normalize();
                    const btVector3 rest = side * ((length - went) / length);
                    // Removes the part of the remaining motion that runs into the surface and
                    // keeps any that leads away. With a rest of (0.05, 0, 0) and the box's normal
                    // (-0.296, 0, -0.955), the slide becomes about (0.046, 0, -0.014).
                    side = rest - n * std::min(0.0f, rest.dot(n));
                }
                // Undoes the lift and adds the move's own 0.01. From y = 1.38 the plane is 0.38
                // below the capsule; less the skin that allows 0.30 of the 0.31 asked, so the
                // walker is back at 1.08.
                const float down = Sweep(world, capsule, walker.get(), at, btVector3(0, -(lifted + 0.01f), 0),
                                         normal, touched);
                at -= btVector3(0, down, 0);
                walker->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
                // Walkers handled later in the same move must find this one at its new place.
                world.updateSingleAabb(walker.get());
            }
        x = walkers[0]->getWorldTransform().getOrigin().x();
    }
    state.counters["x"] = x;
    // Both vectors are destroyed before the world, so their objects have to leave it first.
    for (auto& walker : walkers)
        world.removeCollisionObject(walker.get());
    for (auto& object : objects)
        world.removeCollisionObject(object.get());
}
// With no fixed iteration count, the library picks one for itself, as it does for the kit's
// version.
BENCHMARK(BM_RawSweepSlides)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
