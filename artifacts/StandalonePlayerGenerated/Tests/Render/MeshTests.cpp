// Meshes, mesh filters and combining as scripts meet them, over the started
// player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
// Drives the managed mesh checks in two ways: through Checked, which brings back the failures as
// text, and through plain calls whose only observed effect is the messages they log. The log tests
// create their recorder before the first call, so that the messages fall within its lifetime.
const char kMeshes[] = "RenderTests.MeshChecks";
}

TEST(MeshBindings, ChannelsIndicesStripsAndSubMeshesReadBack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kMeshes, "NewMeshes"), "");
}

TEST(MeshBindings, AnUnreadableMeshLogsWithItsNameAndAnswersEmptyArrays)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kMeshes, "Unreadable"), "");
    EXPECT_EQ(CountLogged(log, "Not allowed to access vertices on mesh 'Locked'"), 2);
    EXPECT_EQ(CountLogged(log, "Not allowed to access triangles on mesh 'Locked'"), 1);
}

TEST(MeshBindings, SubMeshIndexAndCountErrorsAreLogged)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    // Index 1 and index -1 lead to the same message, so the count of 2 below covers both sides of
    // the valid range.
    CallStatic(kMeshes, "LogTopology", {1});
    CallStatic(kMeshes, "LogTopology", {-1});
    CallStatic(kMeshes, "NegativeSubMeshCount");
    EXPECT_EQ(CountLogged(log, "Failed getting topology. Submesh index is out of bounds."), 2);
    EXPECT_EQ(CountLogged(log, "subMeshCount can't be set to negative value"), 1);
}

TEST(MeshBindings, FiltersMakeOneCopyAndMeshesCombine)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Both groups run even if the first one fails, since EXPECT_EQ does not leave the test.
    EXPECT_EQ(Checked(kMeshes, "Filters"), "");
    EXPECT_EQ(Checked(kMeshes, "Combine"), "");
}
