// 1,000 boxes settling on the ground, 300 fixed steps of 0.02 s from rest,
// through the engine against the library alone.
//
// BM_EngineSettle: Rigidbody2D and BoxCollider2D components on game objects,
// stepped by the 2D manager's fixed step (the library's step, the end of the
// kinematic moves, the write-back of every awake body into its Transform,
// the contact listener's records and the dispatch of the collision messages,
// which no script receives). BM_LibrarySettle: the same scene made directly
// in a b2World of the same library build (same bodies, fixtures, masses and
// friction) and stepped with b2World::Step alone: the peer. Both build their
// scene outside the timing.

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

// Box i: 40 to a row, rows 1.05 apart, every row shifted a little.
b2Vec2 BoxPosition(int i)
{
    return b2Vec2(float(i % 40) * 1.1f - 22.0f + 0.05f * float(i / 40 % 3), 0.6f + float(i / 40) * 1.05f);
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

void BM_EngineSettle(benchmark::State& state)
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
            Physics2DFixedUpdateHook();
        state.PauseTiming();
        for (Kavio::GameObject* object : objects)
            DestroyObjectChecked(object, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_EngineSettle)->Unit(benchmark::kMillisecond);

void BM_LibrarySettle(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<b2World> made(new b2World(b2Vec2(0.0f, -9.81f)));
        b2World& world = *made;
        b2BodyDef groundDef;
        groundDef.position.Set(0.0f, -1.0f);
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(100.0f, 1.0f);
        b2FixtureDef groundFixture;
        groundFixture.shape = &groundShape;
        groundFixture.friction = 0.4f;
        ground->CreateFixture(&groundFixture);
        for (int i = 0; i < kBoxes; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = BoxPosition(i);
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
            // The engine's mass data: mass 1, inertia m + 0.1 about the centre.
            b2MassData mass;
            mass.mass = 1.0f;
            mass.center = body->GetLocalCenter();
            mass.I = 1.1f + b2Dot(mass.center, mass.center);
            body->SetMassData(&mass);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.Step(kStep, 8, 3);
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_LibrarySettle)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
