// Renderers, materials, shaders and property blocks as scripts meet them,
// over the started player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
// Checks renderers and materials partly through the text that managed check methods return and
// partly through logged messages and native state. The immediate pass and the global keyword set
// are shared by the whole process, so the tests that read them either reset them first or compare
// the state before and after a call.
const char kRenderers[] = "RenderTests.RendererChecks";
const char kMaterials[] = "RenderTests.MaterialChecks";

} // namespace

TEST(RendererBindings, MaterialIsTheRenderersOwnCopyMadeOnceAndItsColourReadsBack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kRenderers, "MaterialInstances"), "");
}

TEST(RendererBindings, MaterialListsGrowAndANullArrayRaises)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kRenderers, "MaterialLists"), "");
}

TEST(RendererBindings, SwitchesMatricesAndSortingReadBackAndADestroyedRendererRaises)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kRenderers, "Switches"), "");
}

TEST(RendererBindings, PropertyBlocksKeepTheFirstValueAndRenderersCopyThem)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kRenderers, "PropertyBlocks"), "");
}

TEST(RendererBindings, RefusedCallsAreLogged)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Clears any pass that an earlier test left set; otherwise "Render" could find one and the
    // message expected below would not be logged.
    RenderBindings::GetImmediatePass() = RenderBindings::ImmediatePass();
    ScopedLogRecorder log;
    CallStatic(kRenderers, "Logged", {"AddTexture"});
    CallStatic(kRenderers, "Logged", {"Render"});
    EXPECT_EQ(CountLogged(log, "Invalid argument for AddTexture()"), 1);
    EXPECT_EQ(CountLogged(log, "Render requires material.SetPass before!"), 1);
}

TEST(SkinnedMeshRendererBindings, BonesRootMeshBoundsAndWeights)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked("RenderTests.SkinnedChecks", "Values"), "");
    // Created only after the "Values" group, so that messages from that group cannot add to the
    // count below.
    ScopedLogRecorder log;
    CallStatic("RenderTests.SkinnedChecks", "WeightPastTheEnd");
    EXPECT_EQ(CountLogged(log, "Array index (0) is out of bounds (size=0)"), 1);
}

TEST(MaterialBindings, PropertiesDefaultsQueuesKeywordsAndCopies)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kMaterials, "Properties"), "");
    EXPECT_EQ(Checked(kMaterials, "Lerp"), "");
}

TEST(MaterialBindings, SetPassPastTheLastPassLogsAndRecordsNoShader)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The last check reads shaderInstanceID, so a shader recorded by an earlier test must be gone
    // before the call.
    RenderBindings::GetImmediatePass() = RenderBindings::ImmediatePass();
    ScopedLogRecorder log;
    const CallResult result = CallStatic(kMaterials, "SetPassPastTheEnd");
    EXPECT_FALSE(result.Bool());
    // The material has one pass, with index 0, so index 1 is the first one past the end.
    EXPECT_EQ(CountLogged(log, "Trying to access pass 1, but material 'Passes' subshader (0) has only 1 valid passes."), 1);
    EXPECT_EQ(RenderBindings::GetImmediatePass().shaderInstanceID, 0);
}

TEST(MaterialBindings, CopyFromNullAndEmptyTextureMatrixNamesAreLogged)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    CallStatic(kMaterials, "CopyFromNull");
    CallStatic(kMaterials, "TextureMatrixName", {"", ""});
    CallStatic(kMaterials, "TextureMatrixName", {"_MainTex", ""});
    EXPECT_EQ(CountLogged(log, "Trying to copy properties from null material."), 1);
    EXPECT_EQ(CountLogged(log, "SetGlobalTextureMatrixName: Invalid empty propertyName"), 1);
    EXPECT_EQ(CountLogged(log, "SetGlobalTextureMatrixName: Invalid empty matrixName"), 1);
}

// Keywords take bits 0..63 in the order their names are first met; once the
// registry is full a new name gets index 64 and enabling it sets no bit.
TEST(MaterialBindings, TheKeywordPastTheLastBitSetsNothing)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Other code may already have taken bits, so the loop does not assume where it starts. With 64
    // bits in all, 80 new names are enough to fill the registry even from empty.
    for (int i = 1; i <= 80; ++i)
    {
        const std::string name = "GLOBAL_KEY_" + std::to_string(i);
        const int index = GetShaderKeywordIndex(name);
        // Taken anew in each round, because the keywords enabled in earlier rounds are still in
        // the mask.
        const uint64_t before = GetGlobalShaderKeywordSet().GetMask();
        CallStatic(kMaterials, "EnableGlobalKeyword", {name});
        const uint64_t after = GetGlobalShaderKeywordSet().GetMask();
        // Must come before the shift below: shifting a 64-bit value by 64 is undefined.
        if (index == 64)
        {
            EXPECT_EQ(after, before) << name;
            return;
        }
        // Exactly one bit may be added. For index 3 the mask gains 8 and keeps the rest. The
        // 64-bit 1 is needed because a plain int cannot be shifted as far as bit 63.
        EXPECT_EQ(after, before | (uint64_t(1) << index)) << name;
    }
    // Reached only when none of the 80 names got index 64, so the case under test never occurred.
    ADD_FAILURE() << "the keyword registry never filled";
}

