// Animators made by the data-folder writer and played by the player's frame
// routine, the capture frame rate fixing the frame time at 0.1 s: a door
// that keeps its hierarchy has its transforms written, and an optimized
// character (an avatar built over the door's hierarchy, a skinned mesh whose
// bones are skeleton paths) gives bone matrices from its skeleton pose. Both
// are compared at every frame with what the clip's linear keys give at the
// animators' summed frame time:
//
// - "Bend" (1 s, looping) moves Hip from (0, 1, 0) to (2, 1, 0), Knee from
//   (0, -0.5, 0) to (0, -1, 0) and turns Knee from the identity to 90
//   degrees about z; linear keys interpolate each component, and rotations
//   are written normalised.
// - The character stands at (5, 0, 0); its Hip is not rotated, so the
//   knee's world position is the hip's plus its local position.

#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"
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
const char kAnimatorGame[] =
    "scene mainData shared sharedassets0.assets\n"
    "asset AnimationClip Bend compiled loop\n"
    "  curve position Hip 0 0 1 0  1 2 1 0\n"
    "  curve position Hip/Knee 0 0 -0.5 0  1 0 -1 0\n"
    "  curve rotation Hip/Knee 0 0 0 0 1  1 0 0 0.70710677 0.70710677\n"
    "asset AnimatorController Walker\n"
    "  layer Base\n"
    "  state Bend loop clip Bend\n"
    "asset Avatar Rig\n"
    "  avatar generic Door\n"
    "asset Mesh Leg\n"
    "  vertices 0 0 0  0 1 0  1 0 0\n"
    "  triangles 0 1 2\n"
    "  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
    "  bindpose 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
    "  bonepath Hip\n"
    "  bonepath Hip/Knee\n"
    "  skin 0 1 1 0 0 0 0 0  1 1 0 0 0 0 0 0  0 0.5 1 0.5 0 0 0 0\n"
    "object Door position -5 0 0\n"
    "  animator Walker\n"
    "object Hip parent Door position 0 1 0\n"
    "object Knee parent Hip position 0 -0.5 0\n"
    "object Character position 5 0 0\n"
    "  animator Walker avatar Rig optimized\n"
    "object Skin parent Character\n"
    "  skinned Leg\n";

Kavio::GameObject* FindGameObject(const char* name, const char* parent)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(Kavio::GameObject::kClassID, &objects, false);
    for (Object* object : objects)
    {
        Kavio::GameObject& go = *static_cast<Kavio::GameObject*>(object);
        const Transform* up = go.QueryTransform() ? go.QueryTransform()->GetParent() : nullptr;
        const std::string above = up ? up->GetGameObject().GetName() : "";
        if (std::string(go.GetName()) == name && above == parent)
            return &go;
    }
    return nullptr;
}

struct Expected
{
    float hip[3];
    float knee[3];
    float q[4];
};

Expected Keys(double t)
{
    const double u = t - std::floor(t);
    Expected e;
    e.hip[0] = float(2 * u), e.hip[1] = 1, e.hip[2] = 0;
    e.knee[0] = 0, e.knee[1] = float(-0.5 - 0.5 * u), e.knee[2] = 0;
    const double s = 0.70710677;
    const double q[4] = {0, 0, s * u, 1 + (s - 1) * u};
    const double length = std::sqrt(q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        e.q[i] = float(q[i] / length);
    return e;
}

class AnimatorFramesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_animator_XXXXXX";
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

TEST_F(AnimatorFramesEndToEndTest, WrittenAnimatorsFollowTheirKeysInTransformsAndBoneMatrices)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kAnimatorGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    Kavio::GameObject* door = FindGameObject("Door", "");
    Kavio::GameObject* character = FindGameObject("Character", "");
    Kavio::GameObject* skin = FindGameObject("Skin", "Character");
    ASSERT_TRUE(door && character && skin);
    Kavio::GameObject* doorHip = FindGameObject("Hip", "Door");
    Kavio::GameObject* doorKnee = FindGameObject("Knee", "Hip");
    ASSERT_TRUE(doorHip && doorKnee);
    Animator* optimized = character->QueryComponent<Animator>();
    ASSERT_NE(nullptr, optimized);
    EXPECT_FALSE(optimized->GetHasTransformHierarchy());
    ASSERT_TRUE(door->QueryComponent<Animator>()->IsInManagerList());
    auto* renderer = skin->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    AnimatorBindingInterface* binding = GetAnimatorBindingInterface();
    ASSERT_NE(nullptr, binding);

    TimeManager& time = *GetTimeManagerPtr();
    time.ResetTime();
    time.SetCaptureFrameRate(10);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;
    double t = 0.0;
    int checked = 0;
    for (int frame = 0; frame < 25; ++frame)
    {
        ASSERT_TRUE(PlayerLoop(true));
        t += time.GetDeltaTime();
        if (frame > 0)
            EXPECT_NEAR(0.1f, time.GetDeltaTime(), 1e-6f) << frame;
        const Expected e = Keys(t);
        const Vector3f hip = doorHip->QueryTransform()->GetLocalPosition();
        const Vector3f knee = doorKnee->QueryTransform()->GetLocalPosition();
        const Quaternionf q = doorKnee->QueryTransform()->GetLocalRotation();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(e.hip[i], hip[i], 1e-5f) << "door hip " << i << " at " << t;
            EXPECT_NEAR(e.knee[i], knee[i], 1e-5f) << "door knee " << i << " at " << t;
        }
        EXPECT_NEAR(e.q[2], q.z, 1e-5f) << t;
        EXPECT_NEAR(e.q[3], q.w, 1e-5f) << t;

        // The skinned mesh's bones are the skeleton's Hip and Knee nodes.
        const dynamic_array<int32_t>& nodes = renderer->GetSkeletonIndices();
        ASSERT_EQ(2u, nodes.size());
        Matrix4x4f m[2];
        ASSERT_TRUE(binding->GetBoneWorldMatrices(*optimized, nodes.data(), 2, m));
        const float hipWorld[3] = {5 + e.hip[0], e.hip[1], 0};
        const float kneeWorld[3] = {hipWorld[0] + e.knee[0], hipWorld[1] + e.knee[1], 0};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(hipWorld[i], m[0].Get(i, 3), 1e-5f) << "hip matrix " << i << " at " << t;
            EXPECT_NEAR(kneeWorld[i], m[1].Get(i, 3), 1e-5f) << "knee matrix " << i << " at " << t;
        }
        // A turn by a about z: the first column is (cos a, sin a, 0), and
        // cos a = w^2 - z^2, sin a = 2 z w for the normalised (0, 0, z, w).
        EXPECT_NEAR(e.q[3] * e.q[3] - e.q[2] * e.q[2], m[1].Get(0, 0), 1e-5f) << t;
        EXPECT_NEAR(2 * e.q[2] * e.q[3], m[1].Get(1, 0), 1e-5f) << t;
        ++checked;
    }
    EXPECT_EQ(25, checked);
    EXPECT_GT(t, 2.0) << "the clip looped";
}
} // namespace
