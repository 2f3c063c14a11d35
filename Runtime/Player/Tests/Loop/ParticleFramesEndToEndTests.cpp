// A looping particle system made by the data-folder writer from a game
// description, played by the player in batch mode at a fixed frame time
// (capture frame rate 32: frames of 1/32 s, each two steps of 1/64 s, on
// the job scheduler's workers): after every frame its live particle count
// is the one worked out here from the description's numbers.
//
// The hand count: rate 10 a second gives 10/64 = 5/32 of a particle a step,
// so the carried fraction steps through multiples of 1/32 exactly and a
// particle is due whenever it passes 1. A rate particle is spread over its
// step by the fraction f = fraction x 6.4 (at most 1), so it starts with
// 1 - f/64 s of its 1 s life and dies in the 64th step after its own (the
// 65th when f is 0, as for burst particles, which start whole). The bursts
// fire in the step whose window [t0, t) holds their time of the 5 s cycle.
//
// A second game: a cone system whose particles (0.5 s) spawn three sparks
// each when they die, in a directional wind zone. Every death is queued by
// the parent's job and reaches the sparks at the frame's end; a spark (a
// burst particle of 0.25 s) lives through the next 16 steps (8 frames) and
// dies in the step after. The wind adds its strength times each particle's
// age to its velocity.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Particles/ParticleSystem.h"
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
const char kFountainGame[] =
    "scene mainData\n"
    "object Fountain\n"
    "  particlesystem rate 10 lifetime 1 burst 0.5 5 burst 1.25 3 seed 7\n";

const char kSparksGame[] =
    "scene mainData\n"
    "object Fountain\n"
    "  particlesystem rate 10 lifetime 0.5 seed 7 wind 1\n"
    "  particleshape cone radius 0.5 angle 10\n"
    "  subemitter death Sparks\n"
    "object Sparks\n"
    "  particlesystem rate 0 lifetime 0.25 burst 0 3 seed 3\n"
    "object Wind\n"
    "  windzone strength 2 pulse 0 0\n";

// The live count after each step, from the description's numbers.
class HandCount
{
public:
    void Step()
    {
        ++m_Step;
        // The rate: 5/32 of a particle a step, the fraction in 32nds.
        m_Fraction += 5;
        if (m_Fraction >= 32)
        {
            m_Fraction -= 32;
            m_Deaths.push_back(m_Step + (m_Fraction != 0 ? 64 : 65));
        }
        // The bursts at 0.5 s and 1.25 s: cycle steps 33 and 81 of 320.
        const int cycleStep = (m_Step - 1) % 320 + 1;
        const int burst = cycleStep == 33 ? 5 : cycleStep == 81 ? 3 : 0;
        for (int i = 0; i < burst; ++i)
            m_Deaths.push_back(m_Step + 65);
    }
    int Live() const
    {
        int live = 0;
        for (int death : m_Deaths)
            live += death > m_Step ? 1 : 0;
        return live;
    }

private:
    int m_Step = 0;
    int m_Fraction = 0;
    std::vector<int> m_Deaths;
};

// The sparks game by hand: the parent as above with 32 steps of life (33
// when its fraction is 0), and three sparks for each death, emitted at the
// end of the death's frame and alive after that frame and the next eight.
class SparksHandCount
{
public:
    // One frame of two steps.
    void Frame()
    {
        ++m_Frame;
        for (int s = 0; s < 2; ++s)
        {
            ++m_Step;
            m_Fraction += 5;
            if (m_Fraction >= 32)
            {
                m_Fraction -= 32;
                m_Deaths.push_back(m_Step + (m_Fraction != 0 ? 32 : 33));
            }
        }
    }
    int Parents() const
    {
        int live = 0;
        for (int death : m_Deaths)
            live += death > m_Step ? 1 : 0;
        return live;
    }
    int Sparks() const
    {
        int live = 0;
        for (int death : m_Deaths)
        {
            const int frame = (death + 1) / 2; // the frame whose steps hold the death
            live += death <= m_Step && m_Frame <= frame + 8 ? 3 : 0;
        }
        return live;
    }

private:
    int m_Frame = 0;
    int m_Step = 0;
    int m_Fraction = 0;
    std::vector<int> m_Deaths;
};

class ParticleFramesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_particles_XXXXXX";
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

TEST_F(ParticleFramesEndToEndTest, AWrittenLoopingSystemHasTheHandCountedParticlesEveryFrame)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kFountainGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    std::vector<Object*> found;
    Object::FindObjectsOfType(ParticleSystem::kClassID, &found, false);
    ASSERT_EQ(found.size(), 1u);
    ParticleSystem& fountain = *static_cast<ParticleSystem*>(found[0]);
    EXPECT_EQ(fountain.GetEmissionRate(), 10.0f);
    EXPECT_EQ(fountain.GetStartLifetime(), 1.0f);
    EXPECT_EQ(fountain.GetRandomSeed(), 7u);
    EXPECT_EQ(fountain.GetEmissionModule().GetData().burstCount, 2);
    EXPECT_TRUE(fountain.IsPlaying()) << "plays on awake";
    EXPECT_EQ(fountain.GetParticleCount(), 0);

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    time->ResetTime();
    time->SetCaptureFrameRate(32);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;

    HandCount hand;
    int largest = 0;
    for (int frame = 1; frame <= 400; ++frame) // 12.5 s: two wraps of the cycle
    {
        ASSERT_TRUE(PlayerLoop(true));
        ASSERT_EQ(time->GetDeltaTime(), 1.0f / 32.0f);
        hand.Step();
        hand.Step();
        ASSERT_EQ(fountain.GetParticleCount(), hand.Live()) << "frame " << frame;
        largest = std::max(largest, hand.Live());
    }
    EXPECT_GE(largest, 15); // ten a second and a burst
    EXPECT_EQ(fountain.GetState().numLoops, 2);
}

TEST_F(ParticleFramesEndToEndTest, AConeSystemWithDeathSparksInTheWindHasTheHandCountedParticlesEveryFrame)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kSparksGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    std::vector<Object*> found;
    Object::FindObjectsOfType(ParticleSystem::kClassID, &found, false);
    ASSERT_EQ(found.size(), 2u);
    ParticleSystem* fountain = static_cast<ParticleSystem*>(found[0]);
    ParticleSystem* sparks = static_cast<ParticleSystem*>(found[1]);
    if (fountain->GetSubModule().GetSubEmitterSlot(4).GetInstanceID() != sparks->GetInstanceID())
        std::swap(fountain, sparks);
    ASSERT_EQ(fountain->GetSubModule().GetSubEmitterSlot(4).GetInstanceID(), sparks->GetInstanceID());
    ASSERT_EQ(fountain->GetShapeModule().GetType(), ShapeModule::kCone);
    ASSERT_TRUE(fountain->GetExternalForcesModule().GetEnabled());
    const float speed = fountain->GetStartSpeed();

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    time->ResetTime();
    time->SetCaptureFrameRate(32);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;

    SparksHandCount hand;
    int mostSparks = 0;
    for (int frame = 1; frame <= 200; ++frame)
    {
        ASSERT_TRUE(PlayerLoop(true));
        ASSERT_EQ(time->GetDeltaTime(), 1.0f / 32.0f);
        hand.Frame();
        ASSERT_EQ(fountain->GetParticleCount(), hand.Parents()) << "frame " << frame;
        ASSERT_EQ(sparks->GetParticleCount(), hand.Sparks()) << "frame " << frame;
        mostSparks = std::max(mostSparks, hand.Sparks());
        // Each parent particle: its start velocity (of the start speed,
        // inside the cone) plus the wind's 2 a second for its age.
        const ParticleSystemParticles& ps = fountain->GetParticles();
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            const float age = ps.startLifetime[i] - ps.lifetime[i];
            const Vector3f start = ps.velocity[i] - Vector3f(0.0f, 0.0f, 2.0f * age);
            ASSERT_NEAR(Magnitude(start), speed, 1e-4f) << "frame " << frame;
            ASSERT_GE(start.z, speed * std::cos(10.0f / 180.0f * 3.14159265f) - 1e-4f);
        }
    }
    EXPECT_GE(mostSparks, 6);
}
} // namespace
