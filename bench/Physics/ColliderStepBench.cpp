// 1,000 unit boxes in 200 stacks of five on a static box, stepped 300 times
// at 0.02 s (they settle and fall asleep): through the components (game
// objects with a Rigidbody and a BoxCollider each, the physics manager's
// fixed step with its write-back to the transforms, every body asking for
// all three contact events, the report sinks and the dispatch of the
// collision messages) against raw Bullet on the same scene in the same
// binary (box shapes, the same solver iterations, slop, damping, friction,
// sleep thresholds and delay). And the cooking of a mesh of 65,025
// vertices (extraction, welding, cooking, the tree) into a kit mesh.
//
// Counters: "asleep", the bodies asleep after the last step; "messages", the
// collision messages the dispatch sent.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The three settling benchmarks below read these constants, so changing one keeps them on the same
// scene. Values written out in the functions, such as the gravity, the ground's size and the sleep
// limits, have to be changed in each place by hand.
const int kStacks = 200;
const int kHeight = 5;
const int kSteps = 300;
const float kDt = 0.02f;
const float kSkinWidth = 0.01f;
const int kIterations = 6;
const float kFriction = 0.6f;

// Stacks 2 m apart on a 20 x 10 grid, every box turned a little.
struct Placement
{
    float x, y, z, angle;
};
std::vector<Placement> Placements()
{
    // Centres rise by one from 0.5, so the faces of unit boxes just touch and the lowest box rests
    // on y = 0. Stack 23, level 2 gives x = 6, y = 2.5, z = 2 and an angle of 0.05, since 25 % 3
    // is 1. Neighbouring levels never share an angle.
    std::vector<Placement> out;
    for (int s = 0; s < kStacks; ++s)
        for (int level = 0; level < kHeight; ++level)
            out.push_back(Placement {float(s % 20) * 2.0f, 0.5f + float(level), float(s / 20) * 2.0f,
                                     0.05f * float((s + level) % 3)});
    return out;
}

// The step length is constant and the clock reads whatever "fixed" holds, which starts at 0 and is
// not advanced by the stepping loops here.
class BenchTime : public TimeInterface
{
public:
    double GetActiveTime() override { return fixed; }
    float GetFixedDeltaTime() override { return kDt; }
    double GetFixedTime() override { return fixed; }
    float GetInverseDeltaTime() override { return 1.0f / kDt; }
    double fixed = 0.0;
};

// A global because the message handler is a plain function with no state of its own. The benchmark
// zeroes it before the timed steps and reads it right after them.
int s_Messages = 0;
// One function serves enter, stay and exit, so the total does not tell them apart.
void CountMessage(Object*, int, MessageData&)
{
    ++s_Messages;
}

// The engine with the physics module once for the process; a counting
// receiver (class 17) on every box stands for the scripts that listen.
void SetUpEngine()
{
    // Class registration and the manager slot belong to the whole process, while several
    // benchmarks call this function. Later calls must leave the first setup alone.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    SetLogDiscarded(true);
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterPhysicsModule();
        }
        // Handlers for class 17 are registered before the base class runs its own step for this
        // stage.
        void AfterInitializeClasses() override
        {
            for (const MessageIdentifier* message : {&kEnterContact, &kStayContact, &kExitContact})
                RegisterMessageHandler(17, *message, CountMessage, kMessageCollision);
            GameObjectClassStartup::AfterInitializeClasses();
        }
    } startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    // The engine is given the address of this object, so it has to outlive the function; hence
    // static.
    static BenchTime time;
    SetTimeInterface(&time);
    PhysicsManager* manager = static_cast<PhysicsManager*>(ProduceManagerFromCode(int(ClassID::PhysicsManager)));
    SetGameManagerAt(kPhysicsManagerSlot, manager);
    manager->SetMinPenetrationForPenalty(kSkinWidth);
    manager->SetSolverIterationCount(kIterations);
    PhysicsKit::MaterialDesc material;
    material.dynamicFriction = material.staticFriction = kFriction;
    // This sets the friction in the manager's scene only. The kit benchmark creates scenes of its
    // own and loads the same values there again.
    GetPhysicsScene()->GetMaterialFromIndex(0)->LoadFromDesc(material);
}

// Turns the object about the y axis: the quaternion takes half the angle, so 0.1 gives (0,
// 0.04998, 0, 0.99875). The caller has to destroy the object.
Kavio::GameObject& NewObject(const Vector3f& position, float angle)
{
    Kavio::GameObject* go = CreateGameObject("Box", "Transform", nullptr);
    go->QueryTransform()->SetPositionAndRotation(position, Quaternionf(0, std::sin(angle / 2), 0, std::cos(angle / 2)));
    return *go;
}

void BM_ComponentsBoxStacksSettle(benchmark::State& state)
{
    SetUpEngine();
    const std::vector<Placement> placements = Placements();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    // Both are overwritten in each iteration, so the counters show the last one and not a sum.
    long asleep = 0;
    int messages = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Kavio::GameObject& ground = NewObject(Vector3f(19, -0.5f, 9), 0.0f);
        // SetSize takes full lengths, where the Bullet and kit versions give half extents of 30,
        // 0.5 and 20. Centred at (19, -0.5, 9), the box has its top at y = 0 and reaches 11 m past
        // the outer stack centres on every side. It gets no Rigidbody.
        static_cast<BoxCollider*>(AddComponent(ground, int(ClassID::BoxCollider)))->SetSize(Vector3f(60, 1, 40));
        std::vector<Rigidbody*> bodies;
        for (const Placement& p : placements)
        {
            Kavio::GameObject& go = NewObject(Vector3f(p.x, p.y, p.z), p.angle);
            Rigidbody* body = static_cast<Rigidbody*>(AddComponent(go, int(ClassID::Rigidbody)));
            AddComponent(go, int(ClassID::BoxCollider));
            AddComponent(go, 17);
            body->OnMessageMaskChanged(3u);
            bodies.push_back(body);
        }
        // Zeroed after the scene is built, so that neither the building nor the previous
        // iteration's teardown adds to the count.
        s_Messages = 0;
        state.ResumeTiming();
        // 300 steps of 0.02 s make 6 s of simulated time.
        for (int i = 0; i < kSteps; ++i)
            manager.FixedUpdate();
        state.PauseTiming();
        asleep = 0;
        for (Rigidbody* body : bodies)
            asleep += body->GetActor()->IsSleeping() ? 1 : 0;
        // Copied before the objects go, so messages sent by their destruction cannot enter the
        // result.
        messages = s_Messages;
        for (Rigidbody* body : bodies)
            DestroyObjectChecked(&body->GetGameObject());
        // The manager's scene is shared by all iterations. Boxes or ground left behind would
        // overlap those of the next one.
        DestroyObjectChecked(&ground);
        state.ResumeTiming();
    }
    state.counters["asleep"] = double(asleep);
    state.counters["messages"] = double(messages);
}
BENCHMARK(BM_ComponentsBoxStacksSettle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawBulletBoxStacksSettle(benchmark::State& state)
{
    const std::vector<Placement> placements = Placements();
    long asleep = 0;
    // The kit sleeps a body 0.4 s after it came to rest: the same delay here.
    const btScalar savedDeactivationTime = gDeactivationTime;
    gDeactivationTime = 0.4f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The world keeps pointers to the four objects above it, and being declared last of the
        // five it is destroyed first.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = kIterations;
        // Half the skin width, 0.005 m, is the penetration the solver leaves uncorrected.
        world.getSolverInfo().m_linearSlop = kSkinWidth * 0.5f;
        btBoxShape groundShape(btVector3(30, 0.5f, 20));
        // Mass 0 makes the body static. Its transform is set before it joins the world, so the
        // broadphase gets the bounds of the final place.
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(19, -0.5f, 9)));
        // Bullet multiplies the two frictions: sqrt (0.6) each gives 0.6.
        ground.setFriction(std::sqrt(kFriction));
        world.addRigidBody(&ground);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        // For a unit cube of mass 1 this gives 1/6 on each axis. All 1,000 bodies share the one
        // shape and the one inertia.
        boxShape.calculateLocalInertia(1.0f, inertia);
        std::vector<btRigidBody*> bodies;
        for (const Placement& p : placements)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
            // With no motion state, the body takes its starting pose from this field.
            info.m_startWorldTransform =
                btTransform(btQuaternion(btVector3(0, 1, 0), p.angle), btVector3(p.x, p.y, p.z));
            info.m_friction = std::sqrt(kFriction);
            btRigidBody* body = new btRigidBody(info);
            // The angular damping of 0.05 per second over steps of 0.02 s.
            body->setDamping(0.0f, 1.0f - std::pow(1.0f - 0.05f * kDt, 1.0f / kDt));
            // Linear and angular speed limits: a body has to stay under both for gDeactivationTime
            // before it may sleep.
            body->setSleepingThresholds(0.15f, 0.14f);
            world.addRigidBody(body);
            bodies.push_back(body);
        }
        state.ResumeTiming();
        // With zero substeps Bullet advances by exactly the time given, one step a call. Its
        // accumulator is bypassed, so rounding cannot drop or double a step.
        for (int i = 0; i < kSteps; ++i)
            world.stepSimulation(kDt, 0, kDt);
        state.PauseTiming();
        asleep = 0;
        for (btRigidBody* body : bodies)
        {
            // Bullet puts a whole island of touching bodies to sleep together, so one restless box
            // keeps its stack awake. Bodies that merely want to sleep are in another state and are
            // not counted.
            asleep += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
            world.removeRigidBody(body);
            delete body;
        }
        // The ground and the shapes are declared after the world and so destroyed before it. The
        // body must leave the world first, or the world's destructor would reach a dead object.
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
    gDeactivationTime = savedDeactivationTime;
    state.counters["asleep"] = double(asleep);
}
BENCHMARK(BM_RawBulletBoxStacksSettle)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same scene in the kit alone (its actors, filters, reports to a sink
// that counts them): what the kit adds to Bullet, apart from what the
// components add to the kit.
class CountingSink : public PhysicsKit::ContactReport
{
public:
    void OnContactNotify(const PhysicsKit::ContactPair&, uint32_t) override { ++reports; }
    long reports = 0;
};

void BM_KitBoxStacksSettle(benchmark::State& state)
{
    // The SDK comes from the engine's setup, so this call is needed even when a filter runs this
    // benchmark alone.
    SetUpEngine();
    const std::vector<Placement> placements = Placements();
    PhysicsKit::SDK& sdk = *GetPhysicsSDK();
    long asleep = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PhysicsKit::SceneDesc sceneDesc;
        sceneDesc.gravity = PhysicsKit::Vec3 {0, -9.81f, 0};
        PhysicsKit::Scene* scene = sdk.CreateScene(sceneDesc);
        PhysicsKit::MaterialDesc material;
        material.dynamicFriction = material.staticFriction = kFriction;
        scene->GetMaterialFromIndex(0)->LoadFromDesc(material);
        scene->SetActorGroupPairFlags(0, 0, PhysicsKit::kNotifyOnStartTouch | PhysicsKit::kNotifyOnEndTouch |
                                                PhysicsKit::kNotifyOnTouch);
        // The scene holds the address of this local, so the scene is released at the end of the
        // iteration while the sink still exists.
        CountingSink sink;
        scene->SetUserContactReport(&sink);
        PhysicsKit::ShapeDesc groundBox;
        groundBox.dimensions = PhysicsKit::Vec3 {30, 0.5f, 20};
        // Descriptions refer to their shapes through an array of pointers. The array and the
        // shapes must live until CreateActor returns.
        const PhysicsKit::ShapeDesc* groundShapes[] = {&groundBox};
        PhysicsKit::ActorDesc groundDesc;
        groundDesc.globalPose.position = PhysicsKit::Vec3 {19, -0.5f, 9};
        groundDesc.shapes = groundShapes;
        groundDesc.shapeCount = 1;
        scene->CreateActor(groundDesc);
        PhysicsKit::ShapeDesc box;
        box.dimensions = PhysicsKit::Vec3 {0.5f, 0.5f, 0.5f};
        const PhysicsKit::ShapeDesc* boxShapes[] = {&box};
        // One body description serves every box; the ground's description has none, which makes it
        // static.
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
            // These three calls together make one step, and the results are fetched before the
            // next Simulate.
            scene->Simulate(kDt);
            scene->FlushStream();
            scene->FetchResults();
        }
        state.PauseTiming();
        asleep = 0;
        // Read before ReleaseScene, as the actors are not released one by one and their pointers
        // are not used after it.
        for (PhysicsKit::Actor* body : bodies)
            asleep += body->IsSleeping() ? 1 : 0;
        sdk.ReleaseScene(*scene);
        state.ResumeTiming();
    }
    state.counters["asleep"] = double(asleep);
}
BENCHMARK(BM_KitBoxStacksSettle)->Unit(benchmark::kMillisecond)->Iterations(5);

// A 255 x 255 grid of vertices (65,025) over a wave, two triangles a cell.
void BM_CookA65025VertexMesh(benchmark::State& state)
{
    SetUpEngine();
    const int side = 255;
    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    // Filled row by row, so the vertex at (x, z) has the index z * side + x, which the triangles
    // below rely on.
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            positions.push_back(Vector3f(float(x), std::sin(float(x) * 0.1f) * std::cos(float(z) * 0.1f), float(z)));
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x)
        {
            // The corners of one cell: x = 1, z = 2 gives a = 511, b = 512, c = 766, d = 767. Both
            // triangles share the edge from b to c and are wound alike, the cross product of their
            // edges pointing towards +y. The 254 x 254 cells give 129,032 triangles.
            const uint32_t a = uint32_t(z * side + x), b = a + 1, c = a + uint32_t(side), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    Mesh& mesh = *CreateMeshFromCode();
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetIndices32(indices.data(), unsigned(indices.size()), 0, kTopologyTriangles);
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    for (auto _ : state)
    {
        // The source mesh is built once, outside the loop, so only the cooking is timed. Each
        // result is released with the timer paused, which keeps the release out of the time and
        // the meshes from piling up.
        void* cooked = CookAndCreateMesh(mesh, false, Matrix4x4f::identity, 0);
        benchmark::DoNotOptimize(cooked);
        state.PauseTiming();
        sdk->ReleaseTriangleMesh(*static_cast<PhysicsKit::TriangleMesh*>(cooked));
        state.ResumeTiming();
    }
    state.counters["vertices"] = double(positions.size());
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(BM_CookA65025VertexMesh)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

// Supplies main, which runs the registered benchmarks that pass the command line's filter.
BENCHMARK_MAIN();
