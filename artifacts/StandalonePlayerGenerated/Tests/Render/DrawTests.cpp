// GL, Graphics, GeometryUtility, compute, SystemInfo and LOD groups as
// scripts meet them, over the started player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
const char kDraw[] = "RenderTests.DrawChecks";
} // namespace

TEST(GLBindings, BeginTakesTheFourModesAndRaisesForAnyOther)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kDraw, "BeginModes"), "");
}

// The stacks start one deep: fifteen pushes fill them, the sixteenth is
// refused on each of the three stacks; popping below the first entry is
// refused on each too.
TEST(GLBindings, TheSixteenthPushAndAPopTooManyAreLoggedOncePerStack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ASSERT_EQ(GetViewMatrixStack().GetDepth(), 1);
    {
        ScopedLogRecorder log;
        CallStatic(kDraw, "PushMatrices", {15});
        EXPECT_EQ(CountLogged(log, "Matrix stack full depth reached"), 0);
        CallStatic(kDraw, "PushMatrices", {1});
        EXPECT_EQ(CountLogged(log, "Matrix stack full depth reached"), 3);
    }
    ScopedLogRecorder log;
    CallStatic(kDraw, "PopMatrices", {15});
    EXPECT_EQ(CountLogged(log, "Matrix stack empty"), 0);
    CallStatic(kDraw, "PopMatrices", {1});
    EXPECT_EQ(CountLogged(log, "Matrix stack empty"), 3);
    EXPECT_EQ(GetWorldMatrixStack().GetDepth(), 1);
}

TEST(GraphicsBindings, RefusedTargetsDrawsAndProceduralInstancesAreLogged)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    RenderBindings::GetImmediatePass() = RenderBindings::ImmediatePass();
    ScopedLogRecorder log;
    CallStatic(kDraw, "SetTargets", {5});
    CallStatic(kDraw, "SetTargets", {0});
    CallStatic(kDraw, "DrawWithoutPass");
    CallStatic(kDraw, "DrawProcedural", {1});
    EXPECT_EQ(CountLogged(log, "Invalid color buffer count for SetRenderTarget"), 2);
    EXPECT_EQ(CountLogged(log, "DrawMesh requires material.SetPass before!"), 2);
    EXPECT_EQ(CountLogged(log, "Can't do instanced Graphics.DrawProcedural"), 0);
    if (!GetGraphicsCaps().hasInstancing)
    {
        CallStatic(kDraw, "DrawProcedural", {2});
        EXPECT_EQ(CountLogged(log, "Can't do instanced Graphics.DrawProcedural"), 1);
    }
}

TEST(GeometryUtilityBindings, PlanesTestBoxesAndShortOrLongArraysRaise)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kDraw, "Planes"), "");
}

// Mended: a released buffer's pointer is cleared, so its calls raise
// instead of reaching freed memory (ASan would report the use).
TEST(ComputeBindings, AReleasedBufferRaisesGetRef)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked("RenderTests.ComputeChecks", "Buffers"), "");
}

// The logging device stands in for the call: what reaches the device is
// the byte count, cut to the buffer's count x stride in whole strides.
TEST(ComputeBindings, SetDataHandsTheDeviceAtMostCountTimesStrideBytes)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    GfxDevice* previous = &GetGfxDevice();
    LoggingGfxDevice logging(kGfxRendererNull);
    SetGfxDevice(&logging);
    const struct
    {
        int count, stride, bytes;
        size_t sent;
    } cases[] = {{4, 8, 400, 32}, {4, 4, 10, 8}, {4, 4, 16, 16}};
    for (const auto& c : cases)
    {
        logging.ClearLog();
        CallStatic("RenderTests.ComputeCopies", "SetDataOf", {c.count, c.stride, c.bytes});
        std::string sent;
        for (const std::string& line : logging.GetLog())
            if (line.rfind("SetComputeBufferData", 0) == 0)
                sent = line;
        EXPECT_NE(sent.find(" size=" + std::to_string(c.sent) + " "), std::string::npos) << sent;
    }
    SetGfxDevice(previous);
}

TEST(SystemInfoBindings, MachineFactsAndTheFormatBound)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked("RenderTests.SystemInfoChecks", "Facts"), "");
    EXPECT_EQ(CallStatic("RenderTests.SystemInfoChecks", "DeviceName").text, GetGraphicsCaps().renderer);
}

TEST(LODGroupBindings, ListsAreClampedOrderedAndReplaced)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    EXPECT_EQ(Checked("RenderTests.LODChecks", "Lists"), "");
    EXPECT_EQ(CountLogged(log, "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping"), 1);
    EXPECT_EQ(CountLogged(log, "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                               "to a higher detail LOD level."),
              1);
}
