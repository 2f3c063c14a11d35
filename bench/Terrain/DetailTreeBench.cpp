// Terrain details and trees: one detail patch's mesh arrays built from its
// counts beside a plain loop writing the same number of vertices (the same
// generator calls and arithmetic, no heightmap, no noise, no prototype
// lookups), and the tree renderer's cell cull of 10,000 trees beside
// testing every tree's distance and box against the frustum, in the same
// binary.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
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
            RegisterTextureClasses();
            RegisterShaderClasses();
            RegisterMeshClass();
            RegisterRendererClasses();
            RegisterCameraClass();
            RegisterTerrainModule();
        }
    } startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
}

TerrainData* NewTerrain()
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(129);
    data->GetHeightmap().SetSize(Vector3f(1024.0f, 100.0f, 1024.0f));
    return data;
}

// One patch of 32 x 32 texels, 1 to 4 grass quads each (about 10,000
// vertices).
TerrainData* GrassTerrain()
{
    static TerrainData* s_Data = nullptr;
    if (s_Data)
        return s_Data;
    StartEngine();
    s_Data = NewTerrain();
    DetailDatabase& details = s_Data->GetDetailDatabase();
    details.SetDetailResolution(32, 32);
    DetailPrototype grass;
    grass.renderMode = 0;
    DetailDatabase::SetBillboardQuad(grass);
    details.GetDetailPrototypes() = {grass};
    std::vector<int> counts(32 * 32);
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = 1 + int(i % 4);
    details.SetLayers(0, 0, 32, 32, 0, counts.data());
    return s_Data;
}

void BM_DetailPatchArrays(benchmark::State& state)
{
    DetailDatabase& details = GrassTerrain()->GetDetailDatabase();
    DetailDatabase::PatchArrays arrays;
    for (auto _ : state)
    {
        details.BuildPatchArrays(0, 0, Vector3f(1024, 100, 1024), 0, 1.0f, arrays);
        benchmark::DoNotOptimize(arrays.positions.data());
    }
    state.counters["vertices"] = double(arrays.positions.size());
}
BENCHMARK(BM_DetailPatchArrays);

// The same vertices written plainly: two generator numbers a quad, four
// positions, normals, colours, uvs, tangents and six indices.
void BM_DetailPlainLoop(benchmark::State& state)
{
    DetailDatabase::PatchArrays arrays;
    DetailDatabase& details = GrassTerrain()->GetDetailDatabase();
    details.BuildPatchArrays(0, 0, Vector3f(1024, 100, 1024), 0, 1.0f, arrays);
    const size_t quads = arrays.positions.size() / 4;
    for (auto _ : state)
    {
        arrays.positions.clear();
        arrays.normals.clear();
        arrays.colors.clear();
        arrays.uvs.clear();
        arrays.uvs2.clear();
        arrays.tangents.clear();
        arrays.indices.clear();
        DetailDatabase::Random random;
        for (size_t q = 0; q < quads; ++q)
        {
            if (q % 4 == 0)
                random.Seed(uint32_t(q));
            const float u = random.NextFloat(), w = random.NextFloat();
            const Vector3f p(1024.0f * u, 0.0f, 1024.0f * w);
            for (int c = 0; c < 4; ++c)
            {
                arrays.positions.push_back(p);
                arrays.normals.push_back(Vector3f(0, 1, 0));
                arrays.colors.push_back(PackedColorRGBA(255, 255, 255, 255));
                arrays.uvs.push_back(Vector2f(float(c & 1), float(c >> 1)));
                arrays.uvs2.push_back(Vector2f(u, w));
                arrays.tangents.push_back(Vector4f(c < 2 ? -0.5f : 0.5f, float(c & 1), 0, 0));
            }
            const uint16_t first = uint16_t(q * 4);
            for (uint16_t index : {0, 1, 2, 2, 3, 0})
                arrays.indices.push_back(uint16_t(first + index));
        }
        benchmark::DoNotOptimize(arrays.positions.data());
    }
    state.counters["vertices"] = double(arrays.positions.size());
}
BENCHMARK(BM_DetailPlainLoop);

// 10,000 trees of one prototype on a 100 x 100 grid over the terrain; a
// camera in its middle looking along +z with a 60-degree view.
struct Forest
{
    TerrainData* data = nullptr;
    TreeRenderer* renderer = nullptr;
    Plane planes[6];
    Vector3f eye = Vector3f(512.0f, 10.0f, 512.0f);
};

Forest& TheForest()
{
    static Forest s_Forest;
    if (s_Forest.renderer)
        return s_Forest;
    StartEngine();
    s_Forest.data = NewTerrain();
    Kavio::GameObject* prefab = CreateGameObject("Pine", "Transform", nullptr);
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*prefab, int(ClassID::MeshFilter)));
    Renderer* meshRenderer = static_cast<Renderer*>(AddComponent(*prefab, int(ClassID::MeshRenderer)));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    const Vector3f corners[3] = {Vector3f(-1, 0, -1), Vector3f(1, 8, 1), Vector3f(0, 4, 0)};
    mesh->SetVertices(corners, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    mesh->SetIndices32(triangle, 3, 0, 0);
    mesh->RecalculateBounds();
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    meshRenderer->SetMaterialCount(1);
    meshRenderer->SetMaterial(PPtr<Material>(Material::CreateMaterial(nullptr, 0)), 0);
    TreeDatabase& trees = s_Forest.data->GetTreeDatabase();
    TreePrototype pine;
    pine.prefab = PPtr<Kavio::GameObject>(prefab);
    trees.SetTreePrototypes({pine});
    for (int z = 0; z < 100; ++z)
        for (int x = 0; x < 100; ++x)
        {
            TreeInstance tree;
            tree.position = Vector3f((float(x) + 0.5f) / 100.0f, 0.0f, (float(z) + 0.5f) / 100.0f);
            trees.GetInstances().push_back(tree);
        }
    // With render textures the imposters exist: trees reach 5000, those
    // beyond 55 are billboards (the strips are not rendered here).
    gGraphicsCaps.hasRenderToTexture = true;
    s_Forest.renderer = new TreeRenderer(trees, Vector3f::zero, -1);
    s_Forest.renderer->SetDistances(50.0f, 5000.0f, 5.0f);
    // View space looks down -z: world z is flipped about the eye.
    Matrix4x4f clip, view;
    clip.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    view.SetTranslate(-s_Forest.eye);
    view.Get(2, 2) = -1.0f;
    view.Get(2, 3) = s_Forest.eye.z;
    clip *= view;
    ExtractProjectionPlanes(clip, s_Forest.planes);
    return s_Forest;
}

void BM_TreeCellCull(benchmark::State& state)
{
    Forest& forest = TheForest();
    std::vector<int> individual;
    for (auto _ : state)
    {
        forest.renderer->CullFrame(forest.eye, forest.planes, individual);
        benchmark::DoNotOptimize(forest.renderer->GetMeshCandidates().data());
    }
    state.counters["meshes"] = double(forest.renderer->GetMeshCandidates().size());
    state.counters["cells"] = double(forest.renderer->GetVisibleCells().size());
    state.counters["billboards"] = double(individual.size());
}
BENCHMARK(BM_TreeCellCull);

// Every tree's distance and box tested on its own, sorted as the cells
// sort them: within the cross-fade's end a mesh, beyond it a billboard when
// its box is in view.
void BM_TreeEveryTreeCull(benchmark::State& state)
{
    Forest& forest = TheForest();
    std::vector<int> meshes, billboards;
    const int count = int(forest.data->GetTreeDatabase().GetInstances().size());
    for (auto _ : state)
    {
        meshes.clear();
        billboards.clear();
        for (int i = 0; i < count; ++i)
        {
            const Vector3f base = forest.renderer->BasePosition(i);
            const float dx = base.x - forest.eye.x, dz = base.z - forest.eye.z;
            const float d = dx * dx + dz * dz;
            if (d >= 5000.0f * 5000.0f)
                continue;
            if (d <= 55.0f * 55.0f)
                meshes.push_back(i);
            else if (IntersectAABBFrustumFull(forest.renderer->TreeBox(i), forest.planes))
                billboards.push_back(i);
        }
        benchmark::DoNotOptimize(meshes.data());
        benchmark::DoNotOptimize(billboards.data());
    }
    state.counters["meshes"] = double(meshes.size());
    state.counters["billboards"] = double(billboards.size());
}
BENCHMARK(BM_TreeEveryTreeCull);
} // namespace

BENCHMARK_MAIN();
