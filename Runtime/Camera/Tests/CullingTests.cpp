/*
 * Drives scene culling end to end: a test places probe renderers, culls the scene for a camera and
 * compares the names of the visible renderers with a known set. The scene-node registry, the LOD
 * group registry and the probes' event log are shared between the cameras of a test, so the order
 * of calls matters. Culls made between two EndFrameVisibility calls count as one frame, and
 * "became invisible" calls and deferred removals wait for that call. Tests that change a
 * renderer's layer or local bounds do so before it enters the scene, or make it leave and enter
 * again.
 */
#include <algorithm>
#include <random>
#include <set>

#include "Runtime/Camera/LODGroupRegistry.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"

using namespace cameratest;

// Scene culling through the registry: random scenes against a brute-force
// oracle for several cameras, the visibility callbacks across cameras and
// frames, removals during callbacks, the move into the hole, layer distances
// and LOD selection.

namespace
{
// Keeps the raw culling output beside the names, for tests that also check visible lists or fade
// values.
struct Culled
{
    CullingOutput output;
    std::set<std::string> names;
};

// Culls the scene for the camera and collects the visible renderers' names.
void Cull(Camera& camera, Culled& culled)
{
    CameraCullingParameters request;
    request.camera = &camera;
    // Has to come before CullScene, which takes its parameters from this same output.
    PrepareCullingOutput(request, kRenderPathForward, culled.output);
    CullScene(culled.output.parameters, culled.output);
    // Reads through each recorded renderer pointer, so a record must not outlive its renderer. The
    // cast relies on the scene holding only ProbeRenderers. Names add up in a set: a renderer
    // recorded twice shows once, and a Culled that is used again keeps its older names.
    for (const VisibleRendererNode& node : culled.output.nodes)
        culled.names.insert(static_cast<ProbeRenderer*>(node.renderer)->name);
}

std::set<std::string> CullNames(Camera& camera)
{
    // A fresh Culled for each call keeps the names of an earlier cull out of the result.
    Culled culled;
    Cull(camera, culled);
    return culled.names;
}
} // namespace


// Computes for six views which renderers should be visible, with plain loops over all of them, and
// compares that with CullScene. Cases too close to a limit to call are counted apart, so rounding
// cannot fail the test while a clear difference does.
TEST_F(CameraTest, RandomScenesMatchABruteForceOracle)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f), extent(0.05f, 3.0f);
    std::uniform_int_distribution<int> layer(0, 31);
    std::vector<ProbeRenderer*> renderers;
    for (int i = 0; i < 1000; ++i)
    {
        // Created outside the scene, then given its bounds and layer, and only then entered, so
        // that the node is registered with the final values.
        ProbeRenderer& r = NewRenderer(("r" + std::to_string(i)).c_str(),
                                       Vector3f(coordinate(random), coordinate(random), coordinate(random)), false);
        r.localBounds = AABB(Vector3f::zero, Vector3f(extent(random), extent(random), extent(random)));
        r.GetGameObject().SetLayer(uint32_t(layer(random)));
        r.EnterScene();
        renderers.push_back(&r);
    }
    ASSERT_EQ(GetSceneNodeRegistry().GetNodeCount(), 1000);

    // 50 LOD groups of three levels (0.6, 0.3, 0.1): renderers 3g, 3g + 1 and
    // 3g + 2, the group at renderer 3g's position with a seeded size.
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    // The oracle's own copy of what it needs to work out a group's screen height.
    struct Group
    {
        Vector3f position;
        float size;
    };
    std::vector<Group> groups;
    std::uniform_real_distribution<float> groupSize(1.0f, 20.0f);
    for (int g = 0; g < 50; ++g)
    {
        const Vector3f position = renderers[size_t(3 * g)]->GetGameObject().QueryTransform()->GetPosition();
        LODGroup* group = static_cast<LODGroup*>(AddComponent(NewObject("Group", position), int(ClassID::LODGroup)));
        std::vector<LOD> lods(3);
        for (int l = 0; l < 3; ++l)
        {
            lods[size_t(l)].screenRelativeHeight = heights[l];
            lods[size_t(l)].renderers.push_back(LODRenderer {PPtr<Renderer>(renderers[size_t(3 * g + l)]->GetInstanceID())});
        }
        const float size = groupSize(random);
        group->SetSize(size);
        group->SetLODs(lods);
        groups.push_back({position, size});
    }

    Camera& camera = NewCamera(Vector3f(0, 0, -20));
    // One camera setup. Views 0 and 4 differ only in their layer distances, which lets their
    // visible counts be compared at the end.
    struct View
    {
        Vector3f position;
        float yaw;
        bool orthographic;
        uint32_t mask;
        float farPlane;
        int distances; // 0 none, 1 planar, 2 spherical
    };
    const View views[] = {
        {Vector3f(0, 0, -20), 0.0f, false, 0xFFFFFFFFu, 1000.0f, 0},
        {Vector3f(10, 5, 0), 1.2f, false, 0x0000FFFFu, 50.0f, 0},
        {Vector3f(-5, 0, -70), 0.3f, true, 0xF0F0F0F0u, 200.0f, 0},
        {Vector3f(0, 40, 0), 3.0f, false, 0x00000001u, 1000.0f, 0},
        {Vector3f(0, 0, -20), 0.0f, false, 0xFFFFFFFFu, 1000.0f, 1},
        {Vector3f(3, -2, -10), 0.5f, false, 0xFFFFFFFFu, 1000.0f, 2},
    };
    // Per-layer distances: every third layer 0 (the far plane, or never
    // culled when spherical), the others 10 + 2 x layer.
    float layerDistances[32];
    for (int l = 0; l < 32; ++l)
        layerDistances[l] = l % 3 == 0 ? 0.0f : 10.0f + 2.0f * float(l);
    const float noDistances[32] = {};
    std::vector<size_t> seen;
    int lodShown = 0, lodCulled = 0, lodRejected = 0;
    for (const View& view : views)
    {
        // One camera serves all views, so every setting is written each time, zero distances and
        // false included. A setting left out would carry over from the view before.
        Transform& transform = *camera.GetGameObject().QueryTransform();
        transform.SetPosition(view.position);
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), view.yaw));
        camera.SetOrthographic(view.orthographic);
        camera.SetOrthographicSize(20.0f);
        camera.SetCullingMask(view.mask);
        camera.SetFar(view.farPlane);
        camera.SetLayerCullDistances(view.distances ? layerDistances : noDistances);
        camera.SetLayerCullSpherical(view.distances == 2);
        const Vector3f forward = transform.TransformDirection(Vector3f(0, 0, 1));

        // The oracle: every renderer, the camera's planes one at a time.
        Plane planes[6];
        // Taken after all camera settings are applied, because the planes follow from the matrix
        // they produce.
        ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
        std::set<std::string> expected;
        int nearBoundary = 0;
        for (ProbeRenderer* r : renderers)
        {
            const AABB& box = r->GetWorldAABB();
            // The unsigned 1 keeps the shift defined for layer 31.
            if ((view.mask & (1u << r->GetLayer())) == 0)
                continue;
            // Boxes within rounding of a plane could go either way.
            bool borderline = false;
            for (const Plane& p : planes)
            {
                // Signed distance from the plane to the box corner farthest along its normal;
                // below zero the whole box is outside. With normal (1, 0, 0), distance 1, centre x
                // -2.005 and extent 1 it is -0.005, which is within 0.01 and so borderline.
                const float reach = Dot(p.normal, box.m_Center) + p.distance +
                                    std::fabs(p.normal.x) * box.m_Extent.x + std::fabs(p.normal.y) * box.m_Extent.y +
                                    std::fabs(p.normal.z) * box.m_Extent.z;
                borderline = borderline || std::fabs(reach) < 1e-2f;
            }
            // The layer distance: planar culls a box wholly beyond the
            // distance along the view direction (0: the far plane);
            // spherical culls a centre farther than a non-zero distance.
            const float d = view.distances ? layerDistances[r->GetLayer()] : 0.0f;
            // Stays 1 when no distance applies, including a spherical 0, so such a renderer is
            // never borderline on account of distance.
            float margin = 1.0f;
            bool culledByDistance = false;
            if (view.distances == 1)
            {
                // Depth of the box's nearest corner along the view direction. A box centred at
                // depth 30 and reaching 2 towards the camera gives 28: layer 7 with its limit of
                // 24 culls it, layer 10 with 30 keeps it.
                const float nearest = Dot(forward, box.m_Center - view.position) -
                                      (std::fabs(forward.x) * box.m_Extent.x + std::fabs(forward.y) * box.m_Extent.y +
                                       std::fabs(forward.z) * box.m_Extent.z);
                const float limit = d == 0.0f ? view.farPlane : d;
                margin = nearest - limit;
                culledByDistance = nearest > limit;
            }
            else if (view.distances == 2 && d != 0.0f)
            {
                const float distance = Magnitude(box.m_Center - view.position);
                margin = distance - d;
                culledByDistance = distance > d;
            }
            borderline = borderline || std::fabs(margin) < 1e-2f;
            // A borderline box goes on even when it is beyond the distance, so that it reaches the
            // count of unclear cases below.
            if (culledByDistance && !borderline)
                continue;
            // LOD: the first level whose height is below the group's
            // relative screen height is drawn; past the last, none.
            const size_t index = size_t(std::find(renderers.begin(), renderers.end(), r) - renderers.begin());
            if (index < 150)
            {
                const Group& group = groups[index / 3];
                // Perspective assumes a vertical field of view of 60 degrees, hence tan 30. A
                // group of size 10 at distance 20 gives 10 / (2 x 20 x 0.577) = 0.433, which is
                // level 1. The orthographic view gives 10 / 40 = 0.25, level 2, whatever the
                // distance.
                const float screen = view.orthographic
                                         ? group.size / (2.0f * 20.0f)
                                         : group.size / (2.0f * Magnitude(group.position - view.position) *
                                                         std::tan(30.0f * 3.1415927f / 180.0f));
                int level = 0;
                while (level < 3 && !(heights[level] < screen))
                    ++level;
                for (float height : heights)
                    borderline = borderline || std::fabs(height - screen) < 1e-3f * screen;
                // Level 3 means past the last one. It equals no index % 3, so all three renderers
                // of the group are hidden.
                if (!borderline && level != int(index % 3))
                {
                    // Counts only renderers that the frustum would have let through, which shows
                    // that the LOD choice itself hid them.
                    lodRejected += TestPlanesAABB(planes, 6, box) ? 1 : 0;
                    continue;
                }
            }
            if (borderline)
            {
                // Left out of the expected set, so if the culler does draw it, it turns up in
                // extra.
                ++nearBoundary;
                continue;
            }
            if (TestPlanesAABB(planes, 6, box))
                expected.insert(r->name);
        }
        const std::set<std::string> actual = CullNames(camera);
        // A limit on the unclear cases; with many of them the comparison would prove little.
        EXPECT_LT(nearBoundary, 5);
        std::vector<std::string> missing, extra;
        std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
        std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        // The expected set holds clear cases only, so nothing may be missing. Extras are allowed
        // up to the number of borderline renderers.
        EXPECT_TRUE(missing.empty()) << "missing " << missing.size() << " at yaw " << view.yaw;
        EXPECT_LE(extra.size(), size_t(nearBoundary)) << "at yaw " << view.yaw;
        EXPECT_FALSE(expected.empty());
        seen.push_back(actual.size());
        for (int g = 0; g < 50; ++g)
        {
            bool any = false;
            // A group counts as shown if any of its three renderers was drawn. The others count as
            // culled for whatever reason: level, frustum, layer mask or distance.
            for (int l = 0; l < 3; ++l)
                any = any || actual.count("r" + std::to_string(3 * g + l)) != 0;
            (any ? lodShown : lodCulled) += 1;
        }
        // Ends the frame, so each view is culled in a frame of its own.
        GetSceneNodeRegistry().EndFrameVisibility();
    }
    // The first view again with planar distances sees fewer renderers.
    EXPECT_LT(seen[4], seen[0]);
    // Some groups drew a level and some were culled.
    EXPECT_GT(lodShown, 0);
    EXPECT_GT(lodCulled, 0);
    // Renderers in the frustum that only their level hides.
    EXPECT_GT(lodRejected, 20) << lodRejected;
}

// Both cameras cull before EndFrameVisibility and so share a frame: the second one also sees the
// renderer but adds no event.
TEST_F(CameraTest, VisibilityCallbacksOncePerFrameAcrossCameras)
{
    ProbeRenderer& seen = NewRenderer("seen", Vector3f(0, 0, 5));
    NewRenderer("behind", Vector3f(0, 0, -5));
    Camera& first = NewCamera();
    Camera& second = NewCamera(Vector3f(1, 0, 0));
    SceneNodeRegistry& registry = GetSceneNodeRegistry();

    EXPECT_EQ(CullNames(first), (std::set<std::string> {"seen"}));
    EXPECT_EQ(CullNames(second), (std::set<std::string> {"seen"}));
    EXPECT_EQ(ProbeRenderer::Events(), (std::vector<std::string> {"seen:visible"}));
    EXPECT_TRUE(seen.IsVisibleInScene());
    registry.EndFrameVisibility();

    // Seen again in the next frame: no further call.
    CullNames(first);
    registry.EndFrameVisibility();
    EXPECT_EQ(ProbeRenderer::Events().size(), 1u);

    // Not seen in a frame: "became invisible" at that frame's end.
    seen.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, -50));
    seen.MarkMoved();
    // Leaving and entering again gives the renderer a new node instead of updating the old one. No
    // invisible call is expected after that, neither at the cull nor at the frame's end. The next
    // test covers a renderer that keeps its node.
    seen.LeaveScene();
    seen.EnterScene();
    CullNames(first);
    EXPECT_EQ(ProbeRenderer::Events().size(), 1u);
    registry.EndFrameVisibility();
    EXPECT_EQ(ProbeRenderer::Events(), (std::vector<std::string> {"seen:visible"}));
}

TEST_F(CameraTest, BecameInvisibleAtTheEndOfTheNextFrame)
{
    ProbeRenderer& seen = NewRenderer("seen", Vector3f(0, 0, 5));
    Camera& camera = NewCamera();
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    CullNames(camera);
    registry.EndFrameVisibility();
    EXPECT_EQ(ProbeRenderer::Events(), (std::vector<std::string> {"seen:visible"}));
    // The next frame culls nothing of it (the camera looks away).
    camera.GetGameObject().QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159f));
    EXPECT_TRUE(CullNames(camera).empty());
    EXPECT_EQ(ProbeRenderer::Events().size(), 1u);
    registry.EndFrameVisibility();
    EXPECT_EQ(ProbeRenderer::Events(), (std::vector<std::string> {"seen:visible", "seen:invisible"}));
    EXPECT_FALSE(seen.IsVisibleInScene());
    // A further frame without the renderer repeats nothing: the call marks the change, not the
    // state.
    registry.EndFrameVisibility();
    EXPECT_EQ(ProbeRenderer::Events().size(), 2u);
}

TEST_F(CameraTest, RemovalDuringWillRenderIsDeferredPastTheFramesCameras)
{
    ProbeRenderer& caller = NewRenderer("caller", Vector3f(0, 0, 5), false);
    // Set before EnterScene, so the flag is already in place when the node is registered.
    caller.willRender = true;
    caller.EnterScene();
    ProbeRenderer& victim = NewRenderer("victim", Vector3f(1, 0, 5));
    NewRenderer("other", Vector3f(-1, 0, 5));
    caller.onWillRender = [&](ProbeRenderer&) { victim.LeaveScene(); };
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    ASSERT_EQ(registry.GetNodeCount(), 3);

    Camera& first = NewCamera();
    Culled culled;
    Cull(first, culled);
    // The node count stays at 3 because the removal is only queued. A removal moves the last node
    // into the freed handle, so waiting keeps handles stable for the frame's cameras.
    EXPECT_EQ(registry.GetDeferredRemovalCount(), 1u);
    EXPECT_EQ(registry.GetNodeCount(), 3);
    // The removed renderer left this camera's records too.
    EXPECT_EQ(culled.names, (std::set<std::string> {"caller", "other"}));
    // The visible list shrinks along with the node records; both have to drop the victim.
    EXPECT_EQ(culled.output.visible[kDynamicNodes].size, 2);
    // Stops the later culls from asking the victim to leave again.
    caller.onWillRender = nullptr;

    // A second camera of the frame does not see it; the removal happens at
    // the frame's end.
    EXPECT_EQ(CullNames(NewCamera(Vector3f(0, 0, 1))), (std::set<std::string> {"caller", "other"}));
    registry.EndFrameVisibility();
    EXPECT_EQ(registry.GetDeferredRemovalCount(), 0u);
    EXPECT_EQ(registry.GetNodeCount(), 2);
    EXPECT_EQ(CullNames(first), (std::set<std::string> {"caller", "other"}));
}

// Here the renderer is destroyed, not just taken out of the scene. Cull reads the name through
// every record, so one left behind would point at a dead object.
TEST_F(CameraTest, RendererDestroyedDuringWillRenderLeavesNoRecord)
{
    ProbeRenderer& caller = NewRenderer("caller", Vector3f(0, 0, 5), false);
    caller.willRender = true;
    caller.EnterScene();
    ProbeRenderer* victim = &NewRenderer("victim", Vector3f(1, 0, 5));
    // The victim also renders after the caller and would be refreshed.
    caller.onWillRender = [&](ProbeRenderer&) {
        // The captured pointer is cleared after the first call, so the victim is destroyed once
        // however often the callback runs.
        if (victim)
            DestroyObjectChecked(&victim->GetGameObject());
        victim = nullptr;
    };
    Camera& camera = NewCamera();
    Culled culled;
    Cull(camera, culled);
    EXPECT_EQ(culled.names, (std::set<std::string> {"caller"}));
    GetSceneNodeRegistry().EndFrameVisibility();
    EXPECT_EQ(GetSceneNodeRegistry().GetNodeCount(), 1);
}

TEST_F(CameraTest, AdditionsWhileBusyAreRefused)
{
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // Puts the registry in its busy state by hand, without a cull. NewRenderer then tries to enter
    // the scene and is left with the invalid handle.
    registry.EnterCallbacks();
    ProbeRenderer& late = NewRenderer("late", Vector3f(0, 0, 5));
    EXPECT_EQ(late.handle, kInvalidSceneHandle);
    registry.LeaveCallbacks();
    late.EnterScene();
    // The refused attempt used up no handle: the first accepted renderer gets 0.
    EXPECT_EQ(late.handle, 0);
    // Only handle 0 exists, so 7 is out of range: the result is null and one message is logged.
    EXPECT_EQ(registry.RemoveRenderer(7), nullptr);
    EXPECT_EQ(Logged("Invalid SceneHandle"), 1u);
}

TEST_F(CameraTest, RemovingAHandleMovesTheLastNodeIntoTheHole)
{
    std::vector<ProbeRenderer*> renderers;
    for (int i = 0; i < 10; ++i)
        renderers.push_back(&NewRenderer(("n" + std::to_string(i)).c_str(), Vector3f(float(i), 0, 5)));
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // Node 9 waits for a bounds refresh and keeps waiting at its new handle.
    registry.QueueBoundsUpdate(9);
    renderers[9]->GetGameObject().QueryTransform()->SetPosition(Vector3f(100, 0, 5));
    renderers[9]->UpdateTransformInfo();

    EXPECT_EQ(registry.RemoveRenderer(3), renderers[3]);
    // Handle 3 now names renderers[9]. If renderers[3] kept it, any use of it would act on the
    // wrong node.
    renderers[3]->handle = kInvalidSceneHandle;
    EXPECT_EQ(registry.GetNodeCount(), 9);
    EXPECT_EQ(renderers[9]->handle, 3);
    EXPECT_EQ(registry.GetNode(3).renderer, renderers[9]);
    // The old bounds came along with the node. The queued refresh has to follow it from handle 9
    // to 3 as well, or the centre would stay at x = 9 below.
    EXPECT_EQ(registry.GetBounds(3).m_Center, Vector3f(9, 0, 5));
    registry.UpdatePendingBounds();
    EXPECT_EQ(registry.GetBounds(3).m_Center, Vector3f(100, 0, 5));
}

TEST_F(CameraTest, LayerCullDistances)
{
    ProbeRenderer& near = NewRenderer("near", Vector3f(0, 0, 20));
    ProbeRenderer& far = NewRenderer("far", Vector3f(0, 0, 50));
    near.GetGameObject().SetLayer(3);
    far.GetGameObject().SetLayer(3);
    // Entering again registers the node with the new layer.
    near.LeaveScene();
    near.EnterScene();
    far.LeaveScene();
    far.EnterScene();
    Camera& camera = NewCamera();
    camera.SetFar(100.0f);
    float distances[32] = {};

    // Planar 0 is the far plane: both are in.
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(CullNames(camera), (std::set<std::string> {"near", "far"}));
    // The boxes start at depths 19.5 and 49.5, so a limit of 30 parts them.
    distances[3] = 30.0f;
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(CullNames(camera), (std::set<std::string> {"near"}));
    // The planar test takes the box: a box reaching back to 49.5 passes at 49.6.
    distances[3] = 49.6f;
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(CullNames(camera), (std::set<std::string> {"near", "far"}));

    // Spherical: 0 never culls, else the centre's distance.
    camera.SetLayerCullSpherical(true);
    distances[3] = 0.0f;
    camera.SetLayerCullDistances(distances);
    camera.SetFar(1000.0f);
    EXPECT_EQ(CullNames(camera), (std::set<std::string> {"near", "far"}));
    // The centre of "far" is 50 away, beyond 49.9, so it is culled although its box starts at 49.5
    // and would pass the planar test.
    distances[3] = 49.9f;
    camera.SetLayerCullDistances(distances);
    EXPECT_EQ(CullNames(camera), (std::set<std::string> {"near"}));
}

// --- LOD groups -----------------------------------------------------------------------------------

namespace
{
// Refers to the renderers by instance ID, so they must exist before the level is built.
LOD Level(float height, std::initializer_list<ProbeRenderer*> renderers)
{
    LOD lod;
    lod.screenRelativeHeight = height;
    for (ProbeRenderer* r : renderers)
        lod.renderers.push_back(LODRenderer {PPtr<Renderer>(r->GetInstanceID())});
    return lod;
}
} // namespace

// Sets up three small renderers at the origin, one for each level of a single group, with a camera
// that moves back along -z. The boxes stay in view, so the distance alone decides through the LOD
// choice what is drawn.
class LODCullingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        for (int i = 0; i < 3; ++i)
        {
            levels[i] = &NewRenderer(("lod" + std::to_string(i)).c_str(), Vector3f::zero);
            levels[i]->localBounds = AABB(Vector3f::zero, Vector3f(0.1f, 0.1f, 0.1f));
            // Registers the node again with the smaller bounds.
            levels[i]->LeaveScene();
            levels[i]->EnterScene();
        }
        group = static_cast<LODGroup*>(AddComponent(NewObject("Group"), int(ClassID::LODGroup)));
        group->SetLODs({Level(0.6f, {levels[0]}), Level(0.3f, {levels[1]}), Level(0.1f, {levels[2]})});
        camera = &NewCamera();
    }
    // Does not end the frame, so repeated calls in a test act like several cameras of one frame.
    std::set<std::string> At(float distance)
    {
        camera->GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, -distance));
        return CullNames(*camera);
    }
    ProbeRenderer* levels[3] = {};
    LODGroup* group = nullptr;
    Camera* camera = nullptr;
};

TEST_F(LODCullingTest, LevelsByScreenHeight)
{
    ASSERT_EQ(group->GetLODGroupIndex(), 1);
    const SceneNode& node1 = GetSceneNodeRegistry().GetNode(levels[1]->handle);
    EXPECT_EQ(node1.lodGroupIndex, 1u);
    // The mask has one bit for each level: level 1 gives 1 << 1 = 2.
    EXPECT_EQ(node1.lodMask, 2u);
    // 1 / (2 tan 30) = 0.866 at 1 unit: level 0; 0.0866 at 10: culled.
    EXPECT_EQ(At(1.0f), (std::set<std::string> {"lod0"}));
    // The height is 0.433 at distance 2, between 0.3 and 0.6, and 0.217 at distance 4, between 0.1
    // and 0.3.
    EXPECT_EQ(At(2.0f), (std::set<std::string> {"lod1"}));
    EXPECT_EQ(At(4.0f), (std::set<std::string> {"lod2"}));
    EXPECT_TRUE(At(10.0f).empty());

    // The maximum level 1 never selects level 0.
    GetLODGroupRegistry()->SetMaximumLODLevel(1);
    EXPECT_EQ(At(1.0f), (std::set<std::string> {"lod1"}));
    // The limit belongs to the registry, not to this group, so it is put back before the next
    // checks.
    GetLODGroupRegistry()->SetMaximumLODLevel(0);

    // A forced level shows at every distance.
    group->SetForcedLODMask(1u << 2);
    EXPECT_EQ(At(1.0f), (std::set<std::string> {"lod2"}));
    // Without the forced mask the height here, about 0.009, would cull the group.
    EXPECT_EQ(At(100.0f), (std::set<std::string> {"lod2"}));
    group->SetForcedLODMask(0);

    // Disabled: no LOD control, all three draw.
    group->SetEnabled(false);
    // A mask of 0 takes the node out of LOD selection, and enabling the group again brings the
    // selection back.
    EXPECT_EQ(GetSceneNodeRegistry().GetNode(levels[1]->handle).lodMask, 0u);
    EXPECT_EQ(At(10.0f), (std::set<std::string> {"lod0", "lod1", "lod2"}));
    group->SetEnabled(true);
    EXPECT_TRUE(At(10.0f).empty());
}

TEST_F(LODCullingTest, CrossFadeBandDrawsTwoLevels)
{
    // Fade width 1 / 0.5 - 1 / 0.6; with s = 2 tan 30 the band of level 0
    // is 1.155 < distance < 1.443.
    group->SetScreenRelativeTransitionHeight(0.1f);
    group->SetSize(1.0f);
    EXPECT_EQ(At(1.0f), (std::set<std::string> {"lod0"}));
    EXPECT_EQ(At(1.3f), (std::set<std::string> {"lod0", "lod1"}));
    Culled culled;
    Cull(*camera, culled);
    // The fade of group 1 falls from 1 at the near end of the band to 0 at the far end. At 1.3 it
    // is (1.667 - 1.501) / 0.333, about 0.497.
    EXPECT_NEAR(culled.output.lodFades[1], (1.0f / 0.6f - 1.1547005f * 1.3f) / (1.0f / 0.5f - 1.0f / 0.6f), 1e-3f);
}

TEST_F(LODCullingTest, ARendererOfTwoGroupsStaysWithTheFirst)
{
    LODGroup* second = static_cast<LODGroup*>(AddComponent(NewObject("Second"), int(ClassID::LODGroup)));
    second->SetLODs({Level(0.5f, {levels[1]})});
    // The message names the group being set up first and the group that already has the renderer
    // second, so only one of the two orders may be logged.
    EXPECT_EQ(Logged("Renderer 'lod1' is registered with more than one LODGroup ('Group' and 'Second')."), 0u);
    EXPECT_EQ(Logged("Renderer 'lod1' is registered with more than one LODGroup ('Second' and 'Group')."), 1u);
    EXPECT_EQ(levels[1]->lodGroup, group);
    // The node keeps the first group's index too, so the second group's level has no say in when
    // this renderer is drawn.
    EXPECT_EQ(GetSceneNodeRegistry().GetNode(levels[1]->handle).lodGroupIndex, 1u);
}
