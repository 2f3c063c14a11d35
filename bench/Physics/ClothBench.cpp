// A 32 x 32 cloth (spacing 0.05, 1,922 triangles) pinned along one edge to
// a thin static box, stepped 200 times at 0.02 s as it falls and swings:
// through the component (an InteractiveCloth on a game object, its mesh
// welded and cooked, stepped by the physics manager's fixed step, the
// results processed as the cloth renderer does) against a raw Bullet soft
// body on the same mesh in the same binary (the same links, masses, solver
// iterations, damping and pinned row, stepped by hand the same way).
//
// Counter: "corner", the height of the free corner after the last step.

#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <set>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace
{
// Points per side: 31 x 31 squares of two triangles give the 1,922 triangles.
const int kSide = 32;
const float kSpacing = 0.05f;
const int kSteps = 200;
const float kDt = 0.02f;
// The component gets this height from its object's position, the raw body by adding it to each
// point, so both corners start level.
const float kHeight = 2.0f;
const float kDamping = 0.1f;
const float kThickness = 0.01f;

// Points go row by row, so the point in row r and column c has index r * 32 + c. Row 0 lies along
// the pinned edge at z 0, and the last index, 1023, is the free corner read after the steps.
std::vector<Vector3f> GridPoints()
{
    std::vector<Vector3f> points;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
            points.push_back(Vector3f(c * kSpacing, 0.0f, r * kSpacing));
    return points;
}

std::vector<uint32_t> GridTriangles()
{
    std::vector<uint32_t> indices;
    for (int r = 0; r + 1 < kSide; ++r)
        for (int c = 0; c + 1 < kSide; ++c)
        {
            // Splits a square along the diagonal b-d. The first square has corners 0, 1, 32 and 33
            // and gives the triangles (0, 32, 1) and (1, 32, 33). Both wind so that their normals
            // point up, in agreement with the mesh normals set below.
            const uint32_t a = uint32_t(r * kSide + c), b = a + 1, d = a + kSide, e = d + 1;
            indices.insert(indices.end(), {a, d, b, b, d, e});
        }
    return indices;
}

// Supplies the fixed step to the engine. The fixed time itself stays at zero throughout, since the
// benchmark drives the steps by hand.
class BenchTime : public TimeInterface
{
public:
    double GetActiveTime() override { return fixed; }
    float GetFixedDeltaTime() override { return kDt; }
    double GetFixedTime() override { return fixed; }
    float GetInverseDeltaTime() override { return 1.0f / kDt; }
    double fixed = 0.0;
};

// Done once per process, as the benchmark may be entered repeatedly. The classes are registered
// before the physics manager is produced, and the manager is in its slot before the benchmark
// fetches it.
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
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterPhysicsModule();
        }
    } startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    // Static because the interface is handed over by address and has to outlive this function.
    static BenchTime time;
    SetTimeInterface(&time);
    PhysicsManager* manager = static_cast<PhysicsManager*>(ProduceManagerFromCode(int(ClassID::PhysicsManager)));
    SetGameManagerAt(kPhysicsManagerSlot, manager);
}

void BM_ComponentCloth32(benchmark::State& state)
{
    SetUpEngine();
    const std::vector<Vector3f> points = GridPoints();
    const std::vector<uint32_t> triangles = GridTriangles();
    const std::vector<Vector3f> ups(points.size(), Vector3f(0, 1, 0));
    // The mesh is built once and shared by all iterations; the rail and the cloth are made anew
    // for each, so every run starts from the flat sheet.
    Mesh& mesh = *CreateMeshFromCode();
    mesh.SetVertices(points.data(), points.size());
    mesh.SetNormals(ups.data(), ups.size());
    mesh.SetIndices32(triangles.data(), unsigned(triangles.size()), 0, 0);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    float corner = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        Kavio::GameObject* rail = CreateGameObject("Rail", "Transform", nullptr);
        // Centres the rail on the first row: the row runs from x 0 to 1.55, so the middle is
        // 0.775.
        rail->QueryTransform()->SetPosition(Vector3f((kSide - 1) * kSpacing * 0.5f, kHeight, 0.0f));
        // The rail is 1.8 long and so reaches 0.125 past both ends of the row. Its depth of 0.01
        // is small against the spacing of 0.05, which keeps the second row clear of it.
        static_cast<BoxCollider*>(AddComponent(*rail, int(ClassID::BoxCollider)))
            ->SetSize(Vector3f(kSide * kSpacing + 0.2f, 0.01f, 0.01f));
        Kavio::GameObject* go = CreateGameObject("Flag", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Vector3f(0, kHeight, 0));
        InteractiveCloth& cloth = *static_cast<InteractiveCloth*>(AddComponent(*go, int(ClassID::InteractiveCloth)));
        cloth.SetDamping(kDamping);
        cloth.SetThickness(kThickness);
        ClothAttachment attachment;
        attachment.m_Collider = PPtr<Collider>(rail->QueryComponentExactClassID(int(ClassID::BoxCollider))->GetInstanceID());
        cloth.GetAttachedColliders().push_back(attachment);
        cloth.SetMesh(PPtr<Mesh>(mesh.GetInstanceID()));
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
        {
            // The step comes first, then its results are processed and taken, all inside the timed
            // part and once per step.
            manager.FixedUpdate();
            cloth.ProcessSimulationResults();
            cloth.ConsumeKitData();
        }
        state.PauseTiming();
        corner = cloth.GetVertices()[size_t(kSide * kSide - 1)].y;
        // Both objects go before the next iteration, otherwise an old rail and cloth would remain
        // in the scene and be stepped along with the new ones.
        DestroyObjectChecked(go);
        DestroyObjectChecked(rail);
        state.ResumeTiming();
    }
    state.counters["corner"] = corner;
}
BENCHMARK(BM_ComponentCloth32)->Unit(benchmark::kMillisecond);

// The same cloth as a raw soft body: links along the triangle edges, mass
// by area, the first row pinned, predicted, solved and integrated by hand.
void BM_RawSoftBodyCloth32(benchmark::State& state)
{
    const std::vector<Vector3f> points = GridPoints();
    const std::vector<uint32_t> triangles = GridTriangles();
    float corner = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        btSoftBodyWorldInfo info;
        info.m_sparsesdf.Initialize();
        info.m_gravity = btVector3(0, -9.81f, 0);
        info.air_density = 0.0f;
        std::vector<btVector3> x;
        for (const Vector3f& p : points)
            x.push_back(btVector3(p.x, p.y + kHeight, p.z));
        // Without a mass array Bullet gives the nodes unit masses, which setTotalMass replaces
        // further down.
        btSoftBody body(&info, int(x.size()), x.data(), nullptr);
        btSoftBody::Material* material = body.appendMaterial();
        material->m_kLST = 1.0f;
        std::set<std::pair<int, int>> edges;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            body.appendFace(int(triangles[t]), int(triangles[t + 1]), int(triangles[t + 2]), material);
            for (int e = 0; e < 3; ++e)
            {
                int a = int(triangles[t + e]), b = int(triangles[t + (e + 1) % 3]);
                // Ordering the two ends makes (1, 32) and (32, 1) the same key, so an edge shared
                // by two triangles yields one link. That leaves 2,945 links from 5,766 triangle
                // sides; doubled links would be solved twice in each pass.
                if (a > b)
                    std::swap(a, b);
                if (edges.insert({a, b}).second)
                    body.appendLink(a, b, material);
            }
        }
        const float area = (kSide - 1) * (kSide - 1) * kSpacing * kSpacing;
        // The total is 31 * 31 * 0.0025 = 2.4025, one unit of mass per unit of area. The second
        // argument shares it out by the faces, so nodes on the border get less than inner ones.
        body.setTotalMass(area, true);
        body.m_cfg.kDP = kDamping;
        body.m_cfg.piterations = 5;
        body.m_cfg.aeromodel = btSoftBody::eAeroModel::V_Point;
        body.getCollisionShape()->setMargin(kThickness);
        // Zero mass means zero inverse mass, which the solver cannot move. This has to follow
        // setTotalMass, which would give the row its mass back.
        for (int c = 0; c < kSide; ++c)
            body.setMass(c, 0.0f);
        // Taken after the masses are final, because the pose weights are derived from them.
        body.setPose(true, false);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
        {
            // The order matters: the prediction moves the nodes under gravity, and the solver then
            // pulls those predicted positions back to the link lengths. Normals and bounds are
            // refreshed last, from the settled positions.
            body.predictMotion(kDt);
            body.solveConstraints();
            body.integrateMotion();
            body.updateNormals();
            body.updateBounds();
        }
        state.PauseTiming();
        corner = body.m_nodes[kSide * kSide - 1].m_x.y();
        state.ResumeTiming();
    }
    state.counters["corner"] = corner;
}
BENCHMARK(BM_RawSoftBodyCloth32)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
