#pragma once

// A fresh class registry per test with the game-object classes and
// ParticleSystem; a clock whose delta time, fixed timestep and time the test
// sets; gravity from a physics stand-in; a quality level's raycast budget;
// and a particle renderer stand-in that says whether a game object has a
// renderer, registered in the scene, of which render mode.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRendererLink.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace particletest
{
struct TestClock : TimeInterface
{
    double GetActiveTime() override { return time; }
    float GetTimeSinceLevelLoad() override { return float(time); }
    float GetDeltaTime() override { return deltaTime; }
    float GetFixedDeltaTime() override { return fixedDeltaTime; }
    float deltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    double time = 0.0;
};

struct TestGravity : PhysicsInterface
{
    void GetGravity(Vector3f& out) override { out = gravity; }
    Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f);
};

struct TestQuality : QualitySettingsInterface
{
    int GetParticleRaycastBudget() const override { return budget; }
    int budget = 256;
};

// Game objects named here have a particle renderer of that info.
struct TestRendererLink : ParticleSystemRendererLink
{
    ParticleSystemRendererInfo GetRendererInfo(Kavio::GameObject& gameObject) override
    {
        auto found = renderers.find(gameObject.GetInstanceID());
        return found == renderers.end() ? ParticleSystemRendererInfo() : found->second;
    }
    void UpdateRendererBounds(ParticleSystem&) override { ++boundsUpdates; }
    std::map<int, ParticleSystemRendererInfo> renderers;
    int boundsUpdates = 0;
};

// The game-object classes, meshes, wind zones and ParticleSystem; then a
// test's own classes and message handlers.
inline void RunParticleClassStartup(void (*registerTestClasses)() = nullptr, void (*registerTestHandlers)() = nullptr)
{
    struct Startup : GameObjectClassStartup
    {
        void (*classes)() = nullptr;
        void (*handlers)() = nullptr;
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterMeshClass();
            RegisterWindZoneClass();
            RegisterParticleSystemClass();
            if (classes)
                classes();
        }
        void AfterInitializeClasses() override
        {
            if (handlers)
                handlers();
            GameObjectClassStartup::AfterInitializeClasses();
        }
    } startup;
    startup.classes = registerTestClasses;
    startup.handlers = registerTestHandlers;
    RunClassStartup(startup);
}

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        RunParticleClassStartup(m_RegisterTestClasses, m_RegisterTestHandlers);
        SetTimeInterface(&m_Clock);
        SetQualitySettingsInterface(&m_Quality);
        SetParticleSystemRendererLink(&m_Renderers);
        m_WasPlaying = g_IsApplicationPlaying;
        // Systems are made before the application "plays", so that none
        // starts on its own; tests that need a playing application say so.
        g_IsApplicationPlaying = false;
    }
    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        g_IsApplicationPlaying = m_WasPlaying;
        SetPhysicsInterface(nullptr);
        SetTimeInterface(nullptr);
        SetQualitySettingsInterface(nullptr);
        SetParticleSystemRendererLink(nullptr);
        ResetEngineStateForTests();
    }

    // A game object with a ParticleSystem (and the renderer placeholder the
    // system adds for itself).
    ParticleSystem& NewSystem(const char* name = "Particles")
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        return *go->QueryComponent<ParticleSystem>();
    }
    void UseGravity(const Vector3f& gravity)
    {
        m_Gravity.gravity = gravity;
        SetPhysicsInterface(&m_Gravity);
    }
    // One frame's particle work at delta time dt.
    void RunFrame(float dt)
    {
        m_Clock.deltaTime = dt;
        m_Clock.time += dt;
        ParticleSystem::StartFrameUpdate();
        ParticleSystem::FinishFrameUpdate();
    }

    // Set by a test's constructor: more classes and handlers for its registry.
    void (*m_RegisterTestClasses)() = nullptr;
    void (*m_RegisterTestHandlers)() = nullptr;
    LogCapture m_Log;
    TestClock m_Clock;
    TestGravity m_Gravity;
    TestQuality m_Quality;
    TestRendererLink m_Renderers;
    bool m_WasPlaying = true;
};
} // namespace particletest
