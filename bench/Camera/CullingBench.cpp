// Scene culling and mesh batching against their peers.
//
// CullSceneFrustum: 10,000 and 100,000 nodes at seeded positions in a 400 m
// cube, on 32 layers (culling mask without layer 3), planar layer distances
// (spherical in the second family), culled for a camera of 60 degrees at the
// centre; the figure is ns per node. Peers in this binary: a scalar
// brute-force loop over the same nodes and bounds (the same plane, layer and
// distance tests, written plainly) and a structure-of-arrays loop over
// separate centre and extent arrays that the compiler vectorises.
//
// RenderMultiple: 300 cubes of 8 vertices as one dynamic batch against 300
// single draws, both on the logging device with logging off, without and
// with a 2 us cost per device draw.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/Tests/CubeMesh.h"

namespace
{
// Times culling and batching on state that lives for the whole process: one engine start-up, one
// cached scene and one cached set of cubes. BuildScene puts the boxes into the scene node registry
// and, in the same order, into plain arrays, then leaves the prepared culling parameters in the
// scene's output. The three culling benchmarks read those parameters, so they test the same
// planes, mask and distances over the same nodes. BM_RenderMultiple instead hands prebuilt batch
// records to the renderer and changes only the batching switch and the device's draw cost between
// runs. All set-up happens before the timed loops.
struct CullingStartup : GameObjectClassStartup
{
    // Adds to the base class's registrations instead of replacing them: the scenes below also
    // create cameras, meshes, mesh filters and mesh renderers, whose classes must be known by
    // then.
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterMeshClass();
        RegisterCameraClass();
        RegisterLODGroupClass();
        RegisterRendererClasses();
    }
};

// Stands in as the object of every BoxRenderer. StartEngineOnce sets it, so GetRendererObject must
// not be called earlier.
Kavio::GameObject* s_Holder = nullptr;

// Both BuildScene and BuildCubes call this, in whichever order the benchmarks run, and only the
// first call does the work. The flag is a plain bool, so the calls have to come from one thread,
// the one recorded here as the main thread.
void StartEngineOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    CullingStartup startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    // Comes last because creating an object with a Transform needs memory and the registered
    // classes.
    s_Holder = CreateGameObject("Holder", "Transform", nullptr);
}

// A renderer with fixed world bounds and no component: the registry's node
// and nothing else.
class BoxRenderer : public BaseRenderer, public SceneRendererLink
{
public:
    BoxRenderer(const AABB& box, int layer) : BaseRenderer(kRendererIntermediate), m_Layer(layer)
    {
        // With an identity matrix the local and the world box are the same, so one box serves for
        // both.
        m_TransformInfo.worldMatrix = Matrix4x4f::identity;
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = box;
    }
    void Render(int, const VertexChannelBindings&) override {}
    // Left empty so that the bounds given to the constructor stay as they are.
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    BaseRenderer& GetBaseRenderer() override { return *this; }
    Object& GetRendererObject() override { return *s_Holder; }
    SceneHandle GetSceneHandle() const override { return m_Handle; }
    void SetSceneHandle(SceneHandle handle) override { m_Handle = handle; }
    LODGroup* GetLODGroup() const override { return nullptr; }
    void SetLODGroup(LODGroup*) override {}
    bool GetBoundsForLODGroup(AABB&, Matrix4x4f&) override { return false; }

private:
    int m_Layer;
    // Holds what AddRenderer returned; BuildScene reads it back to take the node out of the
    // registry.
    SceneHandle m_Handle = kInvalidSceneHandle;
};

struct Scene
{
    // Owned through pointers because AddRenderer is given a reference to each box: the vector may
    // move its elements as it grows, but the boxes stay where they are.
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    Camera* camera = nullptr;
    CullingOutput output;
    // The same nodes as separate arrays, for the structure-of-arrays peer.
    std::vector<float> cx, cy, cz, ex, ey, ez;
    // One bit per node, 1 << layer, so that the mask test is a single AND.
    std::vector<uint32_t> layerBits;
};

// Returns the scene for this count and distance mode, and keeps just the latest one. Google
// Benchmark may call a benchmark function several times while it settles the iteration count;
// those calls get the cached scene back. A change of either argument rebuilds it and ends the life
// of the earlier reference.
Scene& BuildScene(int count, bool spherical)
{
    StartEngineOnce();
    static Scene* s_Scene = nullptr;
    static int s_Count = 0;
    static bool s_Spherical = false;
    if (s_Scene && s_Count == count && s_Spherical == spherical)
        return *s_Scene;
    if (s_Scene)
    {
        // The nodes leave the registry before their renderers are deleted, since the handles are
        // stored in the renderers. The peers also index the registry from 0 to count - 1, which
        // must not meet nodes of an earlier scene.
        for (auto& renderer : s_Scene->renderers)
            GetSceneNodeRegistry().RemoveRenderer(renderer->GetSceneHandle());
        delete s_Scene;
    }
    s_Scene = new Scene();
    s_Count = count;
    s_Spherical = spherical;
    Scene& scene = *s_Scene;
    // The fixed seed gives the same boxes each time a scene is rebuilt for the same count, so the
    // three benchmarks see equal work.
    std::mt19937 random(5);
    // Extents are half sizes measured from the centre, so a box at the edge of the cube can reach
    // up to 3 beyond it.
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f), extent(0.1f, 3.0f);
    std::uniform_int_distribution<int> layer(0, 31);
    for (int i = 0; i < count; ++i)
    {
        const AABB box(Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                       Vector3f(extent(random), extent(random), extent(random)));
        const int l = layer(random);
        scene.renderers.push_back(std::make_unique<BoxRenderer>(box, l));
        BoxRenderer& renderer = *scene.renderers.back();
        renderer.SetSceneHandle(GetSceneNodeRegistry().AddRenderer(renderer));
        scene.cx.push_back(box.GetCenter().x);
        scene.cy.push_back(box.GetCenter().y);
        scene.cz.push_back(box.GetCenter().z);
        scene.ex.push_back(box.GetExtent().x);
        scene.ey.push_back(box.GetExtent().y);
        scene.ez.push_back(box.GetExtent().z);
        scene.layerBits.push_back(1u << l);
    }
    if (!scene.camera)
    {
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        scene.camera = static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
    }
    scene.camera->SetFar(300.0f);
    // Every bit but bit 3 is set, so nodes on layer 3 fail the mask test wherever they are.
    scene.camera->SetCullingMask(~(1u << 3));
    float distances[32];
    // Every fourth layer gets 0 and the others 40 + 5 * i: layer 1 gets 45, layer 4 gets 0, layer
    // 31 gets 195. In the peers' spherical test 0 means no limit.
    for (int i = 0; i < 32; ++i)
        distances[i] = i % 4 == 0 ? 0.0f : 40.0f + 5.0f * float(i);
    scene.camera->SetLayerCullDistances(distances);
    scene.camera->SetLayerCullSpherical(spherical);
    CameraCullingParameters request;
    request.camera = scene.camera;
    // Runs after the camera is fully set up, because the parameters that the benchmarks read are
    // derived from it here, once and outside the timing.
    PrepareCullingOutput(request, kRenderPathForward, scene.output);
    return scene;
}

void SetNsPerNode(benchmark::State& state, int count)
{
    // The rate is nodes per second and the inversion makes it seconds per node, which the console
    // prints with a unit prefix. For example, 10,000 nodes over 1,000 iterations in 0.05 s are 2e8
    // nodes per second, inverted 5e-9 s, shown as 5n.
    state.counters["ns_per_node"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}

void BM_CullSceneFrustum(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene& scene = BuildScene(count, state.range(1) != 0);
    for (auto _ : state)
    {
        CullSceneFrustum(scene.output.parameters, scene.output);
        // Uses a result of the culling so that the compiler cannot treat the work as dead.
        benchmark::DoNotOptimize(scene.output.visible[kDynamicNodes].size);
    }
    SetNsPerNode(state, count);
}

// The plain loop: the same tests on the registry's arrays.
void BM_ScalarBruteForce(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene& scene = BuildScene(count, state.range(1) != 0);
    const SceneCullingParameters& p = scene.output.parameters;
    const SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // Sized for the case that every node is visible, so the timed loop neither allocates nor
    // checks for room.
    std::vector<int> visible(static_cast<size_t>(count));
    for (auto _ : state)
    {
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const AABB& box = registry.GetBounds(i);
            const SceneNode& node = registry.GetNode(i);
            bool inside = true;
            // Stops at the first plane that rejects the box, so the cost per node depends on where
            // the box lies.
            for (int k = 0; k < p.planeCount && inside; ++k)
            {
                const Plane& plane = p.planes[k];
                const Vector3f& c = box.GetCenter();
                const Vector3f& e = box.GetExtent();
                const float dist = plane.normal.x * c.x + plane.normal.y * c.y + plane.normal.z * c.z + plane.distance;
                // The box's reach along the normal. Adding it to the centre's distance gives the
                // distance of the box's furthest corner on the inner side. With normal (1, 0, 0),
                // plane distance 10 and centre x = -12 the centre is at -2: an extent of 3 gives 1
                // and keeps the box, an extent of 1 gives -1 and rejects it.
                const float r = std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y +
                                std::fabs(plane.normal.z) * e.z;
                inside = dist + r >= 0.0f;
            }
            if (!inside || !(p.cullingMask & (1u << (node.layer & 31))) || !node.renderer)
                continue;
            const float d = p.layerCullDistances[node.layer & 31];
            if (p.layerCullMode == kLayerCullSpherical)
            {
                const Vector3f delta = box.GetCenter() - p.cameraPosition;
                // Compares squares to avoid a root, and measures to the centre, ignoring the
                // extent: with d = 45 a centre 50 away is dropped (2025 < 2500). A centre exactly
                // at the distance stays.
                if (d != 0.0f && d * d < Dot(delta, delta))
                    continue;
            }
            else if (p.layerCullMode == kLayerCullPlanar)
            {
                // Only the normal of this plane is used; the layer's value d replaces its own
                // distance. With normal (0, 0, -1), d = 45 and a z extent of 2, a centre at z = 46
                // gives -1 + 2 = 1 and stays, while z = 48 gives -3 + 2 = -1 and goes. Unlike the
                // spherical test, this one counts the extent.
                const Plane& far = p.planes[5];
                const Vector3f& c = box.GetCenter();
                const Vector3f& e = box.GetExtent();
                const float dist = far.normal.x * c.x + far.normal.y * c.y + far.normal.z * c.z + d;
                const float r =
                    std::fabs(far.normal.x) * e.x + std::fabs(far.normal.y) * e.y + std::fabs(far.normal.z) * e.z;
                if (dist + r < 0.0f)
                    continue;
            }
            visible[size_t(n++)] = i;
        }
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    SetNsPerNode(state, count);
}

// Separate arrays, a branch-free flag per node the compiler vectorises,
// then the compaction.
void BM_StructureOfArrays(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene& scene = BuildScene(count, state.range(1) != 0);
    const SceneCullingParameters& p = scene.output.parameters;
    std::vector<uint8_t> flags(static_cast<size_t>(count));
    std::vector<int> visible(static_cast<size_t>(count));
    std::vector<float> distances(static_cast<size_t>(count));
    const SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // Looks up each node's distance by its layer before the timing starts, so the timed loop reads
    // it straight from an array; the scalar loop does this lookup in every pass.
    for (int i = 0; i < count; ++i)
        distances[size_t(i)] = p.layerCullDistances[registry.GetNode(i).layer & 31];
    const float* cx = scene.cx.data();
    const float* cy = scene.cy.data();
    const float* cz = scene.cz.data();
    const float* ex = scene.ex.data();
    const float* ey = scene.ey.data();
    const float* ez = scene.ez.data();
    const uint32_t* bits = scene.layerBits.data();
    const float* dist = distances.data();
    uint8_t* out = flags.data();
    // Anything but the spherical mode takes the planar path below, whereas the scalar loop has a
    // third case without a distance test.
    const bool spherical = p.layerCullMode == kLayerCullSpherical;
    // Local copies, because the loop stores bytes through out, and the compiler must allow for
    // byte stores changing any object it reaches through a reference.
    const Vector3f eye = p.cameraPosition;
    const Plane far = p.planes[5];
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            bool in = true;
            // Always six planes and no early exit, so every node takes the same steps and the loop
            // can be vectorised. The parameters must therefore hold six planes; the scalar loop
            // goes by planeCount instead.
            for (int k = 0; k < 6; ++k)
            {
                const Plane& plane = p.planes[k];
                const float d = plane.normal.x * cx[i] + plane.normal.y * cy[i] + plane.normal.z * cz[i] +
                                plane.distance;
                const float r = std::fabs(plane.normal.x) * ex[i] + std::fabs(plane.normal.y) * ey[i] +
                                std::fabs(plane.normal.z) * ez[i];
                in = in & (d + r >= 0.0f);
            }
            bool keep;
            if (spherical)
            {
                const float dx = cx[i] - eye.x, dy = cy[i] - eye.y, dz = cz[i] - eye.z;
                // The exact opposite of the scalar loop's rejection: a distance of 0 keeps the
                // node, and so does a centre exactly at the limit.
                keep = dist[i] == 0.0f || dist[i] * dist[i] >= dx * dx + dy * dy + dz * dz;
            }
            else
            {
                const float d = far.normal.x * cx[i] + far.normal.y * cy[i] + far.normal.z * cz[i] + dist[i];
                const float r = std::fabs(far.normal.x) * ex[i] + std::fabs(far.normal.y) * ey[i] +
                                std::fabs(far.normal.z) * ez[i];
                keep = d + r >= 0.0f;
            }
            // Single & operators evaluate all three tests without a branch. The result is 0 or 1,
            // which the compaction adds to its count.
            out[i] = uint8_t(in & keep & ((p.cullingMask & bits[i]) != 0));
        }
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            // Writes every index but moves on only past kept ones, so a rejected index is
            // overwritten by the next. Flags 1, 0, 1 write 0 to slot 0, 1 to slot 1, then 2 over
            // slot 1, leaving {0, 2} and n = 2. As n never exceeds i, the write stays inside the
            // array.
            visible[size_t(n)] = i;
            n += out[i];
        }
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    SetNsPerNode(state, count);
}

// The arguments are the node count and the distance mode (0 planar, 1 spherical). The three
// registrations use the same pairs so that their figures can be compared line by line.
BENCHMARK(BM_CullSceneFrustum)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1});
BENCHMARK(BM_ScalarBruteForce)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1});
BENCHMARK(BM_StructureOfArrays)->Args({10000, 0})->Args({100000, 0})->Args({10000, 1})->Args({100000, 1});

// --- Batching ---------------------------------------------------------------------------------------

class DynamicBatchingOn : public BuildSettingsInterface
{
public:
    bool GetEnableDynamicBatching() const override { return batching; }
    // Changed between runs through the shared Cubes, whose settings object is the one installed as
    // the build settings interface.
    bool batching = true;
};

struct Cubes
{
    LoggingGfxDevice* device = nullptr;
    std::vector<BatchInstance> records;
    DynamicBatchingOn settings;
};

// Builds the cubes on the first call and returns the same ones afterwards, so a caller finds the
// switch and the draw cost as the previous run left them.
Cubes& BuildCubes()
{
    StartEngineOnce();
    static Cubes* s_Cubes = nullptr;
    if (s_Cubes)
        return *s_Cubes;
    // Kept until the process ends, because the settings object inside it is installed globally by
    // address.
    s_Cubes = new Cubes();
    s_Cubes->device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
    // Keeps the cost of writing the log out of the timings.
    s_Cubes->device->SetLogging(false);
    SetGfxDevice(s_Cubes->device);
    SetBuildSettingsInterface(&s_Cubes->settings);
    Mesh* cube = NewCubeMesh();
    for (int i = 0; i < 300; ++i)
    {
        Kavio::GameObject* go = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Lays the cubes out in 15 rows of 20: cube 45 goes to (5, 2, 0). The position is set
        // before the transform info is read below, so the records describe the placed cubes.
        go->QueryTransform()->SetPosition(Vector3f(float(i % 20), float(i / 20), 0));
        static_cast<MeshFilter*>(go->QueryComponentByClassID(int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(cube));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentByClassID(int(ClassID::MeshRenderer)));
        const TransformInfo& info = renderer->GetTransformInfo();
        s_Cubes->records.push_back(BatchInstance {info.worldMatrix, renderer, 0, info.transformType});
    }
    return *s_Cubes;
}

VertexChannelBindings PositionAndNormal()
{
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelNormal, kVertexCompNormal);
    return bindings;
}

void BM_RenderMultiple(benchmark::State& state)
{
    Cubes& cubes = BuildCubes();
    // Both settings are made on every call, since the cubes and their device are shared by all
    // four argument pairs. At 2,000 ns a draw, 300 single draws wait 600 us in each pass, while a
    // single batch waits 2 us.
    cubes.settings.batching = state.range(0) != 0;
    cubes.device->SetDrawCostNanoseconds(int(state.range(1)));
    const VertexChannelBindings bindings = PositionAndNormal();
    for (auto _ : state)
        MeshRenderer::RenderMultiple(cubes.records.data(), cubes.records.size(), bindings);
    // Counts cubes, not draws, so the batched and the single runs report the same unit.
    state.SetItemsProcessed(state.iterations() * int64_t(cubes.records.size()));
}
// 1: one dynamic batch of 300 cubes; 0: 300 single draws. The second
// argument is a busy wait in every device draw (ns), standing for the
// driver's cost of a draw call that the logging device does not have.
BENCHMARK(BM_RenderMultiple)->Args({1, 0})->Args({0, 0})->Args({1, 2000})->Args({0, 2000});
} // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
