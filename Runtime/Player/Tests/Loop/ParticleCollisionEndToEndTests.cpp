// Particles of both kinds bouncing off the physics scene's colliders in a
// game made by the data-folder writer, played by the player in batch mode
// at frames of 1/32 s. The floor is a static box whose top face is y = 0.
//
// The older particles (moved by their animators) fall straight down at 4
// units a second from emitters 1 above the floor, their positions at birth spread along the frame, so
// they are checked by what the collider promises of every particle: with
// bounce 1 a particle either still falls at (0, -4, 0) above the floor or
// has hit it head-on and rises at (0, 4, 0) from 0.51 x its size (0.2)
// above it; with bounce 0 it stops there. Nothing is ever below the floor.
//
// The particle systems (simulated in their objects' space, 1 above the
// world's origin) fall from 1 above the floor under a force of (0, -10, 0). A mirror bounce keeps the energy of the fall: v^2 + 20 y
// stays at 20 (the integration's first-order steps of 1/64 s add at most
// |dv| x |v| each way, here below 1.5); nothing crosses the floor. A
// kinematic box is hit only by the system of quality 0: medium quality
// traces static colliders only.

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
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace particlecollisionendtoend
{
const char kCollisionGame[] =
    "scene mainData\n"
    "object Floor position 0 -0.5 0\n"
    "  collider box size 40 1 40\n"
    "object Moving position 20 -0.5 0\n"
    "  rigidbody kinematic\n"
    "  collider box size 10 1 10\n"
    "object Bouncy position 0 1 0\n"
    "  legacyemitter size 0.2 energy 100 rate 32 velocity 0 -4 0 ellipsoid 0 0 0\n"
    "  component ParticleAnimator\n"
    "  legacycollider bounce 1\n"
    "object Sticky position 5 1 0\n"
    "  legacyemitter size 0.2 energy 100 rate 32 velocity 0 -4 0 ellipsoid 0 0 0\n"
    "  component ParticleAnimator\n"
    "  legacycollider bounce 0\n"
    "object High position -5 1 0\n"
    "  particlesystem rate 16 lifetime 100\n"
    "  particleshape none\n"
    "  particlelook speed 0\n"
    "  particleforce 0 -10 0 world\n"
    "  particlecollision world bounce 1 quality 0\n"
    "object Medium position -10 1 0\n"
    "  particlesystem rate 16 lifetime 100\n"
    "  particleshape none\n"
    "  particlelook speed 0\n"
    "  particleforce 0 -10 0 world\n"
    "  particlecollision world bounce 1 quality 1\n"
    "object HighOnMoving position 20 1 0\n"
    "  particlesystem rate 16 lifetime 100\n"
    "  particleshape none\n"
    "  particlelook speed 0\n"
    "  particleforce 0 -10 0 world\n"
    "  particlecollision world bounce 1 quality 0\n"
    "object MediumOnMoving position 22 1 0\n"
    "  particlesystem rate 16 lifetime 100\n"
    "  particleshape none\n"
    "  particlelook speed 0\n"
    "  particleforce 0 -10 0 world\n"
    "  particlecollision world bounce 1 quality 1\n";

class ParticleCollisionEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMemoryManagerActive();
        ResetEngineStateForTests();
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/player_particle_collision_XXXXXX";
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
    template <class T>
    static T* Named(int classID, const char* name)
    {
        std::vector<Object*> found;
        Object::FindObjectsOfType(classID, &found, false);
        for (Object* object : found)
        {
            T* component = static_cast<T*>(object);
            if (std::string(component->GetGameObject().GetName()) == name)
                return component;
        }
        return nullptr;
    }
    std::string m_Folder;
};

TEST_F(ParticleCollisionEndToEndTest, BothKindsOfParticlesBounceOffTheWrittenColliders)
{
    DataFolderDescription description = DefaultDataFolderDescription();
    description.scenes.clear();
    description.resources.clear();
    std::string error;
    ASSERT_TRUE(ReadGameDescription(kCollisionGame, m_Folder, description, error)) << error;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    testing::internal::GetCapturedStdout();
    LoadFirstScene();

    auto* bouncy = Named<EllipsoidParticleEmitter>(int(ClassID::EllipsoidParticleEmitter), "Bouncy");
    auto* sticky = Named<EllipsoidParticleEmitter>(int(ClassID::EllipsoidParticleEmitter), "Sticky");
    ParticleSystem* systems[4] = {Named<ParticleSystem>(int(ClassID::ParticleSystem), "High"),
                                  Named<ParticleSystem>(int(ClassID::ParticleSystem), "Medium"),
                                  Named<ParticleSystem>(int(ClassID::ParticleSystem), "HighOnMoving"),
                                  Named<ParticleSystem>(int(ClassID::ParticleSystem), "MediumOnMoving")};
    ASSERT_NE(bouncy, nullptr);
    ASSERT_NE(sticky, nullptr);
    for (ParticleSystem* system : systems)
        ASSERT_NE(system, nullptr);

    TimeManager* time = GetTimeManagerPtr();
    ASSERT_NE(time, nullptr);
    time->ResetTime();
    time->SetCaptureFrameRate(32);
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;

    const float tolerance = 1e-4f;
    int risen = 0, stopped = 0, bounced[4] = {0, 0, 0, 0}, below[4] = {0, 0, 0, 0};
    for (int frame = 1; frame <= 64; ++frame)
    {
        ASSERT_TRUE(PlayerLoop(true));
        for (const LegacyParticle& p : bouncy->GetParticles())
        {
            ASSERT_NEAR(p.velocity.x, 0.0f, tolerance);
            ASSERT_NEAR(p.velocity.z, 0.0f, tolerance);
            if (p.velocity.y < 0.0f)
            {
                ASSERT_NEAR(p.velocity.y, -4.0f, tolerance) << "frame " << frame;
                ASSERT_GT(p.position.y, 0.0f) << "frame " << frame;
            }
            else
            {
                ASSERT_NEAR(p.velocity.y, 4.0f, tolerance) << "frame " << frame;
                ASSERT_GE(p.position.y, 0.51f * 0.2f - tolerance) << "frame " << frame;
                ++risen;
            }
        }
        for (const LegacyParticle& p : sticky->GetParticles())
        {
            ASSERT_GT(p.position.y, 0.0f) << "frame " << frame;
            if (p.velocity.y == 0.0f)
            {
                ASSERT_NEAR(p.position.y, 0.51f * 0.2f, tolerance) << "frame " << frame;
                ++stopped;
            }
            else
                ASSERT_NEAR(p.velocity.y, -4.0f, tolerance) << "frame " << frame;
        }
        for (int s = 0; s < 4; ++s)
        {
            const ParticleSystemParticles& ps = systems[s]->GetParticles();
            for (size_t i = 0; i < ps.array_size(); ++i)
            {
                // Simulated in the system's space: the object is 1 above the world's origin.
                const float y = ps.position[i].y + 1.0f, vy = ps.velocity[i].y;
                if (y < -0.01f)
                {
                    ++below[s];
                    continue;
                }
                ASSERT_LE(vy * vy + 20.0f * y, 31.25f) << "system " << s << " frame " << frame;
                bounced[s] += vy > 0.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(risen, 100);
    EXPECT_GT(stopped, 100);
    // On the static floor both qualities bounce and none passes through.
    for (int s : {0, 1})
    {
        EXPECT_GT(bounced[s], 50) << s;
        EXPECT_EQ(below[s], 0) << s;
    }
    // On the kinematic box only quality 0 bounces; quality 1 falls through.
    EXPECT_GT(bounced[2], 50);
    EXPECT_EQ(below[2], 0);
    EXPECT_EQ(bounced[3], 0);
    EXPECT_GT(below[3], 50);
}
} // namespace particlecollisionendtoend
