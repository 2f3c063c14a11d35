// The older particle components as scripts meet them, over the started
// player on the null device.

#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;

namespace
{
const char kLegacyParticles[] = "RenderTests.LegacyParticleChecks";
} // namespace

TEST(LegacyParticleBindings, EmitterSettingsSaturateAndEmissionStopsAtTheCap)
{
    ASSERT_TRUE(IsStarted()) << StartError();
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
