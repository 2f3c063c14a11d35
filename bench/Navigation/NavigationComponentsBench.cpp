// The navigation components against the library work they add to, in one
// binary:
// - carving: one 32 x 32-cell tile reloaded from its baked data and carved
//   under three boxes, against reloading the baked tile alone;
// - the frame step: NavMeshManager::Update with 200 agents (the link
//   snapshot, carving and link checks, the crowd, the agents' post-crowd and
//   transform updates), against the crowd update alone on the same agents.
// Agents are given new destinations across the mesh every 100 frames (not
// timed), so both sides measure walking crowds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/TileCarving.h"

namespace
{
// FloorSet writes a one-tile mesh set in memory that both comparisons load. TileRebuild reloads
// that tile in each pass and carves it or not, so the two results differ by the cost of carving.
// FrameStep puts the same data behind the navigation settings, creates agents on it and then steps
// either the manager or its crowd. StartEngine has to run before either of them creates engine
// objects.
const int kCells = 32;
const int kAgents = 200;
const float kFrame = 0.02f;

// One tile of 32 x 32 unit squares in a one-tile set ('MSET', version 1).
std::vector<uint8_t> FloorSet()
{
    NavTest::TileRecipe recipe;
    recipe.rows.assign(kCells, std::string(kCells, '.'));
    const std::vector<uint8_t> tile = NavTest::BuildTile(recipe);
    std::vector<uint8_t> blob;
    // Writes the lowest byte first whatever the machine's byte order: 0x4D534554 becomes the bytes
    // 54 45 53 4D.
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(uint8_t(v >> (8 * i)));
    };
    auto real = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    word(0x4D534554u);
    word(1);
    word(1);
    for (float f : {0.0f, 0.0f, 0.0f, float(kCells), float(kCells)})
        real(f);
    word(1);
    // 1,024 is 2 to the power of 10, which is why the salt in the reference below starts at bit
    // 10.
    word(1024);
    word(1u << 10); // slot 0, salt 1, 10 polygon bits
    word(uint32_t(tile.size()));
    blob.insert(blob.end(), tile.begin(), tile.end());
    return blob;
}

// Returns at once after the first call, since both benchmark bodies call it and classes are to be
// registered once per process.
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
            // The base registration runs first and the navigation module is added to it; without
            // the base call the override would replace it.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterNavigationModule();
        }
    } startup;
    RunClassStartup(startup);
}

CarveObstacle Box(float x, float z)
{
    CarveObstacle obstacle {};
    // No rotation or scale: the last four values carry the position, with the box centred at
    // height 0.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0.0f, z, 1};
    std::memcpy(obstacle.shape.matrix, m, sizeof(m));
    obstacle.shape.extents = Vector3f(1.5f, 0.5f, 1.5f);
    // The bounds are derived from the shape, so the matrix and extents have to be filled in before
    // this.
    obstacle.bounds = ComputeCarveBounds(obstacle.shape);
    return obstacle;
}

void TileRebuild(benchmark::State& state, bool carve)
{
    StartEngine();
    const std::vector<uint8_t> blob = FloorSet();
    TiledNavMesh* mesh = CreateTiledNavMesh();
    mesh->InitFromSet(blob.data(), int(blob.size()));
    // The fractional centres keep the sides of the boxes off the whole-unit lines of the floor, so
    // carving has to cut through squares.
    const std::vector<CarveObstacle> boxes = {Box(8.3f, 8.3f), Box(16.7f, 20.1f), Box(24.2f, 10.6f)};
    int polygons = 0;
    for (auto _ : state)
    {
        // Restores the baked tile, so each carve starts from the uncarved floor and not from the
        // previous pass's result.
        mesh->ReloadTileFromSet(blob.data(), int(blob.size()), 0);
        if (carve)
            CarveTile(*mesh, 0, boxes);
        // The tile is fetched from the mesh again in each pass, because a pointer kept from before
        // could be out of date after a reload or a carve.
        polygons = mesh->GetTile(0)->header->polyCount;
    }
    state.counters["polygons"] = polygons;
    DestroyTiledNavMesh(mesh);
}
void BM_CarveTileUnderThreeBoxes(benchmark::State& state) { TileRebuild(state, true); }
void BM_ReloadBakedTileAlone(benchmark::State& state) { TileRebuild(state, false); }
BENCHMARK(BM_CarveTileUnderThreeBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadBakedTileAlone)->Unit(benchmark::kMicrosecond);

// Sets up the mesh data, then the settings that refer to it, then the agents, so the agents are
// created when there is a mesh to stand on. Both variants run this same setup and differ in the
// one call inside the timed loop.
void FrameStep(benchmark::State& state, bool crowdOnly)
{
    StartEngine();
    const std::vector<uint8_t> blob = FloorSet();
    NavMesh* navMesh = static_cast<NavMesh*>(Object::Produce(ClassID::NavMesh, 0, kMemBaseObject, kCreateObjectDefault));
    navMesh->SetMeshData(blob.data(), blob.size());
    NavMeshSettings* settings = static_cast<NavMeshSettings*>(ProduceManagerFromCode(int(ClassID::NavMeshSettings)));
    SetGameManagerAt(kNavMeshSettingsSlot, settings);
    settings->SetNavMesh(PPtr<NavMesh>(navMesh));
    settings->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kAgents; ++i)
    {
        Kavio::GameObject* go = CreateGameObject("Agent", "Transform", nullptr);
        // Places the agents in 10 rows of 20, 1.5 units apart. The last one, number 199, stands at
        // x = 29 and z = 14, inside the 32-unit floor.
        go->QueryTransform()->SetPosition(Vector3f(0.5f + float(i % 20) * 1.5f, 0.0f, 0.5f + float(i / 20) * 1.5f));
        agents.push_back(static_cast<NavMeshAgent*>(AddComponent(*go, int(ClassID::NavMeshAgent))));
    }
    NavMeshManager& manager = *GetNavMeshManager();
    CrowdManager& crowd = *manager.GetCrowd();
    int frame = 0;
    for (auto _ : state)
    {
        // The test sees the value before the increment, so destinations are set ahead of the first
        // update and again at frames 100, 200 and so on. The formulas below see it after the
        // increment: agent 0 is sent to (2, 1) first and to (12, 4) a hundred frames later.
        // Results stay between 1 and 30, on the floor.
        if (frame++ % 100 == 0)
        {
            state.PauseTiming();
            for (int i = 0; i < kAgents; ++i)
            {
                const float x = float((i * 7 + frame) % 30) + 1.0f;
                const float z = float((i * 13 + frame / 3) % 30) + 1.0f;
                agents[size_t(i)]->SetDestination(Vector3f(x, 0.0f, z));
            }
            state.ResumeTiming();
        }
        if (crowdOnly)
            crowd.UpdateCrowd(kFrame, nullptr);
        else
            manager.Update(kFrame);
    }
    state.counters["agents"] = kAgents;
    // Teardown goes against the order of setup: agents first, then the manager slot is cleared so
    // it does not point to deleted settings, then the settings, and last the mesh they refer to.
    for (NavMeshAgent* agent : agents)
        DestroyGameObjectHierarchy(agent->GetGameObject());
    SetGameManagerAt(kNavMeshSettingsSlot, nullptr);
    Object::Delete(settings);
    Object::Delete(navMesh);
}
void BM_ManagerUpdate200Agents(benchmark::State& state) { FrameStep(state, false); }
void BM_CrowdUpdateAlone200Agents(benchmark::State& state) { FrameStep(state, true); }
BENCHMARK(BM_ManagerUpdate200Agents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrowdUpdateAlone200Agents)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
