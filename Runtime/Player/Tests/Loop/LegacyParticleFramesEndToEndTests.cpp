// An older particle emitter made by the data-folder writer (an ellipsoid
// emitter and an animator with the classes' defaults: 50 particles a second
// that live 3 s, inside the unit sphere, standing still), played by the
// player in batch mode at frames of 1/32 s.
//
// By hand: 50 / 32 = 1.5625 particles a frame, so after n frames about
// 1.5625 n were emitted (the rate is drawn between two equal bounds, which
// may round it by an ulp: one particle either way). A particle is born with
// 3 + 1/32 + 0.001 s, ages 1/32 s in its own frame and each after, and dies
// about 97 frames after its birth; the reserved population of 151 caps
// the steady count.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace legacyparticleframes
{
const char kLegacySparksGame[] =
    "scene mainData\n"
    "object Sparks\n"
    "  component EllipsoidParticleEmitter\n"
    "  component ParticleAnimator\n";

class LegacyParticleFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_legacy_particles_XXXXXX";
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

TEST_F(LegacyParticleFramesTest, AWrittenEllipsoidEmitterHasTheHandCountedParticlesEveryFrame)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kLegacySparksGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    std::vector<Object*> found;
    Object::FindObjectsOfType(int(ClassID::EllipsoidParticleEmitter), &found, false);
    ASSERT_EQ(found.size(), 1u);
    auto& emitter = *static_cast<EllipsoidParticleEmitter*>(found[0]);
    ASSERT_TRUE(emitter.IsInEmitterList());

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    time->ResetTime();
    time->SetCaptureFrameRate(32);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;

    // Before the first deaths the count follows the rate within one. From
    // then on births refill what dies, but never past the reserved
    // population, truncate(3 x 50 + 0.99999994) = 151 (the carried fraction
    // is lost when the room runs out, so the count dips a few below it).
    for (int frame = 1; frame <= 200; ++frame)
    {
        ASSERT_TRUE(PlayerLoop(true));
        const double count = double(emitter.GetParticles().size());
        if (frame <= 96)
            ASSERT_NEAR(count, 1.5625 * frame, 1.0 + 1e-9) << "frame " << frame;
        else if (frame >= 100)
        {
            ASSERT_GE(count, 145.0) << "frame " << frame;
            ASSERT_LE(count, 151.0) << "frame " << frame;
        }
    }
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        ASSERT_LE(Magnitude(p.position), 1.0f + 1e-5f);
        ASSERT_EQ(p.velocity, Vector3f::zero);
    }
}

// The same emitter drawn by a written ParticleRenderer: renderable from the
// first frame with particles, in the scene, its world box the emitter's
// box of particle places widened on every side by the largest particle's
// size (0.1) x 0.70710677; the particles lie inside the unit sphere about
// the object at (2, 3, 4), so the box stays within 1 + 0.0708 of it.
const char kDrawnSparksGame[] =
    "scene mainData\n"
    "object Sparks position 2 3 4\n"
    "  component EllipsoidParticleEmitter\n"
    "  component ParticleAnimator\n"
    "  component ParticleRenderer\n";

TEST_F(LegacyParticleFramesTest, AWrittenParticleRendererIsRenderableWithTheEmittersBoxOnceItHasParticles)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kDrawnSparksGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    std::vector<Object*> found;
    Object::FindObjectsOfType(int(ClassID::ParticleRenderer), &found, false);
    ASSERT_EQ(found.size(), 1u);
    auto& renderer = *static_cast<ParticleRenderer*>(found[0]);
    found.clear();
    Object::FindObjectsOfType(int(ClassID::EllipsoidParticleEmitter), &found, false);
    ASSERT_EQ(found.size(), 1u);
    auto& emitter = *static_cast<EllipsoidParticleEmitter*>(found[0]);
    EXPECT_FALSE(renderer.GetRenderable());

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    time->ResetTime();
    time->SetCaptureFrameRate(32);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;
    const Vector3f centre(2, 3, 4);
    const float grow = 0.1f * 0.70710677f;
    for (int frame = 1; frame <= 20; ++frame)
    {
        ASSERT_TRUE(PlayerLoop(true));
        if (emitter.GetParticles().empty())
            continue;
        ASSERT_TRUE(renderer.GetRenderable()) << "frame " << frame;
        ASSERT_NE(renderer.GetSceneHandle(), kInvalidSceneHandle) << "frame " << frame;
        renderer.UpdateTransformInfo();
        const AABB& box = renderer.GetTransformInfo().worldAABB;
        Vector3f low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
        for (const LegacyParticle& p : emitter.GetParticles())
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], p.position[axis]);
                high[axis] = std::max(high[axis], p.position[axis]);
            }
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(box.GetMin()[axis], low[axis] - grow, 1e-4f) << "frame " << frame << " axis " << axis;
            EXPECT_NEAR(box.GetMax()[axis], high[axis] + grow, 1e-4f) << "frame " << frame << " axis " << axis;
            EXPECT_LE(std::fabs(box.GetCenter()[axis] - centre[axis]), 1.0f + 1e-4f);
        }
    }
    EXPECT_GE(emitter.GetParticles().size(), 30u);
}
} // namespace legacyparticleframes
