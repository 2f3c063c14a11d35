// The older particle components as scripts meet them, over the started
// player on the null device; and their calls, typed from their lists, each
// declared in "KavioEngine.dll" and registered once, with nothing else of
// their classes.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;

namespace
{
// Runs two kinds of test against the started player. The first three pass the name of a C# check
// method to Checked and fail with whatever text comes back, so the detailed expectations live on
// the managed side. The last gathers three views of the internal calls: the names typed in
// kLegacyCalls, the names the managed walk reports as declared, and a count for each registered
// name. It then compares them in both directions. Each test asks IsStarted first and stops there
// if the player did not come up.
const char kLegacyParticles[] = "RenderTests.LegacyParticleChecks";
} // namespace

TEST(LegacyParticleBindings, EmitterSettingsSaturateAndEmissionStopsAtTheCap)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // An exception that leaves the managed method fails this line too, because Checked then
    // returns its type and message as the text.
    EXPECT_EQ(Checked(kLegacyParticles, "Emitter"), "");
}

TEST(LegacyParticleBindings, TheAnimatorTakesExactlyFiveColours)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kLegacyParticles, "Animator"), "");
}

TEST(LegacyParticleBindings, TheRendererKeepsItsTileTableAndSettings)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kLegacyParticles, "Renderer"), "");
}

namespace legacyparticleregistration
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kLegacyCalls[] = {
    {"ParticleEmitter",
     "get_useWorldSpace set_useWorldSpace get_rndRotation set_rndRotation get_emitterVelocityScale "
     "set_emitterVelocityScale get_angularVelocity set_angularVelocity INTERNAL_get_worldVelocity "
     "INTERNAL_set_worldVelocity INTERNAL_get_localVelocity INTERNAL_set_localVelocity INTERNAL_get_rndVelocity "
     "INTERNAL_set_rndVelocity get_emit get_minSize get_maxSize get_minEnergy get_maxEnergy get_minEmission "
     "get_maxEmission get_rndAngularVelocity get_enabled set_minSize set_maxSize set_minEnergy set_maxEnergy "
     "set_minEmission set_maxEmission set_rndAngularVelocity set_emit set_enabled get_particleCount get_particles "
     "set_particles INTERNAL_CALL_ClearParticles Emit2 Emit3 Simulate"},
    {"ParticleAnimator",
     "get_doesAnimateColor set_doesAnimateColor INTERNAL_get_worldRotationAxis INTERNAL_set_worldRotationAxis "
     "INTERNAL_get_localRotationAxis INTERNAL_set_localRotationAxis get_sizeGrow set_sizeGrow INTERNAL_get_rndForce "
     "INTERNAL_set_rndForce INTERNAL_get_force INTERNAL_set_force get_damping set_damping get_autodestruct "
     "set_autodestruct get_colorAnimation set_colorAnimation"},
    {"ParticleRenderer",
     "get_particleRenderMode set_particleRenderMode get_lengthScale set_lengthScale get_velocityScale "
     "set_velocityScale get_cameraVelocityScale set_cameraVelocityScale get_maxParticleSize set_maxParticleSize "
     "get_uvAnimationXTile get_uvAnimationYTile get_uvAnimationCycles set_uvAnimationXTile set_uvAnimationYTile "
     "set_uvAnimationCycles get_uvTiles set_uvTiles"},
};

void CountLegacyRegistered(const char* name, const void*, void* counts)
{
    // A name not seen before starts at 0, so one registered twice ends at 2 and stays
    // distinguishable from a single registration. The cast is unchecked: counts must point to a
    // map from std::string to int.
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// Cuts out what lies between the first dot and the first "::". In
// "KavioEngine.ParticleEmitter::Emit2" the dot is at 11, so start is 12; "::" is at 27, which
// leaves 15 characters, "ParticleEmitter".
std::string LegacyClassOf(const std::string& name)
{
    // Without a dot, npos + 1 wraps to 0 and the name is read from its beginning.
    const size_t start = name.find('.') + 1;
    return name.substr(start, name.find("::") - start);
}

TEST(LegacyParticleRegistration, TheCallsOfTheThreeClassesAreDeclaredAndRegisteredOnceAndNothingElse)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountLegacyRegistered, &registered);

    // classes decides which declared and registered names the two reverse loops look at; names of
    // other classes are passed over.
    std::set<std::string> expected, classes;
    for (const auto& [className, methods] : kLegacyCalls)
    {
        classes.insert(className);
        std::istringstream list(methods);
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    // The sum is 75, one term for each class in table order. Change the matching term together
    // with its list.
    EXPECT_EQ(expected.size(), 39u + 18u + 18u);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Looking up a name that was not registered adds it to the map with a count of 0, which
        // fails here just as 2 would.
        EXPECT_EQ(registered[name], 1) << name;
    }
    // The reverse direction: a call declared in one of the three classes but absent from its list
    // fails here.
    for (const std::string& name : declared)
        if (classes.count(LegacyClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its class";
    // Entries at 0 come from the lookups above and not from a registration, so they are passed
    // over.
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(LegacyClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its class";
}
} // namespace legacyparticleregistration
