// 1,000 boxes settling on the ground, 300 fixed steps of 0.02 s from rest,
// through the engine against the library alone.
//
// BM_EngineSettle: Rigidbody2D and BoxCollider2D components on game objects,
// stepped by the 2D manager's fixed step (the library's step with the
// engine's contact filter and listener, the end of the kinematic moves, the
// write-back of every awake body into its Transform, and the dispatch of the
// collision messages, which no script receives). BM_EngineSceneLibraryStep:
// the same components, their world stepped by b2World::Step alone (the
// filter and listener still called): what the manager's own phases cost.
// BM_LibrarySettle, the peer: the same scene made directly in a b2World of
// the same library build (same shapes, masses and friction) and stepped with
// b2World::Step alone, in one world kept for the run as the engine keeps its
// world; BM_LibrarySettleFreshWorld makes a new world for every iteration.
// Every benchmark builds and destroys its scene outside the timing.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kSteps = 300;
constexpr float kStep = 0.02f;

// Box i: 100 to a row, 10 rows 1.02 apart, the lowest 0.02 above the
// ground: columns of ten that fall a little, settle and go to sleep.
b2Vec2 BoxPosition(int i)
{
    return b2Vec2(float(i % 100) * 1.1f - 55.0f, 0.52f + float(i / 100) * 1.02f);
}

// A box as the box collider builds it: its corners from (-h, -h)
// counter-clockwise, through b2PolygonShape::Set.
b2PolygonShape BoxShape(const b2Vec2& centre, float halfWidth, float halfHeight)
{
    const b2Vec2 corners[4] = {centre + b2Vec2(-halfWidth, -halfHeight), centre + b2Vec2(halfWidth, -halfHeight),
                               centre + b2Vec2(halfWidth, halfHeight), centre + b2Vec2(-halfWidth, halfHeight)};
    b2PolygonShape shape;
    shape.Set(corners, 4);
    return shape;
}

void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterPhysics2DModule();
        }
    } startup;
    RunClassStartup(startup);
    SetGameManagerAt(kPhysics2DSettingsSlot, ProduceManagerFromCode(int(ClassID::Physics2DSettings)));
}

// The engine's scene; `libraryOnly` steps its world with b2World::Step alone
// (what the engine adds to the step, measured apart).
void EngineSettle(benchmark::State& state, bool libraryOnly)
{
    StartEngine();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Kavio::GameObject*> objects;
        Kavio::GameObject* ground = CreateGameObject("Ground", "Transform", nullptr);
        ground->QueryTransform()->SetPosition(Vector3f(0.0f, -1.0f, 0.0f));
        static_cast<BoxCollider2D*>(AddComponent(*ground, int(ClassID::BoxCollider2D)))->SetSize(Vector2f(200.0f, 2.0f));
        objects.push_back(ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            Kavio::GameObject* box = CreateGameObject("Box", "Transform", nullptr);
            const b2Vec2 p = BoxPosition(i);
            box->QueryTransform()->SetPosition(Vector3f(p.x, p.y, 0.0f));
            AddComponent(*box, int(ClassID::Rigidbody2D));
            AddComponent(*box, int(ClassID::BoxCollider2D));
            objects.push_back(box);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
        {
            if (libraryOnly)
                GetPhysics2DWorld()->Step(kStep, 8, 3);
            else
                Physics2DFixedUpdateHook();
        }
        state.PauseTiming();
        for (Kavio::GameObject* object : objects)
            DestroyObjectChecked(object, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void BM_EngineSettle(benchmark::State& state)
{
    EngineSettle(state, false);
}
BENCHMARK(BM_EngineSettle)->Unit(benchmark::kMillisecond);

void BM_EngineSceneLibraryStep(benchmark::State& state)
{
    EngineSettle(state, true);
}
BENCHMARK(BM_EngineSceneLibraryStep)->Unit(benchmark::kMillisecond);

// The engine's scene made directly in the library: the ground body (the
// world's first) carries the static box; the boxes' bodies, fixtures and mass
// data are the engine's. Answers the bodies and the ground's fixture.
std::vector<b2Body*> MakeLibraryScene(b2World& world, b2Body* ground, b2Fixture*& groundBox)
{
    const b2PolygonShape groundShape = BoxShape(b2Vec2(0.0f, -1.0f), 100.0f, 1.0f);
    b2FixtureDef groundFixture;
    groundFixture.shape = &groundShape;
    groundFixture.friction = 0.4f;
    groundFixture.density = 1.0f;
    groundBox = ground->CreateFixture(&groundFixture);
    std::vector<b2Body*> bodies;
    for (int i = 0; i < kBoxes; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = BoxPosition(i);
        def.angularDamping = 0.05f;
        b2Body* body = world.CreateBody(&def);
        const b2PolygonShape shape = BoxShape(b2Vec2(0.0f, 0.0f), 0.5f, 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.friction = 0.4f;
        body->CreateFixture(&fixture);
        // Mass 1, inertia m + 0.1 about the centre, as the engine gives.
        b2MassData mass;
        mass.mass = 1.0f;
        mass.center = body->GetLocalCenter();
        mass.I = 1.1f + b2Dot(mass.center, mass.center);
        body->SetMassData(&mass);
        bodies.push_back(body);
    }
    return bodies;
}

// The peer: one world for the whole run, as the engine keeps its one 2D world
// for the process; each iteration's scene is made in it and destroyed again.
void BM_LibrarySettle(benchmark::State& state)
{
    static b2World* s_World = nullptr;
    if (!s_World)
    {
        s_World = new b2World(b2Vec2(0.0f, -9.81f));
        const b2BodyDef groundDef;
        s_World->CreateBody(&groundDef);
    }
    b2World& world = *s_World;
    b2Body* ground = world.GetBodyList();
    for (auto _ : state)
    {
        state.PauseTiming();
        b2Fixture* groundBox = nullptr;
        const std::vector<b2Body*> bodies = MakeLibraryScene(world, ground, groundBox);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.Step(kStep, 8, 3);
        state.PauseTiming();
        for (b2Body* body : bodies)
            world.DestroyBody(body);
        ground->DestroyFixture(groundBox);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_LibrarySettle)->Unit(benchmark::kMillisecond);

// The same in a world made afresh for every iteration: its bodies, fixtures
// and contacts lie in the library's block allocator in creation order, which
// a world that has made and destroyed scenes before no longer offers.
void BM_LibrarySettleFreshWorld(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -9.81f)));
        const b2BodyDef groundDef;
        b2Fixture* groundBox = nullptr;
        MakeLibraryScene(*world, world->CreateBody(&groundDef), groundBox);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world->Step(kStep, 8, 3);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_LibrarySettleFreshWorld)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
