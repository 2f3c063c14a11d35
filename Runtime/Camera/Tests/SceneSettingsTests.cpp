// The scene's occlusion settings (class 29): the stored form typed by hand in
// both byte orders around a block typed word by word, the refused old block,
// the registry's binding (baked objects first, in object order, placeholders
// for renderers that are not in the scene), portal states, culling with the
// visibility query and the shadow casters' candidate buffer.

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneOcclusion.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace cameratest;
using namespace HandTypedBytes;

namespace
{
const char kDeprecated[] =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

// The hand-typed block (VisibilityTestBlocks.h): rooms x 0..10 and x 10..30,
// a dynamic doorway at x = 10 (y, z 5..10, user id 7), object 0 at
// (2..4)^3 (user id 0) and object 1 at (12..14, 2..4, 2..4) (user id 1).
std::vector<uint8_t> BlockBytes(bool big, uint32_t word0 = 0)
{
    std::vector<uint32_t> words = visibility_test::HandTypedBlockWords();
    if (word0 != 0)
        words[0] = word0;
    return visibility_test::ToBytes(words, big);
}

Bytes StoredSettings(const std::vector<uint8_t>& block, bool big, const std::vector<int>& renderers, int portals)
{
    Bytes bytes = Join({U32(uint32_t(block.size()), big), Bytes(block.begin(), block.end())});
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    bytes = Join({bytes, U32(uint32_t(renderers.size()), big)});
    for (int id : renderers)
        bytes = Join({bytes, I32(0, big), I32(id, big)});
    bytes = Join({bytes, U32(uint32_t(portals), big)});
    for (int i = 0; i < portals; ++i)
        bytes = Join({bytes, I32(0, big), I32(0, big)});
    return bytes;
}

class SceneSettingsTest : public CameraTest
{
protected:
    SceneSettings& NewSettings()
    {
        SceneSettings* settings = static_cast<SceneSettings*>(
            Object::Produce(ClassID::SceneSettings, 0, kMemBaseObject, kCreateObjectDefault));
        return *settings;
    }
    // Settings of the hand-typed block in slot 17, awakened as loaded.
    SceneSettings& InstallSettings(const std::vector<Object*>& renderers)
    {
        SceneSettings& settings = NewSettings();
        settings.SetOcclusionDataBytes(BlockBytes(false));
        for (Object* renderer : renderers)
            settings.m_PVSObjectsArray.push_back(PPtr<Renderer>(renderer ? renderer->GetInstanceID() : 0));
        SetGameManagerAt(kSceneSettingsSlot, &settings);
        settings.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        return settings;
    }
    // Looking along +x from (1, 7.5, 7.5): straight through the doorway.
    static Camera& DoorwayCamera()
    {
        Camera& camera = NewCamera(Vector3f(1.0f, 7.5f, 7.5f));
        const float half = std::sqrt(0.5f);
        camera.GetGameObject().QueryTransform()->SetRotation(Quaternionf(0.0f, half, 0.0f, half));
        return camera;
    }
    static std::set<std::string> CullNames(Camera& camera, bool occlusion, CullingOutput& output)
    {
        CameraCullingParameters request;
        request.camera = &camera;
        request.flags = occlusion ? uint32_t(kCullFlagOcclusionCull) : 0u;
        PrepareCullingOutput(request, kRenderPathForward, output);
        CullScene(output.parameters, output);
        std::set<std::string> names;
        for (const VisibleRendererNode& node : output.nodes)
            names.insert(static_cast<ProbeRenderer*>(node.renderer)->name);
        return names;
    }
    static void ExpectHandlesMatchNodes(const std::vector<ProbeRenderer*>& renderers)
    {
        SceneNodeRegistry& registry = GetSceneNodeRegistry();
        for (ProbeRenderer* renderer : renderers)
        {
            ASSERT_TRUE(registry.IsValidHandle(renderer->handle)) << renderer->name;
            EXPECT_EQ(registry.GetNode(renderer->handle).renderer, renderer) << renderer->name;
        }
    }
};

TEST_F(SceneSettingsTest, StoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredSettings(BlockBytes(big), big, {0, 0}, 1);
        SceneSettings& settings = NewSettings();
        const size_t end = big ? ReadFromBytes<true>(bytes, settings) : ReadFromBytes<false>(bytes, settings);
        EXPECT_EQ(end, bytes.size()) << big;
        ASSERT_NE(settings.GetOcclusionData(), nullptr) << big;
        EXPECT_EQ(GetObjectCount(settings.GetOcclusionData()), 2u);
        EXPECT_EQ(GetDynamicPortalCount(settings.GetOcclusionData()), 1u);
        EXPECT_EQ(GetDynamicPortalUserId(settings.GetOcclusionData(), 0), 7);
        EXPECT_EQ(settings.m_PVSObjectsArray.size(), 2u);
        EXPECT_EQ(settings.m_PVSPortalsArray.size(), 1u);
        EXPECT_EQ(Logged(kDeprecated), 0u);
        // Written back: the block as it is in memory (this machine's order).
        const Bytes expected = StoredSettings(BlockBytes(false), big, {0, 0}, 1);
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(settings) : WriteToBytes(settings), expected) << big;
        DestroyObjectChecked(&settings);
    }
}

// An empty m_PVSData: no block and no message; a version 17 block: refused
// with the deprecation warning, once per load.
TEST_F(SceneSettingsTest, OldBlocksAreRefusedWithTheDeprecationWarningOncePerLoad)
{
    SceneSettings& settings = NewSettings();
    const Bytes empty = StoredSettings({}, false, {}, 0);
    EXPECT_EQ(ReadFromBytes<false>(empty, settings), empty.size());
    EXPECT_EQ(settings.GetOcclusionData(), nullptr);
    EXPECT_EQ(Logged(kDeprecated), 0u);

    for (bool big : {false, true})
    {
        const Bytes old = StoredSettings(BlockBytes(big, 0xD6000011), big, {}, 0);
        const size_t end = big ? ReadFromBytes<true>(old, settings) : ReadFromBytes<false>(old, settings);
        EXPECT_EQ(end, old.size());
        EXPECT_EQ(settings.GetOcclusionData(), nullptr);
        EXPECT_EQ(Logged(kDeprecated), big ? 2u : 1u);
    }
    DestroyObjectChecked(&settings);
}

// A current block the validator refuses (its object boxes past its end, as a
// corrupt file would have them) is dropped the same way before anything
// reads its tables: the scene culls without occlusion data.
TEST_F(SceneSettingsTest, CorruptBlocksAreRefusedBeforeAnyTableIsRead)
{
    SceneSettings& settings = NewSettings();
    for (bool big : {false, true})
    {
        std::vector<uint32_t> words = visibility_test::HandTypedBlockWords();
        words[17] = visibility_test::kHandBlockBytes - 24;
        const Bytes corrupt = StoredSettings(visibility_test::ToBytes(words, big), big, {}, 0);
        const size_t end = big ? ReadFromBytes<true>(corrupt, settings) : ReadFromBytes<false>(corrupt, settings);
        EXPECT_EQ(end, corrupt.size());
        EXPECT_EQ(settings.GetOcclusionData(), nullptr) << big;
        EXPECT_EQ(Logged(kDeprecated), big ? 2u : 1u);
    }
    SetGameManagerAt(kSceneSettingsSlot, &settings);
    settings.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    GetSceneNodeRegistry().RebuildOcclusionIfNeeded();
    EXPECT_EQ(GetSceneNodeRegistry().GetOcclusionQuery(), nullptr);
    SetGameManagerAt(kSceneSettingsSlot, nullptr);
    DestroyObjectChecked(&settings);
}

// After the rebuild nodes 0 and 1 are objects 0 and 1: the renderer entry 0
// names (moved from the end), and a placeholder for a renderer that is not in
// the scene (disabled), never culled as visible. The other renderers follow
// and know their handles; destroying the settings removes the placeholder.
TEST_F(SceneSettingsTest, RebuildPutsBakedObjectsFirstInObjectOrder)
{
    ProbeRenderer& a = NewRenderer("a", Vector3f(13, 3, 3));
    ProbeRenderer& b = NewRenderer("b", Vector3f(13, 7.5f, 7.5f));
    ProbeRenderer& baked = NewRenderer("baked", Vector3f(20, 7.5f, 7.5f));
    ProbeRenderer& disabled = NewRenderer("disabled", Vector3f(12, 7.5f, 7.5f), false);
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    ASSERT_EQ(baked.handle, 2);

    SceneSettings& settings = InstallSettings({&baked, &disabled});
    EXPECT_TRUE(registry.IsOcclusionRebuildRequested());
    EXPECT_EQ(registry.GetStaticNodeCount(), 0) << "unbound until the next culling";
    registry.RebuildOcclusionIfNeeded();
    EXPECT_FALSE(registry.IsOcclusionRebuildRequested());
    ASSERT_EQ(registry.GetStaticNodeCount(), 2);
    ASSERT_EQ(registry.GetNodeCount(), 4);
    EXPECT_EQ(baked.handle, 0);
    EXPECT_EQ(registry.GetNode(0).renderer, &baked);
    EXPECT_EQ(registry.GetNode(0).occlusionObjectIndex, 0);
    EXPECT_EQ(registry.GetNode(1).renderer, nullptr);
    EXPECT_EQ(registry.GetNode(1).occlusionObjectIndex, 1);
    ExpectHandlesMatchNodes({&a, &b, &baked});

    // Looking along +z at object 0's box: the baked renderer is seen by its
    // object; the placeholder is never a visible record.
    Camera& camera = NewCamera(Vector3f(3.0f, 3.0f, 0.5f));
    CullingOutput output;
    const std::set<std::string> seen = CullNames(camera, true, output);
    EXPECT_TRUE(seen.count("baked"));
    EXPECT_GE(output.visible[kStaticNodes].size, 1);
    for (const VisibleRendererNode& node : output.nodes)
        EXPECT_NE(node.renderer, nullptr);

    DestroyObjectChecked(&settings);
    EXPECT_EQ(registry.GetOcclusionQuery(), nullptr);
    EXPECT_EQ(registry.GetStaticNodeCount(), 0);
    EXPECT_EQ(registry.GetNodeCount(), 3) << "the placeholder is gone";
    ExpectHandlesMatchNodes({&a, &b, &baked});
}

// A disabled renderer (not in the scene) behind a seen object is a
// placeholder: the query lists the object, culling drops it.
TEST_F(SceneSettingsTest, ASeenObjectOfADisabledRendererIsNeverDrawn)
{
    ProbeRenderer& disabled = NewRenderer("disabled", Vector3f(3, 3, 3), false);
    ProbeRenderer& other = NewRenderer("other", Vector3f(3, 3, 3));
    InstallSettings({&disabled});
    Camera& camera = NewCamera(Vector3f(3.0f, 3.0f, 0.5f));
    CullingOutput output;
    EXPECT_EQ(CullNames(camera, true, output), (std::set<std::string> {"other"}));
    ASSERT_NE(output.occlusionObjects, nullptr);
    EXPECT_EQ(output.visible[kStaticNodes].size, 0);
    EXPECT_EQ(GetSceneNodeRegistry().GetNode(0).renderer, nullptr);
    EXPECT_EQ(other.handle, 2);
}

// With occlusion the wall hides what the frustum alone shows; a box between
// the near plane and twice its distance stays visible (depth kind 1).
TEST_F(SceneSettingsTest, OcclusionCullsWhatTheWallHides)
{
    ProbeRenderer& hidden = NewRenderer("hidden", Vector3f(13, 3, 3));
    ProbeRenderer& door = NewRenderer("door", Vector3f(13, 7.5f, 7.5f));
    ProbeRenderer& near = NewRenderer("near", Vector3f(1.45f, 7.5f, 7.5f));
    near.localBounds = AABB(Vector3f::zero, Vector3f(0.05f, 0.05f, 0.05f));
    (void)hidden;
    (void)door;
    InstallSettings({});
    Camera& camera = DoorwayCamera();
    ASSERT_LT(camera.GetNear(), 0.45f);
    {
        CullingOutput output;
        EXPECT_EQ(CullNames(camera, false, output), (std::set<std::string> {"hidden", "door", "near"}));
        EXPECT_EQ(output.occlusionResult, nullptr) << "no occlusion result without the flag";
    }
    CullingOutput output;
    EXPECT_EQ(CullNames(camera, true, output), (std::set<std::string> {"door", "near"}));
    EXPECT_NE(output.occlusionResult, nullptr);
}

// Portal states: nothing while unbound; an index equal to the dynamic portal
// count is "Invalid portal index" and changes nothing.
TEST_F(SceneSettingsTest, PortalIndicesAreChecked)
{
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    registry.SetOcclusionPortalState(5, true);
    EXPECT_EQ(Logged("Invalid portal index"), 0u) << "unbound";
    InstallSettings({});
    registry.RebuildOcclusionIfNeeded();
    registry.SetOcclusionPortalState(1, true);
    EXPECT_EQ(Logged("Invalid portal index"), 1u);
    registry.SetOcclusionPortalState(-1, true);
    EXPECT_EQ(Logged("Invalid portal index"), 2u);
    registry.SetOcclusionPortalState(0, false);
    EXPECT_EQ(Logged("Invalid portal index"), 2u);
}

// Shadow-caster culling of a directional light through the scene's occlusion
// data: the baked caster behind the wall, inside the camera's frustum and
// the light's caster hull, is dropped only when the camera culled with the
// visibility query; the seen one stays either way.
TEST_F(SceneSettingsTest, ShadowCastersOfAnUnseenRoomAreCulled)
{
    ProbeRenderer& seen = NewRenderer("seen", Vector3f(3, 3, 3));
    ProbeRenderer& behind = NewRenderer("behind", Vector3f(13, 3, 3));
    InstallSettings({&seen, &behind});
    // Looking along +x from (1, 3, 3) with 20 degrees: the wall below the
    // doorway fills the view beyond x = 10.
    Camera& camera = NewCamera(Vector3f(1.0f, 3.0f, 3.0f));
    const float half = std::sqrt(0.5f);
    camera.GetGameObject().QueryTransform()->SetRotation(Quaternionf(0.0f, half, 0.0f, half));
    camera.SetFov(20.0f);
    camera.SetAspect(1.0f);

    auto casters = [&](bool occlusion) {
        CullingOutput output;
        CullNames(camera, occlusion, output);
        ShadowCasterCullingData data;
        data.sceneCullParameters = &output.parameters;
        data.cameraPosition = Vector3f(1.0f, 3.0f, 3.0f);
        data.viewDirection = Vector3f(1.0f, 0.0f, 0.0f);
        data.baseFarDistance = 1.0f;
        ExtractProjectionPlanes(output.parameters.worldToClip, data.shadowCullPlanes);
        data.shadowCullPlanes[kPlaneFrustumFar] = Plane(-data.viewDirection, data.baseFarDistance + 50.0f);
        ShadowCasterLight light;
        light.type = kShadowLightDirectional;
        light.direction = Normalize(Vector3f(0.2f, -1.0f, 0.1f));
        ShadowCasterCullResult result;
        CullShadowCasters(light, data, false, result);
        std::set<std::string> names;
        for (int k = 0; k < kCullingNodeListCount; ++k)
            for (int index : result.visible[k])
                names.insert(static_cast<const ProbeRenderer*>(result.lists[k].nodes[index].renderer)->name);
        return names;
    };
    EXPECT_EQ(casters(false), (std::set<std::string> {"seen", "behind"}));
    EXPECT_EQ(casters(true), (std::set<std::string> {"seen"}));
}

// The shadow casters' visible-candidate buffer lives on the stack below 500
// candidates and is allocated for 600; the answers are subsets of the lists.
TEST_F(SceneSettingsTest, SixHundredShadowCandidatesTakeAHeapBuffer)
{
    InstallSettings({});
    std::vector<ProbeRenderer*> renderers;
    for (int i = 0; i < 600; ++i)
        renderers.push_back(&NewRenderer(("c" + std::to_string(i)).c_str(),
                                         Vector3f(1.0f + float(i % 29), 1.0f + float(i % 13), 1.0f + float(i % 11))));
    Camera& camera = DoorwayCamera();
    for (int count : {600, 10})
    {
        for (size_t i = size_t(count); i < renderers.size(); ++i)
            renderers[i]->LeaveScene();
        CullingOutput output;
        CullNames(camera, true, output);
        SceneCullingParameters shadow = output.parameters;
        shadow.lightDirection = Vector3f(0.0f, -1.0f, 0.0f);
        CullingIndexList lists[kCullingNodeListCount];
        const ShadowCasterOcclusionStats stats = CullShadowCastersWithOcclusion(shadow, lists);
        EXPECT_EQ(stats.candidateCount, count);
        EXPECT_EQ(stats.candidatesOnHeap, count >= 500) << count;
        EXPECT_LE(lists[kDynamicNodes].size, count);
        for (int i = 0; i < lists[kDynamicNodes].size; ++i)
            EXPECT_LT(lists[kDynamicNodes].indices[i], count);
        for (CullingIndexList& list : lists)
            FreeIndexList(list);
    }
}
} // namespace
