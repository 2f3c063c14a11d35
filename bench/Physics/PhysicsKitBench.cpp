// 1,000 boxes dropped from 1 m onto a plane in a 25 x 40 grid, stepped 300
// times at 0.02 s (they fall, land, settle and fall asleep), through the
// physics kit (its compounds, filters, per-contact materials, wake counters
// and contact reports, every pair asking for all three events) against raw
// Bullet on the same scene in the same binary: plain box shapes, the same
// solver iterations, slop, damping, friction, sleep thresholds and sleep
// delay.
//
// Counters: "asleep", the bodies asleep after the last step (the two settle
// alike), and "reports" for the kit, the contact reports delivered.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace
{
const int kRows = 40;
const int kColumns = 25;
const int kSteps = 300;
const float kDt = 0.02f;
const float kSkinWidth = 0.01f;
const int kIterations = 6;
const float kFriction = 0.6f;

struct Placement
{
    float x, y, z, angle;
};

std::vector<Placement> Placements()
{
    std::vector<Placement> out;
    for (int i = 0; i < kRows * kColumns; ++i)
        out.push_back(Placement {float(i % kColumns) * 1.5f, 1.0f, float(i / kColumns) * 1.5f, 0.1f * float(i % 5)});
    return out;
}

class MallocAllocator : public PhysicsKit::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* memory) override { std::free(memory); }
};

class QuietOutput : public PhysicsKit::OutputStream
{
public:
    void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

class CountingReport : public PhysicsKit::ContactReport
{
public:
    void OnContactNotify(const PhysicsKit::ContactPair& pair, uint32_t) override { points += pair.pointCount; ++reports; }
    long reports = 0;
    long points = 0;
};

void BM_RawBulletBoxesSettle(benchmark::State& state)
{
    const std::vector<Placement> placements = Placements();
    long asleep = 0;
    // The kit sleeps a body 0.4 s after it came to rest: the same delay here.
    const btScalar savedDeactivationTime = gDeactivationTime;
    gDeactivationTime = 0.4f;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = kIterations;
        world.getSolverInfo().m_linearSlop = kSkinWidth * 0.5f;
        btStaticPlaneShape planeShape(btVector3(0, 1, 0), 0);
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &planeShape));
        // Bullet multiplies the two frictions: sqrt (0.6) each gives the kit's
        // 0.6 for every pair, box on box as box on plane.
        ground.setFriction(std::sqrt(kFriction));
        world.addRigidBody(&ground);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        std::vector<btRigidBody*> bodies;
        for (const Placement& p : placements)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion(btVector3(0, 1, 0), p.angle), btVector3(p.x, p.y, p.z));
            info.m_friction = std::sqrt(kFriction);
            btRigidBody* body = new btRigidBody(info);
            // The kit's angular damping of 0.05 per second over steps of 0.02 s.
            body->setDamping(0.0f, 1.0f - std::pow(1.0f - 0.05f * kDt, 1.0f / kDt));
            body->setSleepingThresholds(0.15f, 0.14f);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        asleep = 0;
        for (btRigidBody* body : bodies)
        {
            asleep += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
            world.removeRigidBody(body);
            delete body;
        }
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
    gDeactivationTime = savedDeactivationTime;
    state.counters["asleep"] = double(asleep);
}
BENCHMARK(BM_RawBulletBoxesSettle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KitBoxesSettle(benchmark::State& state)
{
    const std::vector<Placement> placements = Placements();
    static MallocAllocator allocator;
    static QuietOutput output;
    PhysicsKit::SDK* sdk = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, allocator, output);
    sdk->SetParameter(PhysicsKit::kParamSkinWidth, kSkinWidth);
    long asleep = 0, reports = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PhysicsKit::SceneDesc sceneDesc;
        sceneDesc.gravity = PhysicsKit::Vec3 {0, -9.81f, 0};
        PhysicsKit::Scene* scene = sdk->CreateScene(sceneDesc);
        PhysicsKit::MaterialDesc material;
        material.dynamicFriction = material.staticFriction = kFriction;
        scene->GetMaterialFromIndex(0)->LoadFromDesc(material);
        scene->SetActorGroupPairFlags(0, 0, PhysicsKit::kNotifyOnStartTouch | PhysicsKit::kNotifyOnEndTouch |
                                                PhysicsKit::kNotifyOnTouch);
        CountingReport sink;
        scene->SetUserContactReport(&sink);
        PhysicsKit::ShapeDesc plane;
        plane.type = PhysicsKit::kShapePlane;
        const PhysicsKit::ShapeDesc* planeShapes[] = {&plane};
        PhysicsKit::ActorDesc groundDesc;
        groundDesc.shapes = planeShapes;
        groundDesc.shapeCount = 1;
        scene->CreateActor(groundDesc);
        PhysicsKit::ShapeDesc box;
        box.dimensions = PhysicsKit::Vec3 {0.5f, 0.5f, 0.5f};
        const PhysicsKit::ShapeDesc* boxShapes[] = {&box};
        PhysicsKit::BodyDesc bodyDesc;
        bodyDesc.mass = 1.0f;
        bodyDesc.solverIterationCount = kIterations;
        std::vector<PhysicsKit::Actor*> bodies;
        for (const Placement& p : placements)
        {
            PhysicsKit::ActorDesc desc;
            desc.globalPose.position = PhysicsKit::Vec3 {p.x, p.y, p.z};
            desc.globalPose.rotation = PhysicsKit::Quat {0, std::sin(p.angle / 2), 0, std::cos(p.angle / 2)};
            desc.body = &bodyDesc;
            desc.shapes = boxShapes;
            desc.shapeCount = 1;
            PhysicsKit::Actor* actor = scene->CreateActor(desc);
            actor->UpdateMassFromShapes(0.0f, 1.0f);
            bodies.push_back(actor);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
        {
            scene->Simulate(kDt);
            scene->FlushStream();
            scene->FetchResults();
        }
        state.PauseTiming();
        asleep = 0;
        for (PhysicsKit::Actor* body : bodies)
            asleep += body->IsSleeping() ? 1 : 0;
        reports = sink.reports;
        sdk->ReleaseScene(*scene);
        state.ResumeTiming();
    }
    PhysicsKit::ReleaseSDK(*sdk);
    state.counters["asleep"] = double(asleep);
    state.counters["reports"] = double(reports);
}
BENCHMARK(BM_KitBoxesSettle)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

BENCHMARK_MAIN();
