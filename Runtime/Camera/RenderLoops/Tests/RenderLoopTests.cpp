// The render-object lists, their orders and the forward loop over the
// logging device; the camera registry's order of cameras.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Textures/RenderTexture.h"

namespace renderlooptest
{
namespace
{
RenderQueueEntry Entry(float distance, int queue = 2000, uint32_t sortingKey = 0)
{
    RenderQueueEntry e {};
    e.queueIndex = int16_t(queue);
    e.distance = distance;
    e.sortingKey = sortingKey;
    e.lightmapIndex = 255;
    return e;
}

// The entry indices of the records after sorting with the order.
template <class Order>
std::vector<int> Sorted(const std::vector<RenderQueueEntry>& entries, std::vector<RenderPassRecord> records)
{
    std::sort(records.begin(), records.end(), Order {entries.data()});
    std::vector<int> out;
    for (const RenderPassRecord& r : records)
        out.push_back(r.entryIndex);
    return out;
}

std::vector<RenderPassRecord> OneFirstPassEach(size_t count)
{
    std::vector<RenderPassRecord> records;
    for (size_t i = 0; i < count; ++i)
        records.push_back(RenderPassRecord {int(i), kForwardPassFirstPass});
    return records;
}

uint32_t SortingKey(int layer, int order) { return (uint32_t(uint16_t(order)) << 16) | uint16_t(layer); }
} // namespace

TEST(RenderLoopOrders, OpaqueNearFirstTransparentFarFirstAndLayeringBeforeEither)
{
    // Distance keys: the view z (more negative is farther).
    const std::vector<RenderQueueEntry> entries = {Entry(-5.0f), Entry(-2.0f), Entry(-9.0f), Entry(-2.0f)};
    EXPECT_EQ(Sorted<ForwardOpaqueOrder>(entries, OneFirstPassEach(4)), (std::vector<int> {1, 3, 0, 2}));
    EXPECT_EQ(Sorted<ForwardTransparentOrder>(entries, OneFirstPassEach(4)), (std::vector<int> {2, 0, 1, 3}));
    EXPECT_EQ(Sorted<VertexLitOpaqueOrder>(entries, OneFirstPassEach(4)), (std::vector<int> {1, 3, 0, 2}));
    EXPECT_EQ(Sorted<VertexLitTransparentOrder>(entries, OneFirstPassEach(4)), (std::vector<int> {2, 0, 1, 3}));

    // Sorting order -1 draws before 0 in the same layer whatever the
    // distance and queue; a lower layer before both; then queues.
    const std::vector<RenderQueueEntry> layered = {
        Entry(-1.0f, 1000, SortingKey(0, 0)), Entry(-50.0f, 3000, SortingKey(0, -1)),
        Entry(-1.0f, 4000, SortingKey(-1, 5)), Entry(-1.0f, 900, SortingKey(0, 0))};
    EXPECT_EQ(Sorted<ForwardOpaqueOrder>(layered, OneFirstPassEach(4)), (std::vector<int> {2, 1, 3, 0}));
    EXPECT_EQ(Sorted<ForwardTransparentOrder>(layered, OneFirstPassEach(4)), (std::vector<int> {2, 1, 3, 0}));
}

TEST(RenderLoopOrders, OpaqueStateCriteriaComeBeforeDistance)
{
    std::vector<RenderQueueEntry> entries = {Entry(-1.0f), Entry(-9.0f), Entry(-5.0f), Entry(-3.0f)};
    // A statically combined mesh sorts by its key, larger first; a first
    // pass before an object's later pass; a lower lightmap index first.
    entries[1].staticBatchIndex = 7;
    entries[2].lightmapIndex = 3;
    std::vector<RenderPassRecord> records = OneFirstPassEach(4);
    records[3].flags = 1; // the second pass of entry 3
    EXPECT_EQ(Sorted<ForwardOpaqueOrder>(entries, records), (std::vector<int> {2, 1, 0, 3}));
    // Vertex-lit: the first-pass bit is bit 16 and combined meshes sort
    // ascending.
    std::vector<RenderPassRecord> vertexLit = records;
    for (RenderPassRecord& r : vertexLit)
        r.flags = r.flags == kForwardPassFirstPass ? uint32_t(kVertexLitPassFirstPass) : r.flags;
    EXPECT_EQ(Sorted<VertexLitOpaqueOrder>(entries, vertexLit), (std::vector<int> {2, 0, 1, 3}));
}

TEST(RenderLoopOrders, PrePassOrderIsStableForEqualEntries)
{
    std::vector<RenderQueueEntry> entries = {Entry(-2.0f), Entry(-1.0f), Entry(-2.0f), Entry(-3.0f)};
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].subsetIndex = int16_t(i);
    std::stable_sort(entries.begin(), entries.end(), PrePassOrder());
    std::vector<int> order;
    for (const RenderQueueEntry& e : entries)
        order.push_back(e.subsetIndex);
    EXPECT_EQ(order, (std::vector<int> {1, 0, 2, 3}));
}

TEST_F(RenderLoopTest, ListsSplitAtQueue2500AndEachMaterialSlotIsAnEntry)
{
    Material* opaque = NewMaterial(ForwardShader("Tests/Opaque"));
    Material* at2500 = NewMaterial(ForwardShader("Tests/AtLimit"));
    at2500->SetCustomRenderQueue(2500);
    Material* at2501 = NewMaterial(ForwardShader("Tests/AboveLimit"));
    at2501->SetCustomRenderQueue(2501);
    NewCube("Three", Vector3f(0.0f, 0.0f, 5.0f), {opaque, at2500, at2501});
    Camera& camera = NewCamera();
    UpdateAllRenderers();
    CullingOutput output;
    ASSERT_TRUE(camera.CullForFrame(output));
    ASSERT_EQ(output.nodes.size(), 1u);

    CameraRenderLoop loop(camera);
    loop.Prepare(false, false);
    BuildRenderQueueLists(loop, output);
    ASSERT_EQ(loop.opaque.size(), 2u);
    ASSERT_EQ(loop.transparent.size(), 1u);
    EXPECT_EQ(loop.opaque[0].materialIndex, 0);
    EXPECT_EQ(loop.opaque[1].materialIndex, 1);
    EXPECT_EQ(loop.opaque[1].queueIndex, 2500);
    EXPECT_EQ(loop.transparent[0].materialIndex, 2);
    EXPECT_EQ(loop.transparent[0].queueIndex, 2501);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(loop.opaque[size_t(i)].subsetIndex, i);
    EXPECT_EQ(loop.transparent[0].subsetIndex, 2);
    // The camera looks down +z from the origin: view depth 5; a perspective
    // camera with sort mode 0 keys on the negated squared distance.
    EXPECT_FLOAT_EQ(loop.opaque[0].viewDepth, 5.0f);
    EXPECT_FLOAT_EQ(loop.opaque[0].distance, -25.0f);
    EXPECT_EQ(loop.opaque[0].shader, opaque->GetShader());

    // Orthographic with mode 0, and mode 2: depth sorting (the view z).
    camera.SetOrthographic(true);
    loop.Prepare(false, false);
    BuildRenderQueueLists(loop, output);
    EXPECT_FLOAT_EQ(loop.opaque[0].distance, -5.0f);
    camera.SetOrthographic(false);
    camera.SetTransparencySortMode(2);
    loop.Prepare(false, false);
    BuildRenderQueueLists(loop, output);
    EXPECT_FLOAT_EQ(loop.opaque[0].distance, -5.0f);
}

TEST_F(RenderLoopTest, OpaqueNearToFarThenTheSkyboxThenTransparentFarToNear)
{
    Material* opaque = NewMaterial(ForwardShader("Tests/Opaque"));
    Material* transparent =
        NewMaterial(ForwardShader("Tests/Transparent", "Transparent", "Blend SrcAlpha OneMinusSrcAlpha"));
    Material* sky = NewMaterial("Shader \"Tests/Sky\" { SubShader { Pass { ZWrite Off } } }");
    m_Settings->SetSkyboxMaterial(sky);
    // x tells the cubes apart; the camera at the origin looks down +z.
    NewCube("OpaqueFar", Vector3f(1.0f, 0.0f, 9.0f), {opaque});
    NewCube("TransparentNear", Vector3f(-2.0f, 0.0f, 4.0f), {transparent});
    NewCube("OpaqueNear", Vector3f(2.0f, 0.0f, 3.0f), {opaque});
    NewCube("TransparentFar", Vector3f(-1.0f, 0.0f, 8.0f), {transparent});
    Camera& camera = NewCamera();
    camera.SetClearFlags(kCameraClearSkybox);

    UpdateAllRenderers();
    m_Device->ClearLog();
    GetCameraRegistry().RenderCameras();
    EXPECT_EQ(DrawnXs(), (std::vector<float> {2.0f, 1.0f, -1.0f, -2.0f}));

    // The skybox (an immediate cube: one pass) lies between the last opaque
    // and the first transparent draw; the clear before everything leaves
    // colour alone when a skybox will cover it.
    const std::vector<std::string> log = m_Device->GetLog();
    auto find = [&](const std::string& prefix, size_t from = 0) {
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].rfind(prefix, 0) == 0)
                return i;
        return log.size();
    };
    const size_t clear = find("Clear ");
    ASSERT_LT(clear, log.size());
    EXPECT_EQ(log[clear].substr(0, 8), "Clear 6 ");
    size_t opaqueDraws = 0, last = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("DrawVBO", 0) == 0 && ++opaqueDraws == 2)
            last = i;
    const size_t skybox = find("ImmediateBegin", last);
    ASSERT_LT(skybox, log.size());
    EXPECT_GT(skybox, clear);
    EXPECT_LT(skybox, find("DrawVBO", skybox));
    EXPECT_EQ(find("ImmediateBegin", find("DrawVBO", skybox)), log.size());
}

TEST_F(RenderLoopTest, CamerasAreListedByDepthEqualDepthsInAddingOrder)
{
    NewCube("Cube", Vector3f(0.0f, 0.0f, 5.0f), {NewMaterial(ForwardShader("Tests/Opaque"))});
    std::vector<Camera*> cameras;
    for (float depth : {1.0f, -1.0f, 1.0f, 0.0f})
    {
        Camera& camera = NewCamera();
        camera.SetDepth(depth);
        cameras.push_back(&camera);
    }
    CameraRegistry& registry = GetCameraRegistry();
    const std::vector<int> expected = {cameras[1]->GetInstanceID(), cameras[3]->GetInstanceID(),
                                       cameras[0]->GetInstanceID(), cameras[2]->GetInstanceID()};
    EXPECT_EQ(registry.GetOnscreenCameras(), expected);
    EXPECT_TRUE(registry.GetOffscreenCameras().empty());

    // A camera enabled by a script while the cameras draw joins at the end
    // of the pass; removing the current camera makes the first on-screen
    // one current.
    registry.RenderCameras();
    EXPECT_EQ(registry.GetCurrentCamera(), cameras[2]);
    cameras[2]->SetEnabled(false);
    EXPECT_EQ(registry.GetCurrentCamera(), cameras[1]);
    registry.RemoveCamera(cameras[1]);
    registry.RemoveCamera(cameras[3]);
    registry.RemoveCamera(cameras[0]);
    EXPECT_EQ(registry.GetCurrentCamera(), nullptr);
}

// Records the registry's current camera each time the loops call it (once
// per camera render, at queue 0).
struct CameraRecorder : Renderable
{
    void RenderRenderable(const CullingOutput&) override { drawn.push_back(GetCameraRegistry().GetCurrentCamera()); }
    std::vector<Camera*> drawn;
};

TEST_F(RenderLoopTest, AFrameDrawsTheOffscreenCamerasFirstThenTheOthersByDepth)
{
    CameraRecorder recorder;
    CameraRegistry& registry = GetCameraRegistry();
    registry.AddRenderable(&recorder, 0);
    Camera& screenLow = NewCamera();
    screenLow.SetDepth(-5.0f);
    Camera& screenHigh = NewCamera();
    screenHigh.SetDepth(3.0f);
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    target->Reset();
    target->SetWidth(32);
    target->SetHeight(32);
    target->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    Camera& offscreen = NewCamera();
    offscreen.SetDepth(10.0f);
    offscreen.SetTargetTexture(target);
    EXPECT_EQ(registry.GetOffscreenCameras(), std::vector<int> {offscreen.GetInstanceID()});
    EXPECT_EQ(registry.GetOnscreenCameras(),
              (std::vector<int> {screenLow.GetInstanceID(), screenHigh.GetInstanceID()}));

    registry.RenderOffscreenCameras();
    registry.RenderCameras();
    EXPECT_EQ(recorder.drawn, (std::vector<Camera*> {&offscreen, &screenLow, &screenHigh}));
    registry.RemoveRenderable(&recorder);
}

TEST_F(RenderLoopTest, AnOffscreenPassLeavesTheCurrentViewportAsItWas)
{
    Camera& camera = NewCamera();
    camera.SetDepth(5.0f);
    CameraRegistry& registry = GetCameraRegistry();
    const int viewport[4] = {3, 4, 50, 60};
    registry.SetCurrentViewport(viewport);
    registry.RenderOffscreenCameras();
    EXPECT_TRUE(std::equal(viewport, viewport + 4, registry.GetCurrentViewport()));
    // An on-screen camera's render set-up writes its own.
    registry.RenderCameras();
    EXPECT_EQ(registry.GetCurrentViewport()[2], 128);
}

TEST_F(RenderLoopTest, RenderablesAreCalledOnceBeforeTheirQueueInAddingOrder)
{
    struct Recorder : Renderable
    {
        Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
        void RenderRenderable(const CullingOutput&) override { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };
    std::vector<std::string> calls;
    Recorder a(calls, "a2000"), b(calls, "b2000"), c(calls, "c3500"), twice(calls, "twice");
    CameraRegistry& registry = GetCameraRegistry();
    registry.AddRenderable(&a, 2000);
    registry.AddRenderable(&b, 2000);
    registry.AddRenderable(&c, 3500);
    registry.AddRenderable(&twice, 1000);
    registry.AddRenderable(&twice, 1500); // registering again moves it
    NewCube("Cube", Vector3f(0.0f, 0.0f, 5.0f), {NewMaterial(ForwardShader("Tests/Opaque"))});
    NewCamera();
    UpdateAllRenderers();
    registry.RenderCameras();
    EXPECT_EQ(calls, (std::vector<std::string> {"twice", "a2000", "b2000", "c3500"}));
    registry.RemoveRenderable(&a);
    registry.RemoveRenderable(&b);
    registry.RemoveRenderable(&c);
    registry.RemoveRenderable(&twice);
    EXPECT_TRUE(registry.GetRenderables().empty());
}
} // namespace renderlooptest

namespace renderlooptest
{
namespace
{
// A 16 x 16 cube render texture on a device whose caps allow cube targets.
RenderTexture* NewCubeTarget()
{
    gGraphicsCaps.hasRenderToTexture = gGraphicsCaps.hasRenderToCubemap = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    RenderTexture* cube =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    cube->Reset();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    cube->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return cube;
}
} // namespace

// A cube render on the logging device: each face the mask names (0x21:
// faces 0 and 5) binds its own face of the cube with the winding reversed,
// and the reversal is off again at the end. On a device that is not in a
// valid state nothing is bound or drawn; both leave the camera as it was.
TEST_F(RenderLoopTest, ACubeRenderBindsEachMaskedFaceWithTheWindingReversed)
{
    RenderTexture* cube = NewCubeTarget();
    Camera& camera = NewCamera();
    camera.SetFov(50.0f);
    const auto expectRestored = [&camera] {
        EXPECT_EQ(camera.GetFov(), 50.0f);
        EXPECT_TRUE(camera.IsImplicitAspect());
        EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
        EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    };
    // The face binds and the reversal switches, in order.
    const auto steps = [this] {
        std::vector<std::string> out;
        for (const std::string& line : m_Device->GetLog())
        {
            const size_t face = line.find("face=");
            if (line.rfind("SetRevertBackfacing", 0) == 0)
                out.push_back(line);
            else if (line.rfind("SetRenderTargets", 0) == 0 && line.compare(face, 7, "face=-1") != 0)
                out.push_back(line.substr(face));
        }
        return out;
    };

    m_Device->ClearLog();
    ASSERT_TRUE(camera.RenderToCubemapTarget(cube, 0x21));
    EXPECT_EQ(steps(), (std::vector<std::string> {"face=0", "SetRevertBackfacing 1", "face=5", "SetRevertBackfacing 1",
                                                  "SetRevertBackfacing 0"}));
    expectRestored();

    m_Device->ClearLog();
    m_Device->SetValidState(false);
    EXPECT_FALSE(camera.RenderToCubemapTarget(cube, 63));
    EXPECT_EQ(steps(), std::vector<std::string> {"SetRevertBackfacing 0"});
    expectRestored();
}

// On an OpenGL ES device a camera with a depth texture binds its target
// again after the depth texture: in a cube render the face being rendered
// stays the bound one.
TEST_F(RenderLoopTest, OnESTheTargetBoundAgainAfterTheDepthTextureKeepsTheCubeFace)
{
    DestroyGfxDevice();
    m_Device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGLES20);
    SetGfxDevice(m_Device);
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    RenderTexture* cube = NewCubeTarget();
    Camera& camera = NewCamera();
    camera.SetDepthTextureMode(kDepthTextureModeDepth);

    m_Device->ClearLog();
    ASSERT_TRUE(camera.RenderToCubemapTarget(cube, 0x21));
    std::vector<std::string> binds;
    for (const std::string& line : m_Device->GetLog())
        if (line.rfind("SetRenderTargets", 0) == 0)
            binds.push_back(line.substr(line.find("face=")));
    // Each face bound, then bound again after the depth texture; then the
    // saved target (the screen) comes back.
    EXPECT_EQ(binds, (std::vector<std::string> {"face=0", "face=0", "face=5", "face=5", "face=-1"}));
}
} // namespace renderlooptest

namespace renderlooptest
{
namespace
{
// A device that renders side by side (stereo mode 2).
class SideBySideDevice : public LoggingGfxDevice
{
public:
    SideBySideDevice() : LoggingGfxDevice(kGfxRendererOpenGL) {}
    int GetStereoMode() const override { return 2; }
};

// A pool that makes each texture asked for and notes what comes back.
class EyeTexturePool : public RenderTextureInterface
{
public:
    bool IsEnabled() override { return true; }
    Texture* GetTempBuffer(int width, int height, int, int, int, int, int) override
    {
        RenderTexture* rt = static_cast<RenderTexture*>(
            Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        rt->Reset();
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        rt->Create();
        made.push_back(rt);
        return rt;
    }
    void ReleaseTempBuffer(Texture* texture) override { released.push_back(texture); }
    std::vector<RenderTexture*> made;
    std::vector<Texture*> released;
};

// Counts the GUI's repaint passes.
class RepaintCounter : public GUIStateInterface
{
public:
    void Repaint() override { ++repaints; }
    int repaints = 0;
};

// The 16 floats (column by column) of the logged calls named so.
std::vector<std::vector<float>> LoggedMatrices(const LoggingGfxDevice& device, const std::string& call)
{
    std::vector<std::vector<float>> out;
    for (const std::string& line : device.GetLog())
    {
        if (line.rfind(call + " ", 0) != 0)
            continue;
        std::vector<float> m(16);
        const char* at = line.c_str() + call.size() + 1;
        for (float& v : m)
        {
            char* end = nullptr;
            v = std::strtof(at, &end);
            at = end;
        }
        out.push_back(m);
    }
    return out;
}
} // namespace

// A screen camera on a side-by-side device draws through the stereo path:
// each eye into its own eye texture, the view shifted by half the
// separation along x and the projection skewed towards the convergence
// distance, the GUI repainted over each eye; both eye textures go to the device and back to the pool, and
// the camera keeps its own matrices, aspect and target.
TEST_F(RenderLoopTest, AStereoDeviceDrawsEachEyeShiftedIntoItsOwnEyeTexture)
{
    DestroyGfxDevice();
    m_Device = KAVIO_NEW(SideBySideDevice, kMemGfxDevice);
    SetGfxDevice(m_Device);
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
    EyeTexturePool pool;
    SetRenderTextureInterface(&pool);
    RepaintCounter gui;
    SetGUIStateInterface(&gui);

    Camera& camera = NewCamera(Vector3f(1.0f, 2.0f, 3.0f));
    camera.SetStereoSeparation(0.5f);
    camera.SetStereoConvergence(4.0f);
    camera.SetFov(60.0f);
    ASSERT_TRUE(camera.GetStereoEnabled());
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    const float aspect = camera.GetAspect();
    const float halfHeight = std::tan(30.0f * 3.1415927f / 180.0f) * camera.GetNear();
    // -(separation / 2 x near / convergence) / (tan(fov / 2) x near x aspect)
    const float skew = -(0.25f * camera.GetNear() / 4.0f) / (halfHeight * aspect);

    m_Device->ClearLog();
    GetCameraRegistry().RenderCameras();
    SetRenderTextureInterface(nullptr);
    SetGUIStateInterface(nullptr);
    // The GUI repaints once over each eye.
    EXPECT_EQ(gui.repaints, 2);

    ASSERT_EQ(pool.made.size(), 2u);
    const std::vector<std::vector<float>> views = LoggedMatrices(*m_Device, "SetViewMatrix");
    const std::vector<std::vector<float>> projections = LoggedMatrices(*m_Device, "SetProjectionMatrix");
    ASSERT_GE(views.size(), 2u);
    ASSERT_GE(projections.size(), 2u);
    std::vector<float> eyeXs;
    for (const std::vector<float>& m : views)
        if (eyeXs.empty() || eyeXs.back() != m[12])
            eyeXs.push_back(m[12]);
    std::vector<float> skews;
    for (const std::vector<float>& m : projections)
        if (skews.empty() || skews.back() != m[8])
            skews.push_back(m[8]);
    ASSERT_EQ(eyeXs.size(), 2u);
    EXPECT_NEAR(eyeXs[0], view.Get(0, 3) - 0.25f, 1e-5f);
    EXPECT_NEAR(eyeXs[1], view.Get(0, 3) + 0.25f, 1e-5f);
    ASSERT_EQ(skews.size(), 2u);
    EXPECT_NEAR(skews[0], projection.Get(0, 2) - skew, 1e-5f);
    EXPECT_NEAR(skews[1], projection.Get(0, 2) + skew, 1e-5f);

    // Each eye is bound in turn, left first; both end on the device.
    std::vector<std::string> binds;
    for (const std::string& line : m_Device->GetLog())
        if (line.rfind("SetRenderTargets", 0) == 0)
            binds.push_back(line.substr(0, line.find(']') + 1));
    const std::string left = m_Device->SurfaceName(pool.made[0]->GetColorSurfaceHandle());
    const std::string right = m_Device->SurfaceName(pool.made[1]->GetColorSurfaceHandle());
    ASSERT_NE(left, right);
    EXPECT_NE(std::find(binds.begin(), binds.end(), "SetRenderTargets 1 [" + left + "]"), binds.end());
    EXPECT_NE(std::find(binds.begin(), binds.end(), "SetRenderTargets 1 [" + right + "]"), binds.end());
    EXPECT_EQ(m_Device->GetStereoEyeSurface(0), pool.made[0]->GetColorSurfaceHandle());
    EXPECT_EQ(m_Device->GetStereoEyeSurface(1), pool.made[1]->GetColorSurfaceHandle());
    EXPECT_EQ(pool.released, (std::vector<Texture*> {pool.made[0], pool.made[1]}));
    EXPECT_EQ(m_Device->GetLog().back().rfind("SetStereoEyeSurfaces", 0), 0u) << m_Device->GetLog().back();

    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    EXPECT_EQ(camera.GetAspect(), aspect);
    EXPECT_TRUE(camera.IsImplicitAspect());
    EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
    EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
    EXPECT_TRUE(camera.IsImplicitCullingMatrix());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(camera.GetWorldToCameraMatrix().m_Data[i], view.m_Data[i]) << i;
        EXPECT_EQ(camera.GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;
    }
}
} // namespace renderlooptest
