// The particle system unit over the started player: its 62 calls, typed
// from their lists, are each declared in "KavioEngine.dll" and registered
// once, and nothing else of their classes is; then the C# checks of the
// records' layouts, the particle arrays, the converted values, a destroyed
// system and the collision events (ParticleChecks.cs), the event of a hit on
// a box collider; and a script reading
// a system while its job runs, which waits for the job.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kCalls[] = {
    {"ParticleSystem",
     "get_startDelay set_startDelay get_duration get_time set_time get_playbackSpeed set_playbackSpeed get_loop "
     "set_loop get_playOnAwake set_playOnAwake get_simulationSpace set_simulationSpace get_randomSeed set_randomSeed "
     "get_maxParticles set_maxParticles get_isPlaying get_isStopped get_isPaused get_particleCount "
     "get_enableEmission set_enableEmission get_emissionRate set_emissionRate get_startSpeed set_startSpeed "
     "get_startSize set_startSize get_startRotation set_startRotation get_startLifetime set_startLifetime "
     "get_gravityModifier set_gravityModifier INTERNAL_get_startColor INTERNAL_set_startColor SetParticles "
     "GetParticles get_safeCollisionEventSize GetCollisionEvents Internal_Simulate Internal_Play Internal_Stop "
     "Internal_Pause Internal_Clear Internal_IsAlive INTERNAL_CALL_Emit Internal_Emit InstanceIDToCollider"},
    {"ParticleSystemRenderer",
     "get_renderMode set_renderMode get_lengthScale set_lengthScale get_velocityScale set_velocityScale "
     "get_cameraVelocityScale set_cameraVelocityScale get_maxParticleSize set_maxParticleSize get_mesh set_mesh"},
};
constexpr int kCallCount = 50 + 12;

void CountRegistered(const char* name, const void*, void* counts)
{
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

std::string ClassOf(const std::string& name)
{
    const size_t start = name.find('.') + 1;
    return name.substr(start, name.find("::") - start);
}

void ExpectCheck(const char* check)
{
    const CallResult result = CallStatic("ParticleTests.Checks", check);
    ASSERT_TRUE(result.found) << check << ": " << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << check << ": " << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_EQ(result.text, "") << check;
}
} // namespace

TEST(ParticleRegistration, TheUnitsCallsAreDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);

    std::set<std::string> expected;
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        classes.insert(className);
        std::istringstream list(methods);
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    EXPECT_EQ(int(expected.size()), kCallCount);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        EXPECT_EQ(registered[name], 1) << name;
    }
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its class";
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its class";
}

TEST(ParticleScripting, RecordsArraysValuesAndEventsCrossAsTheEngineKeepsThem)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("RecordsHaveTheEnginesLayout");
    ExpectCheck("ParticleArraysCrossByTheirCounts");
    ExpectCheck("ValuesAreConvertedAsStored");
    ExpectCheck("CollisionEventsAndColliders");
}

TEST(ParticleScripting, ADestroyedSystemRaisesNullReferenceWithoutWaitingForJobs)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("DestroyedSystemRaises");
}

// A particle falling at 10 a second from 0.1 above a box collider's top
// face in world-mode collision: the frame of the hit leaves one event,
// which C# reads for the box's game object.
TEST(ParticleScripting, ScriptsReadTheCollisionEventOfAHitOnACollider)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ASSERT_FALSE(CallStatic("ParticleTests.Checks", "StartCollisionScene").Threw());
    std::vector<Object*> found;
    Object::FindObjectsOfType(int(ClassID::ParticleSystem), &found, false);
    ParticleSystem* hitter = nullptr;
    for (Object* object : found)
        if (std::string(static_cast<ParticleSystem*>(object)->GetGameObject().GetName()) == "Hitter")
            hitter = static_cast<ParticleSystem*>(object);
    ASSERT_NE(hitter, nullptr);
    hitter->SetSimulationSpace(1);
    CollisionModule& collision = hitter->GetCollisionModule();
    collision.SetEnabled(true);
    collision.SetType(CollisionModule::kTypeWorld);
    collision.SetCollisionMessages(true);
    ParticleSystemParticle p = {};
    p.position = Vector3f(0, 0.1f, 0);
    p.velocity = Vector3f(0, -10, 0);
    p.size = 1.0f;
    p.lifetime = p.startLifetime = 5.0f;
    hitter->EmitParticle(p);
    hitter->Play();
    RunFrames(1, 0.02);
    ExpectCheck("EventAfterTheHit");
}

// Jobs are started as the frame starts them; the script's read comes while
// they may still run and must find them finished (under ThreadSanitizer a
// read without the wait races with the job's writes).
TEST(ParticleScripting, AScriptReadingMidFrameWaitsForTheJobs)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ASSERT_FALSE(CallStatic("ParticleTests.Checks", "StartRunningSystem").Threw());
    RunFrames(2, 0.02);
    for (int frame = 0; frame < 5; ++frame)
    {
        ParticleSystem::StartFrameUpdate();
        const CallResult count = CallStatic("ParticleTests.Checks", "RunningCount");
        ASSERT_FALSE(count.Threw()) << count.exceptionMessage;
        EXPECT_FALSE(ParticleSystem::AreJobsPending()) << "the read waited for the jobs";
        EXPECT_GT(count.Int(), 0);
        ParticleSystem::FinishFrameUpdate();
    }
    ASSERT_FALSE(CallStatic("ParticleTests.Checks", "StopRunningSystem").Threw());
}
