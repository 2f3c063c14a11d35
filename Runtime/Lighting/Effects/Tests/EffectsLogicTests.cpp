// The scene effects' rules that need no pixels, over the logging device:
// flare fades and visibility, flare cells, halo handles and the halo limit,
// projector consistency and queues, portals against a recording sink, and
// the one-frame renderers' mended values.

#include <cmath>

#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Lighting/Effects/Tests/EffectsTestFixture.h"
#include "Runtime/Meshes/Renderers/Tests/CubeMesh.h"

using namespace effectstest;

namespace
{
// Builds on the logging-device fixture with a camera that keeps flare fades, a flare source of
// known fade speed, and a reader for one source's fade on one camera.
class EffectsLogicTest : public EffectsTest
{
protected:
    // A camera with a flare layer, current in the registry.
    Camera& FlareCamera()
    {
        Camera& camera = NewCamera();
        AddTo<FlareLayer>(camera.GetGameObject());
        GetCameraRegistry().SetCurrentCamera(&camera);
        return camera;
    }
    LensFlare& NewSource(const Vector3f& position, int layer = 0)
    {
        Kavio::GameObject& go = NewObject("Source", position);
        go.SetLayer(layer);
        LensFlare& source = AddTo<LensFlare>(go);
        // With the fixture clock's 0.1 s step, speed 3 makes a fade-in step of 0.3 per Update; the
        // expected fades in the tests below rest on this product.
        source.SetFadeSpeed(3.0f);
        return source;
    }
    // Yields -1 when the camera has no fades or the handle is out of range. No expected fade is
    // negative, so a missing entry fails the comparison instead of reading past the vector or
    // passing as a dark flare.
    float Fade(const Camera& camera, int handle) const
    {
        const std::vector<float>* fades = FlareManager::Get().GetFades(camera);
        return fades && handle >= 0 && handle < int(fades->size()) ? (*fades)[size_t(handle)] : -1.0f;
    }
};

// Answers "hit" for every ray while `blocked`.
class BlockingRaycast : public RaycastInterface
{
public:
    // Keeps the length and mask of the query so a test can check what was asked. The hit record is
    // reset to its defaults even when the answer is "blocked", so a caller gets no hit details
    // from here.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHitRecord& hit) override
    {
        rays.push_back(maxDistance);
        lastMask = layerMask;
        hit = RaycastHitRecord();
        return blocked;
    }
    bool blocked = false;
    std::vector<float> rays;
    int lastMask = 0;
};
} // namespace

// One source is followed through fade-in, fade-out and the step outside play mode. The fades build
// on each other, so the order of the three parts matters: the last one needs the fade to start
// from 0.
TEST_F(EffectsLogicTest, FlaresFadeInAtTheSpeedAndOutAtHalfIt)
{
    Camera& camera = FlareCamera();
    LensFlare& source = NewSource(Vector3f(0.0f, 0.0f, 5.0f));
    ASSERT_NE(source.GetHandle(), -1);
    BlockingRaycast raycast;
    SetRaycastInterface(&raycast);
    m_Clock.deltaTime = 0.1f;

    // Steps of 3.0 x 0.1 = 0.3; the fourth would reach 1.2 and is held at 1.
    const float in[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : in)
    {
        FlareManager::Get().Update();
        EXPECT_NEAR(Fade(camera, source.GetHandle()), expected, 1e-5f);
    }
    EXPECT_NEAR(raycast.rays.back(), 5.0f, 1e-5f) << "the ray reaches the source";
    // ~6 is every layer except 1 and 2, the complement of the default ignored layers, so objects
    // on those two layers cannot hide a flare.
    EXPECT_EQ(raycast.lastMask, ~6);

    // A hit between the camera and the source fades it out at half speed.
    raycast.blocked = true;
    // Steps of 0.3 / 2 = 0.15 down from 1; the seventh would go from 0.1 to -0.05 and is held at
    // 0.
    const float out[] = {0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0.0f, 0.0f};
    for (float expected : out)
    {
        FlareManager::Get().Update();
        EXPECT_NEAR(Fade(camera, source.GetHandle()), expected, 1e-5f);
    }
    // The raycast object lives on this test's stack, so the global pointer must be dropped before
    // it goes. With no raycast interface the source counts as unblocked, which the next step needs
    // to fade in.
    SetRaycastInterface(nullptr);

    // Outside play mode dt is 1: one frame jumps fully in.
    g_IsApplicationPlaying = false;
    // The fade stands at 0 here, and one step of 3.0 x 1 is held at 1. The play mode flag is
    // global, hence it is set back straight after the update.
    FlareManager::Get().Update();
    g_IsApplicationPlaying = true;
    EXPECT_EQ(Fade(camera, source.GetHandle()), 1.0f);
}

TEST_F(EffectsLogicTest, FlaresOnTheBorderBeyondTheFarPlaneOrOnIgnoredLayersStayDark)
{
    Camera& camera = FlareCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    // Viewport x exactly 0 and exactly 1 (a 128 x 128 window: aspect 1).
    LensFlare& left = NewSource(Vector3f(-5.0f, 0.0f, 5.0f));
    LensFlare& right = NewSource(Vector3f(5.0f, 0.0f, 5.0f));
    // Centred in x and y, so only its depth can keep this source dark.
    LensFlare& far = NewSource(Vector3f(0.0f, 0.0f, 1000.0f));
    // The default ignored layers (6) hold layers 1 and 2.
    LensFlare& layer1 = NewSource(Vector3f(0.0f, 0.0f, 5.0f), 1);
    LensFlare& layer2 = NewSource(Vector3f(0.0f, 0.0f, 5.0f), 2);
    LensFlare& inside = NewSource(Vector3f(4.9f, 0.0f, 5.0f));
    // Exact equality is asserted on purpose: if rounding put these points slightly inside or
    // outside, the test would no longer exercise the border itself, where 0 and 1 must both count
    // as outside.
    ASSERT_EQ(camera.WorldToViewportPoint(Vector3f(-5.0f, 0.0f, 5.0f)).x, 0.0f);
    ASSERT_EQ(camera.WorldToViewportPoint(Vector3f(5.0f, 0.0f, 5.0f)).x, 1.0f);
    for (int frame = 0; frame < 3; ++frame)
        FlareManager::Get().Update();
    // The expected 0 also proves that the dark sources do have entries, since Fade gives -1 for a
    // missing one.
    for (LensFlare* dark : {&left, &right, &far, &layer1, &layer2})
        EXPECT_EQ(Fade(camera, dark->GetHandle()), 0.0f) << dark->GetHandle();
    // Viewport x is (4.9 + 5) / 10 = 0.99, just inside; three steps of 0.3 give 0.9, short of the
    // limit at 1.
    EXPECT_NEAR(Fade(camera, inside.GetHandle()), 0.9f, 1e-5f);
}

// Flare handles are indices into the entries, and a freed index is filled before the list grows:
// after 0 and 1 are issued and 0 is deleted, the next two are 0 and 2.
TEST_F(EffectsLogicTest, FlareHandlesAreReusedAndACameraWithoutALayerHasNoFades)
{
    FlareManager& flares = FlareManager::Get();
    const int a = flares.AddFlare();
    const int b = flares.AddFlare();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    flares.DeleteFlare(a);
    EXPECT_EQ(flares.AddFlare(), 0) << "the freed entry is issued again";
    EXPECT_EQ(flares.AddFlare(), 2);
    Camera& plain = NewCamera();
    EXPECT_EQ(flares.GetFades(plain), nullptr);
}

TEST_F(EffectsLogicTest, FlareCellsOfTheThreeLayouts)
{
    // The two insets differ so that a mix-up of the u and v axes shows.
    const Vector2f half(0.01f, 0.02f);
    struct Case
    {
        // The corners are those of the bare cell; the loop applies the inset. In layout 5, cell 5
        // is column 5 % 4 = 1 and row 5 / 4 = 1, with rows counted from v = 0, so it starts at
        // (0.25, 0.25).
        int layout, cell;
        float u0, v0, u1, v1;
        bool insetMin;
    } cases[] = {
        {5, 5, 0.25f, 0.25f, 0.5f, 0.5f, true},  // 4 x 4 grid
        {0, 0, 0.0f, 0.0f, 1.0f, 0.5f, true},    // the lower half
        {0, 4, 0.5f, 0.75f, 1.0f, 1.0f, true},   // upper right quarter of the upper half
        {1, 2, 0.0f, 0.75f, 0.5f, 1.0f, false},  // inset on its maximum corner only
        {1, 3, 0.5f, 0.5f, 0.75f, 0.625f, true}, // first small cell
        {1, 6, 0.75f, 0.625f, 1.0f, 0.75f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.cell);
        Vector2f mn, mx;
        Flare::ComputeTexCoords(uint32_t(c.cell), half, c.layout, mn, mx);
        // For layout 1, cell 2 the minimum stays at (0, 0.75) while the maximum becomes (0.49,
        // 0.98); the other cases move both corners inwards.
        EXPECT_NEAR(mn.x, c.u0 + (c.insetMin ? half.x : 0.0f), 1e-6f);
        EXPECT_NEAR(mn.y, c.v0 + (c.insetMin ? half.y : 0.0f), 1e-6f);
        EXPECT_NEAR(mx.x, c.u1 - half.x, 1e-6f);
        EXPECT_NEAR(mx.y, c.v1 - half.y, 1e-6f);
    }
}

// The expected handles follow one rule: the last entry's handle plus one, or 1 for an empty list.
// Gaps in the middle are not filled, so {1, 3} gives 4, while {1} gives 2 again. This keeps the
// entries in ascending order, unlike flare handles, which fill freed indices.
TEST_F(EffectsLogicTest, HaloHandlesAscendAndADeletedLastHandleIsIssuedAgain)
{
    HaloManager& halos = *GetHaloManager();
    auto handles = [&] {
        std::vector<int> out;
        for (const HaloManager::Entry& e : halos.GetEntries())
            out.push_back(e.handle);
        return out;
    };
    EXPECT_EQ(halos.AddHalo(), 1);
    EXPECT_EQ(halos.AddHalo(), 2);
    EXPECT_EQ(halos.AddHalo(), 3);
    halos.DeleteHalo(2);
    EXPECT_EQ(handles(), (std::vector<int> {1, 3}));
    EXPECT_EQ(halos.AddHalo(), 4);
    halos.DeleteHalo(4);
    halos.DeleteHalo(3);
    EXPECT_EQ(handles(), (std::vector<int> {1}));
    EXPECT_EQ(halos.AddHalo(), 2);
    halos.DeleteHalo(9);
    halos.UpdateHalo(9, Vector3f::zero, PackedColorRGBA(1, 2, 3, 4), 1.0f, 1);
    EXPECT_EQ(handles(), (std::vector<int> {1, 2})) << "an unknown handle changes nothing";
}

// A halo takes 21 vertices, so 3120 halos make 65520, and one more would make 65541, beyond the
// reach of a 16-bit index. The halo past the limit is dropped, not moved to a second chunk, hence
// the single chunk and draw.
TEST_F(EffectsLogicTest, AtMostThreeThousandOneHundredTwentyHalosAreDrawn)
{
    HaloManager& halos = *GetHaloManager();
    for (int i = 0; i < 3121; ++i)
    {
        const int handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, 10.0f), PackedColorRGBA(255, 255, 255, 255), 1.0f, 1);
    }
    Camera& camera = NewCamera();
    GetCameraRegistry().SetCurrentCamera(&camera);
    CullingOutput output;
    // Clearing the log here makes the counts below cover RenderRenderable alone.
    m_Device->ClearLog();
    halos.RenderRenderable(output);
    EXPECT_EQ(Calls("DynamicVBO GetChunk").size(), 1u);
    ASSERT_EQ(Calls("DynamicVBO ReleaseChunk").size(), 1u);
    // rfind with position 0 tests for a prefix; the space after the number keeps a longer count
    // with the same leading digits from matching.
    EXPECT_EQ(Calls("DynamicVBO ReleaseChunk")[0].rfind("DynamicVBO ReleaseChunk vertices=65520 ", 0), 0u)
        << Calls("DynamicVBO ReleaseChunk")[0];
    EXPECT_EQ(Calls("DynamicVBO DrawChunk").size(), 1u);
}

TEST_F(EffectsLogicTest, LightsFeedTheirHaloAndFlareThroughTheOwner)
{
    Kavio::GameObject& go = NewObject("Lamp", Vector3f(1.0f, 2.0f, 3.0f));
    Light& light = AddTo<Light>(go);
    light.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetRange(4.0f);
    light.SetDrawHalo(true);
    const std::vector<HaloManager::Entry>& entries = GetHaloManager()->GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    // Strength 0.5: k = intensity x strength x alpha = 0.5, size = range x 0.5.
    EXPECT_EQ(entries[0].color, PackedColorRGBA(128, 64, 32, 128));
    EXPECT_EQ(entries[0].size, 2.0f);
    EXPECT_EQ(entries[0].position, Vector3f(1.0f, 2.0f, 3.0f));

    Flare& flare = *static_cast<Flare*>(Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault));
    light.SetFlare(flare.GetInstanceID());
    ASSERT_EQ(FlareManager::Get().GetEntries().size(), 1u);
    EXPECT_EQ(FlareManager::Get().GetEntries()[0].flare, flare.GetInstanceID());
    EXPECT_EQ(FlareManager::Get().GetEntries()[0].ignoredLayers, 6);

    light.SetEnabled(false);
    EXPECT_TRUE(GetHaloManager()->GetEntries().empty());
    // The halo's entry is removed, but the flare's stays in place marked unused: flare handles are
    // indices, so erasing an entry would shift the ones after it.
    EXPECT_FALSE(FlareManager::Get().GetEntries()[0].used);
}

// Far is kept at least 0.01 from near on the side it already lies, so 4.995 moves down to 4.99. A
// perspective near plane is at least 0.01 and is mended before far: in the third case near becomes
// 0.01, which leaves 0.015 too close, so far becomes 0.02. The field of view keeps its sign and
// gets a magnitude of at least 1e-8.
TEST_F(EffectsLogicTest, ProjectorConsistencyRules)
{
    struct Case
    {
        bool ortho;
        float nearIn, farIn, fovIn;
        float nearOut, farOut, fovOut;
    } cases[] = {
        {true, 5.0f, 5.001f, 60.0f, 5.0f, 5.01f, 60.0f},
        {true, 5.0f, 4.995f, 60.0f, 5.0f, 4.99f, 60.0f},
        {false, 0.0f, 0.015f, 0.0f, 0.01f, 0.02f, 1e-8f},
        {false, 1.0f, 50.0f, -1e-9f, 1.0f, 50.0f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        Projector& p = AddTo<Projector>(NewObject("Projector", Vector3f::zero));
        p.SetOrthographic(c.ortho);
        p.SetNearClipPlane(c.nearIn);
        p.SetFarClipPlane(c.farIn);
        p.SetFieldOfView(c.fovIn);
        p.CheckConsistency();
        SCOPED_TRACE(testing::Message() << c.nearIn << " " << c.farIn);
        EXPECT_FLOAT_EQ(p.GetNearClipPlane(), c.nearOut);
        EXPECT_FLOAT_EQ(p.GetFarClipPlane(), c.farOut);
        // The comparison is relative to the value's size; a fixed tolerance such as 1e-5 could not
        // tell 1e-8 from 0 or from -1e-8.
        EXPECT_FLOAT_EQ(p.GetFieldOfView(), c.fovOut);
    }
}

// The Geometry queue registers at 2501, just like a projector without a material, while AlphaTest
// keeps its 2450. So 2501 replaces that queue and is not a lower bound for all queues.
TEST_F(EffectsLogicTest, ProjectorsRegisterAtTheirMaterialsQueue)
{
    auto queueOf = [](Projector& p) {
        for (const auto& entry : GetCameraRegistry().GetRenderables())
            if (entry.second == &p)
                return entry.first;
        return -1;
    };
    Projector& bare = AddTo<Projector>(NewObject("Bare", Vector3f::zero));
    EXPECT_EQ(queueOf(bare), 2501);

    struct Case
    {
        const char* queue;
        int registered;
    } cases[] = {{"Geometry", 2501}, {"Transparent", 3000}, {"AlphaTest", 2450}};
    for (const Case& c : cases)
    {
        Kavio::GameObject& go = NewObject("Projector", Vector3f::zero);
        // Inactive while it is set up, so that activation registers the projector with its
        // material already in place.
        go.Deactivate();
        Projector& p = AddTo<Projector>(go);
        p.SetMaterial(NewMaterial(std::string("Shader \"Q\" { SubShader { Tags { \"Queue\" = \"") + c.queue +
                                  "\" } Pass { } } }"));
        go.Activate();
        EXPECT_EQ(queueOf(p), c.registered) << c.queue;
        // Registering again leaves one entry.
        p.AddToManager();
        // Counted over the whole list because queueOf stops at the first match and would miss a
        // duplicate.
        size_t entries = 0;
        for (const auto& entry : GetCameraRegistry().GetRenderables())
            entries += entry.second == &p;
        EXPECT_EQ(entries, 1u);
    }
    bare.SetEnabled(false);
    EXPECT_EQ(queueOf(bare), -1);
}

namespace
{
// RecordPortal is a plain function with no object to write to, so its calls go into this shared
// vector. It outlives a test, hence the clears before each step.
std::vector<std::pair<int, bool>> s_PortalCalls;
void RecordPortal(int index, bool open) { s_PortalCalls.emplace_back(index, open); }
} // namespace

// The state sent is "open" if the portal is stored open or its object is inactive; the stored flag
// changes through SetOpen alone.
TEST_F(EffectsLogicTest, PortalsSendTheirEffectiveStateOnceIndexed)
{
    s_PortalCalls.clear();
    SetOcclusionPortalStateSinkForTests(RecordPortal);
    Kavio::GameObject& go = NewObject("Door", Vector3f::zero);
    OcclusionPortal& portal = AddTo<OcclusionPortal>(go);

    portal.SetOpen(false);
    EXPECT_TRUE(s_PortalCalls.empty()) << "without an index the state is only stored";
    EXPECT_FALSE(portal.GetStoredOpen());

    portal.SetPortalIndex(3);
    portal.SetOpen(false);
    // Exactly one call: setting the index sends nothing by itself, and SetOpen sends even though
    // the stored state was already closed.
    EXPECT_EQ(s_PortalCalls, (std::vector<std::pair<int, bool>> {{3, false}}));

    // Deactivating a closed portal opens it; m_Open stays closed.
    s_PortalCalls.clear();
    go.Deactivate();
    EXPECT_EQ(s_PortalCalls, (std::vector<std::pair<int, bool>> {{3, true}}));
    EXPECT_FALSE(portal.GetStoredOpen());

    // Closing on an inactive object sends open; activation sends closed.
    s_PortalCalls.clear();
    portal.SetOpen(false);
    EXPECT_EQ(s_PortalCalls, (std::vector<std::pair<int, bool>> {{3, true}}));
    s_PortalCalls.clear();
    go.Activate();
    EXPECT_EQ(s_PortalCalls, (std::vector<std::pair<int, bool>> {{3, false}}));
    // The sink is global; left in place, it would go on recording the changes of portals in later
    // tests.
    SetOcclusionPortalStateSinkForTests(nullptr);
}

// Values out of range become 0 and are not clamped to the nearest valid one: with two sub-meshes,
// 5 gives 0 and not 1, and layer 40 gives 0 and not 31.
TEST_F(EffectsLogicTest, OneFrameRenderersMendTheirSubMeshAndLayer)
{
    Mesh* mesh = NewCubeMesh();
    mesh->SetSubMeshCount(2);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    struct Case
    {
        int subMesh, layer;
        int subMeshOut, layerOut;
    } cases[] = {{5, 40, 0, 0}, {-1, -3, 0, 0}, {1, 31, 1, 31}};
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* r =
            AddMeshIntermediateRenderer(matrix, mesh, nullptr, c.layer, true, false, c.subMesh, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetSubMeshIndex(), c.subMeshOut);
        EXPECT_EQ(r->GetLayer(), c.layerOut);
        // The unsigned 1u matters for layer 31, whose bit is the sign bit of an int.
        EXPECT_EQ(r->GetLayerMask(), 1u << c.layerOut);
        EXPECT_EQ(r->GetRendererType(), kRendererIntermediate);
    }
    IntermediateRenderers& scene = GetSceneNodeRegistry().GetIntermediateRenderers();
    EXPECT_EQ(scene.Size(), 3u);

    // Without a mesh: empty bounds at the matrix's origin.
    MeshIntermediateRenderer* bare = AddMeshIntermediateRenderer(matrix, nullptr, nullptr, 0, true, true, 0, nullptr);
    EXPECT_EQ(bare->GetWorldAABB().GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(bare->GetWorldAABB().GetExtent(), Vector3f(0.0f, 0.0f, 0.0f));
    AddMeshIntermediateRenderer(matrix, mesh, nullptr, 0, true, true, 0, nullptr);
    ASSERT_EQ(scene.Size(), 5u);
    // Copied by value, since Clear shrinks the array it comes from. Clear(2) keeps the first two
    // entries and drops the rest.
    const AABB kept = scene.GetNodeList().bounds[1];
    scene.Clear(2);
    ASSERT_EQ(scene.Size(), 2u);
    EXPECT_EQ(scene.GetNodeList().bounds[1].GetCenter(), kept.GetCenter());

    // A destroyed mesh leaves the renderer without it.
    MeshIntermediateRenderer* first = static_cast<MeshIntermediateRenderer*>(scene.GetNodeList().nodes[0].renderer);
    EXPECT_EQ(first->GetMesh(), mesh);
    // The renderer outlives its mesh and must report null afterwards; from here on the mesh
    // pointer dangles and may not be used.
    DestroyObjectChecked(mesh);
    EXPECT_EQ(first->GetMesh(), nullptr);

    // The frame's end empties the scene's list.
    GetCameraInterface().EndOfFrameSceneNodes();
    EXPECT_EQ(scene.Size(), 0u);
}

// The expected factors fit int((depth - size) / size x 256) + 1 between one and two sizes: with
// size 1, depth 1.5 gives 129 and depth 1 gives 1. Nearer halos are skipped, and from two sizes on
// the bytes are unscaled. Depth is measured along z alone; the sideways offset of (0.5, -0.25)
// does not count, or z = -1 would give more than 1.
TEST_F(EffectsLogicTest, HaloVerticesScaleTheirBytesOverTheSecondSizeLength)
{
    HaloManager& halos = *GetHaloManager();
    // The camera looks down -z of its own space: world = view here.
    Matrix4x4f view;
    view.SetIdentity();
    struct Case
    {
        float z;
        int factor; // bytes x factor / 256; 256 unscaled; 0 not drawn
    } cases[] = {{-1.5f, 129}, {-1.0f, 1}, {-2.0f, 256}, {-5.0f, 256}, {-0.9f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        const int handle = halos.AddHalo();
        halos.UpdateHalo(handle, Vector3f(0.5f, -0.25f, c.z), PackedColorRGBA(200, 100, 50, 255), 1.0f, 1);
        struct Vertex
        {
            // BuildVertices fills this memory directly, so the members must keep its order and
            // sizes: position, four colour bytes, texture coordinates.
            float x, y, z;
            uint8_t color[4];
            float u, v;
        } vertices[21];
        const int written = halos.BuildVertices(view, 1u, int(halos.GetEntries().size()), vertices);
        // At z = -1 the factor 1 turns every byte into 0, since 255 x 1 / 256 is 0, yet all 21
        // vertices are still written.
        ASSERT_EQ(written, c.factor ? 21 : 0);
        if (c.factor)
        {
            for (int b = 0; b < 4; ++b)
            {
                const int stored[4] = {200, 100, 50, 255};
                // Integer division cuts off the fraction: for factor 129, 200 gives 100 (from
                // 100.78) and 255 gives 128 (from 128.49).
                EXPECT_EQ(vertices[0].color[b], c.factor == 256 ? stored[b] : stored[b] * c.factor / 256) << b;
            }
            // The centre pulled a third of the size towards the camera; the
            // third vertex is P1 (x - s, y) at (0, 0.5).
            EXPECT_FLOAT_EQ(vertices[0].z, c.z + 0.333f);
            // The halo's x of 0.5 less its size of 1.
            EXPECT_FLOAT_EQ(vertices[2].x, -0.5f);
            EXPECT_FLOAT_EQ(vertices[2].y, -0.25f);
            EXPECT_EQ(vertices[2].u, 0.0f);
            EXPECT_EQ(vertices[2].v, 0.5f);
            EXPECT_EQ(vertices[19].z, vertices[0].z) << "the strip ends with two centres";
        }
        // A mask without the halo's layer draws nothing.
        EXPECT_EQ(halos.BuildVertices(view, 2u, int(halos.GetEntries().size()), vertices), 0);
        // The buffer has room for one halo, so each case must remove its own before the next adds
        // another.
        halos.DeleteHalo(handle);
    }
}

// The scene's occlusion binding gives a portal of its portals list its index
// and takes its state; from then on the portal's changes reach the
// registry's portal bits.
TEST_F(EffectsLogicTest, TheSceneBindingIndexesPortalsAndFollowsTheirState)
{
    Kavio::GameObject& door = NewObject("Door", Vector3f(10.0f, 7.5f, 7.5f));
    OcclusionPortal& portal = AddTo<OcclusionPortal>(door);
    // Closed while it has no index, so the state is only stored, and the binding has to fetch it
    // later.
    portal.SetOpen(false);

    // The hand-typed block's doorway is a dynamic portal of user id 7: with
    // no renderer entries, entry 7 of the portals list.
    SceneSettings& settings =
        *static_cast<SceneSettings*>(Object::Produce(ClassID::SceneSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings.SetOcclusionDataBytes(visibility_test::ToBytes(visibility_test::HandTypedBlockWords(), false));
    settings.m_PVSPortalsArray.resize(8);
    settings.m_PVSPortalsArray[7] = PPtr<OcclusionPortal>(portal.GetInstanceID());
    SetGameManagerAt(kSceneSettingsSlot, &settings);
    settings.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // The occlusion data, the portals list and the manager slot must all be filled before this, as
    // the rebuild is where the portal gets its index and its first state is taken.
    registry.RebuildOcclusionIfNeeded();

    // The user id 7 serves only to find the entry in the list; the index the portal receives is a
    // different number, 0, and is the one IsPortalOpen takes.
    EXPECT_EQ(portal.GetPortalIndex(), 0);
    EXPECT_FALSE(registry.IsPortalOpen(0)) << "the binding takes the closed state";
    portal.SetOpen(true);
    EXPECT_TRUE(registry.IsPortalOpen(0));
    portal.SetOpen(false);
    door.Deactivate();
    EXPECT_TRUE(registry.IsPortalOpen(0)) << "an inactive portal never blocks";
    EXPECT_EQ(Logged("Invalid portal index"), 0u);
    SetGameManagerAt(kSceneSettingsSlot, nullptr);
}
