// 10,000 raycasts into a scene of 1,000 static colliders, and the
// tessellation of a 10,000-point path.
//
// BM_EngineRaycast: Physics2DManager::Raycast into a buffer of one (the
// script's Physics2D.Raycast without its managed part): the colliders holding
// the start, the library's ray over the whole segment with every fixture
// reported and filtered (trigger rule, layer mask, the Transform's depth),
// one hit per collider, sorted by fraction. BM_LibraryRaycast, the peer:
// b2World::RayCast of the same world with a closest-hit callback (each
// report clips the ray), in the same binary. Both cast the same 10,000 rays
// of length 10 from points spread over the scene. The colliders are 500
// boxes and 500 circles on the ground body, 1.5 units apart.
//
// BM_TessellatePath: a PolygonCollider2D's TessellatePaths on one path of
// 10,000 points, as a build does it: the mapping, the tessellation, the merge
// into pieces of at most 8, the validation and the library shapes; argument
// 0 a circle of radius 1000 with eight bumps of 50 (an outline's kind of
// path), 1 a star whose every other corner is reflex (radii 1000 and 900),
// the tessellator's worst kind: its sweep keeps a region open per reflex
// corner in a list it searches. BM_TessellatorOnly: the tessellator's part
// of that (GLU's triangles and the convex merge).

#include <benchmark/benchmark.h>

#include <cmath>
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
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonTessellator2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"

namespace physics2dquerybench
{
constexpr int kColliders = 1000;
constexpr int kRays = 10000;
constexpr float kRayLength = 10.0f;
constexpr int kColumns = 40;
constexpr float kSpacing = 1.5f;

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

// The scene, made once for the process: boxes and circles alternating on a
// grid of 40 columns.
void MakeScene()
{
    static bool s_Made = false;
    if (s_Made)
        return;
    s_Made = true;
    for (int i = 0; i < kColliders; ++i)
    {
        Kavio::GameObject* go = CreateGameObject("Collider", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Vector3f(float(i % kColumns) * kSpacing, float(i / kColumns) * kSpacing, 0.0f));
        if (i % 2)
            static_cast<CircleCollider2D*>(AddComponent(*go, int(ClassID::CircleCollider2D)))->SetRadius(0.4f);
        else
            static_cast<BoxCollider2D*>(AddComponent(*go, int(ClassID::BoxCollider2D)))->SetSize(Vector2f(0.8f, 0.8f));
    }
}

struct Ray2D
{
    Vector2f origin;
    Vector2f direction;
};

// The same rays for both: origins over the scene's area, directions all
// round (a small linear congruential generator).
const std::vector<Ray2D>& Rays()
{
    static std::vector<Ray2D> s_Rays;
    if (!s_Rays.empty())
        return s_Rays;
    uint32_t seed = 12345;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    const float width = kColumns * kSpacing, height = (kColliders / kColumns) * kSpacing;
    for (int i = 0; i < kRays; ++i)
    {
        const float x = next() * width, y = next() * height, angle = next() * 6.2831855f;
        s_Rays.push_back(Ray2D {Vector2f(x, y), Vector2f(std::cos(angle), std::sin(angle))});
    }
    return s_Rays;
}

void BM_EngineRaycast(benchmark::State& state)
{
    StartEngine();
    MakeScene();
    const Physics2DManager& manager = *GetPhysics2DManager();
    const std::vector<Ray2D>& rays = Rays();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Ray2D& ray : rays)
        {
            RaycastHit2D hit;
            hits += manager.Raycast(ray.origin, ray.direction, kRayLength, -1, -INFINITY, INFINITY, &hit, 1);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_EngineRaycast)->Unit(benchmark::kMillisecond);

// The library's own closest hit: every report clips the ray to it.
class ClosestHit : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        m_Fixture = fixture;
        m_Point = point;
        m_Normal = normal;
        m_Fraction = fraction;
        return fraction;
    }
    b2Fixture* m_Fixture = nullptr;
    b2Vec2 m_Point;
    b2Vec2 m_Normal;
    float m_Fraction = 1.0f;
};

void BM_LibraryRaycast(benchmark::State& state)
{
    StartEngine();
    MakeScene();
    b2World& world = *GetPhysics2DWorld();
    const std::vector<Ray2D>& rays = Rays();
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const Ray2D& ray : rays)
        {
            ClosestHit callback;
            const b2Vec2 start(ray.origin.x, ray.origin.y);
            world.RayCast(&callback, start, start + kRayLength * b2Vec2(ray.direction.x, ray.direction.y));
            hits += callback.m_Fixture != nullptr;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_LibraryRaycast)->Unit(benchmark::kMillisecond);

// 10,000 corners: a star of radii 1000 and 900, or a bumpy circle.
Polygon2D::Path TestPath(bool star)
{
    Polygon2D::Path path(kMemDefault);
    for (int i = 0; i < 10000; ++i)
    {
        const double angle = 2.0 * M_PI * double(i) / 10000.0;
        const double r = star ? ((i % 2) ? 900.0 : 1000.0) : 1000.0 + 50.0 * std::sin(8.0 * angle);
        path.push_back(Vector2f(float(r * std::cos(angle)), float(r * std::sin(angle))));
    }
    return path;
}

void BM_TessellatePath(benchmark::State& state)
{
    StartEngine();
    Kavio::GameObject* go = CreateGameObject("Star", "Transform", nullptr);
    PolygonCollider2D* polygon = static_cast<PolygonCollider2D*>(AddComponent(*go, int(ClassID::PolygonCollider2D)));
    // Off the body: only the paths matter here.
    polygon->SetEnabled(false);
    polygon->SetPath(0, TestPath(state.range(0) != 0));
    Matrix4x4f identity;
    identity.SetIdentity();
    size_t pieces = 0;
    for (auto _ : state)
    {
        std::vector<const b2Shape*> shapes;
        b2PolygonShape* block = polygon->TessellatePaths(shapes, identity);
        pieces = shapes.size();
        FreePolygonShapes(block, shapes.size());
    }
    state.counters["pieces"] = double(pieces);
    DestroyObjectChecked(go, true);
}
BENCHMARK(BM_TessellatePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TessellatorOnly(benchmark::State& state)
{
    const Polygon2D::Path path = TestPath(state.range(0) != 0);
    PolygonTessellator2D tessellator;
    int elements = 0;
    for (auto _ : state)
    {
        tessellator.AddContour(path.data(), int(path.size()));
        elements = tessellator.Tessellate(8);
        benchmark::DoNotOptimize(elements);
    }
    state.counters["pieces"] = elements;
}
BENCHMARK(BM_TessellatorOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace physics2dquerybench
