// A chain of 100 links (boxes of 1 kg, 0.5 m apart, the first hung from the
// world) joined by revolute joints about z, released sideways and stepped
// 300 times at 0.02 s: through the physics kit's joints (its hinge over
// Bullet's, the limit projection, the motor and spring passes and the
// break checks after each step) against the same Bullet hinges stepped raw
// in the same binary (the same frames, solver iterations, error reduction
// and angular damping).
//
// Counter: "tip", the last link's height after the last step.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace
{
const int kLinks = 100;
const int kSteps = 300;
const float kDt = 0.02f;
const float kSpacing = 0.5f;
const int kJointIterations = 30;
const float kJointErrorReduction = 0.8f;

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

// Link i hangs along +x from the pivot at the origin (the chain starts
// level and swings down).
float LinkX(int i)
{
    return float(i + 1) * kSpacing;
}

void BM_KitHingeChain(benchmark::State& state)
{
    MallocAllocator allocator;
    QuietOutput output;
    PhysicsKit::SDK* sdk = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, allocator, output);
    float tip = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        PhysicsKit::SceneDesc sceneDesc;
        sceneDesc.gravity = PhysicsKit::Vec3 {0.0f, -9.81f, 0.0f};
        PhysicsKit::Scene* scene = sdk->CreateScene(sceneDesc);
        std::vector<PhysicsKit::Actor*> links;
        for (int i = 0; i < kLinks; ++i)
        {
            PhysicsKit::ShapeDesc box;
            box.dimensions = PhysicsKit::Vec3 {0.2f, 0.05f, 0.05f};
            box.group = 1;
            const PhysicsKit::ShapeDesc* shapes[] = {&box};
            PhysicsKit::BodyDesc body;
            PhysicsKit::ActorDesc desc;
            desc.body = &body;
            desc.shapes = shapes;
            desc.shapeCount = 1;
            desc.density = 1.0f;
            desc.globalPose.position = PhysicsKit::Vec3 {LinkX(i), 0.0f, 0.0f};
            links.push_back(scene->CreateActor(desc));
            links.back()->UpdateMassFromShapes(0.0f, 1.0f);
        }
        // Links do not collide with each other.
        scene->SetGroupCollisionFlag(1, 1, false);
        for (int i = 0; i < kLinks; ++i)
        {
            PhysicsKit::RevoluteJointDesc joint;
            joint.actor[0] = links[size_t(i)];
            joint.actor[1] = i > 0 ? links[size_t(i - 1)] : nullptr;
            joint.localAnchor[0] = PhysicsKit::Vec3 {-kSpacing * 0.5f, 0.0f, 0.0f};
            joint.localAnchor[1] = i > 0 ? PhysicsKit::Vec3 {kSpacing * 0.5f, 0.0f, 0.0f}
                                         : PhysicsKit::Vec3 {LinkX(0) - kSpacing * 0.5f, 0.0f, 0.0f};
            scene->CreateJoint(joint);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            scene->Simulate(kDt);
            scene->FetchResults();
        }
        state.PauseTiming();
        tip = links.back()->GetGlobalPosition().y;
        sdk->ReleaseScene(*scene);
        state.ResumeTiming();
    }
    PhysicsKit::ReleaseSDK(*sdk);
    state.counters["tip"] = tip;
}

void BM_RawBulletHingeChain(benchmark::State& state)
{
    float tip = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        btBoxShape shape(btVector3(0.2f, 0.05f, 0.05f));
        btVector3 inertia;
        shape.calculateLocalInertia(1.0f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> links;
        std::vector<std::unique_ptr<btHingeConstraint>> hinges;
        for (int i = 0; i < kLinks; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(LinkX(i), 0, 0));
            // The kit's default angular damping of 0.05 a second, as the kit
            // hands it to Bullet for this step.
            info.m_angularDamping = 1.0f - std::pow(1.0f - 0.05f * kDt, 1.0f / kDt);
            links.emplace_back(new btRigidBody(info));
            // Links do not collide with each other.
            world.addRigidBody(links.back().get(), 2, 1);
        }
        for (int i = 0; i < kLinks; ++i)
        {
            const btTransform frameA(btQuaternion::getIdentity(), btVector3(-kSpacing * 0.5f, 0, 0));
            btRigidBody& a = *links[size_t(i)];
            btRigidBody& b = i > 0 ? *links[size_t(i - 1)] : btTypedConstraint::getFixedBody();
            const btTransform frameB(btQuaternion::getIdentity(),
                                     i > 0 ? btVector3(kSpacing * 0.5f, 0, 0) : btVector3(LinkX(0) - kSpacing * 0.5f, 0, 0));
            hinges.emplace_back(new btHingeConstraint(a, b, frameA, frameB, false));
            btHingeConstraint& hinge = *hinges.back();
            hinge.setOverrideNumSolverIterations(kJointIterations);
            for (int axis = 0; axis < 6; ++axis)
            {
                hinge.setParam(BT_CONSTRAINT_ERP, kJointErrorReduction, axis);
                hinge.setParam(BT_CONSTRAINT_STOP_ERP, kJointErrorReduction, axis);
            }
            world.addConstraint(&hinge, true);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        tip = links.back()->getWorldTransform().getOrigin().y();
        for (auto& hinge : hinges)
            world.removeConstraint(hinge.get());
        for (auto& link : links)
            world.removeRigidBody(link.get());
        state.ResumeTiming();
    }
    state.counters["tip"] = tip;
}
} // namespace

BENCHMARK(BM_KitHingeChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletHingeChain)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
