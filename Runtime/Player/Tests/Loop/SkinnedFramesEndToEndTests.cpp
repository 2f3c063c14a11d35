// A skinned arm made by the data-folder writer from a game description and
// played by the player: after a frame the vertices in the renderer's vertex
// buffer are those worked out here from the description's numbers (bind
// poses, bone positions, weights and the blend-shape delta at 50%).
//
// Camera rendering is not part of the player yet, so no camera tells the
// renderer it is seen: the test does what culling does when a camera sees
// it (BecameVisible), and the frame routine's skinning pass does the rest.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// The arm: six vertices along x (0, 1, 2) at y 0 and 1, two bones. Bone 0
// at the origin; bone 1 at (1, 0, 0), bound turned -90 degrees about z, so
// that its skinning matrix bends the forearm up by 90 degrees. The middle
// vertices follow both bones by half; vertex 5 has a blend shape moving it
// by (0, 0, 2) at full weight 100, set to 50.
const char kArmGame[] =
    "gpuskinning on\n"
    "scene mainData shared sharedassets0.assets\n"
    "asset Mesh Arm\n"
    "  vertices 0 0 0  0 1 0  1 0 0  1 1 0  2 0 0  2 1 0\n"
    "  normals 0 0 1  0 0 1  0 0 1  0 0 1  0 0 1  0 0 1\n"
    "  triangles 0 1 2  1 3 2  2 3 4  3 5 4\n"
    "  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
    "  bindpose 0 -1 0 0  1 0 0 -1  0 0 1 0  0 0 0 1\n"
    "  skin 0 1 1 0 0 0 0 0  0 1 1 0 0 0 0 0\n"
    "  skin 0 0.5 1 0.5 0 0 0 0  0 0.5 1 0.5 0 0 0 0\n"
    "  skin 0 0 1 1 0 0 0 0  0 0 1 1 0 0 0 0\n"
    "  blendshape bulge 100\n"
    "  delta 5 0 0 2\n"
    "object Arm\n"
    "  skinned Arm quality 2\n"
    "  bones Bone0 Bone1\n"
    "  blendweight 0 50\n"
    "object Bone0 parent Arm\n"
    "object Bone1 parent Bone0 position 1 0 0\n";

Kavio::GameObject* FindGameObject(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(Kavio::GameObject::kClassID, &objects, false);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<Kavio::GameObject*>(object);
    return nullptr;
}

// M x p for a matrix given row by row.
Vector3f Apply(const float rows[12], const Vector3f& p)
{
    return Vector3f(rows[0] * p.x + rows[1] * p.y + rows[2] * p.z + rows[3],
                    rows[4] * p.x + rows[5] * p.y + rows[6] * p.z + rows[7],
                    rows[8] * p.x + rows[9] * p.y + rows[10] * p.z + rows[11]);
}

class SkinnedFramesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_skinned_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        InstallGfxDeviceOwner();
        GetGfxDeviceSetup().forcedRenderer = kGfxRendererNull;
    }
    void TearDown() override
    {
        if (IsEngineInitialized())
            PlayerShutdownEngine();
        DestroyPreloadManager();
        GetGfxDeviceSetup() = GfxDeviceSetup();
        ResetEngineStateForTests();
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string m_Folder;
};

TEST_F(SkinnedFramesEndToEndTest, AWrittenArmBentAndBulgingIsSkinnedByAFrame)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kArmGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    Kavio::GameObject* arm = FindGameObject("Arm");
    ASSERT_NE(arm, nullptr);
    auto* renderer =
        static_cast<SkinnedMeshRenderer*>(arm->QueryComponentByClassID(int(ClassID::SkinnedMeshRenderer)));
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetBones().size(), 2u);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 50.0f);
    // The stored PlayerSettings ask for GPU skinning; the null device has no
    // GPU skinner (and the blend shape is active), so the CPU skins the arm.
    EXPECT_TRUE(GetPlayerSettingsInterface().GetGpuSkinning());
    EXPECT_EQ(renderer->GetGpuSkinner(), nullptr);
    renderer->BecameVisible();

    GetTimeManagerPtr()->ResetTime();
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;
    EXPECT_TRUE(PlayerLoop(true));

    VBO* vbo = renderer->GetSkinnedVBO();
    ASSERT_NE(vbo, nullptr);
    VertexStreamData data;
    ASSERT_TRUE(vbo->MapVertexStream(data, 0));
    ASSERT_EQ(data.vertexCount, 6);

    // Skinning matrices worked out from the description: bone 0's world is
    // the identity and its bind pose too; bone 1's world is a translation
    // by (1, 0, 0) and its bind pose turns -(x - 1) into y: together
    // T(1, 0, 0) R(90 about z) T(-1, 0, 0).
    const float bone0[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float bone1[12] = {0, -1, 0, 1, 1, 0, 0, -1, 0, 0, 1, 0};
    const Vector3f rest[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    const float weight1[6] = {0, 0, 0.5f, 0.5f, 1, 1};
    for (int v = 0; v < 6; ++v)
    {
        Vector3f p = rest[v];
        if (v == 5)
            p += Vector3f(0, 0, 2) * 0.5f;
        const Vector3f expected = Apply(bone0, p) * (1 - weight1[v]) + Apply(bone1, p) * weight1[v];
        Vector3f skinned;
        std::memcpy(&skinned, data.buffer + size_t(v) * size_t(data.stride), sizeof(skinned));
        EXPECT_NEAR(skinned.x, expected.x, 1e-5f) << v;
        EXPECT_NEAR(skinned.y, expected.y, 1e-5f) << v;
        EXPECT_NEAR(skinned.z, expected.z, 1e-5f) << v;
    }
    // By hand: the hand's corners at (1, 1, 0) and, bulged, (0, 1, 1).
    Vector3f hand, bulge;
    std::memcpy(&hand, data.buffer + size_t(4) * size_t(data.stride), sizeof(hand));
    std::memcpy(&bulge, data.buffer + size_t(5) * size_t(data.stride), sizeof(bulge));
    EXPECT_NEAR(hand.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hand.y, 1.0f, 1e-5f);
    EXPECT_NEAR(bulge.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bulge.z, 1.0f, 1e-5f);
    vbo->UnmapVertexStream(0);
}
} // namespace
