// The engine's graphics start with the real device owner: in batch mode it
// makes the null device and frames run on it; with no device at all the
// graphics step fails with the fatal text collected.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// HasArgument receives only a name, so the running test's arguments reach it through this
// file-level set, which ParseArguments replaces as a whole.
std::set<std::string> s_Arguments;
bool HasArgument(const char* name)
{
    return s_Arguments.count(name) != 0;
}

class EngineGraphicsDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        InitializeConstantStringTable();
        ClearCollectedErrorDetails();
    }
    void TearDown() override
    {
        // Also reached when an ASSERT ended the test early, hence the check. The shut-down comes
        // before the device interface is removed, because it reaches the graphics device through
        // that interface.
        if (IsEngineInitialized())
            CleanupEngine();
        SetGraphicsDeviceInterface(nullptr);
        ResetEngineStateForTests();
        ClearCollectedErrorDetails();
    }
    void ParseArguments(std::set<std::string> arguments)
    {
        s_Arguments = std::move(arguments);
        // The set must be filled first, since the options are read through HasArgument.
        ParseGfxDeviceOptions(HasArgument); // installs the device owner
    }
};
} // namespace

TEST_F(EngineGraphicsDeviceTest, BatchModeRunsFramesOnTheNullDevice)
{
    ParseArguments({"batchmode"});
    ASSERT_TRUE(InitializeEngine());
    // Capturing starts after InitializeEngine, so the log holds output of the graphics step only.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(InitializeEngineGraphics());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Forcing GfxDevice: 4\nNullGfxDevice:\n"), std::string::npos);
    ASSERT_TRUE(IsGfxDevice());
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(device.GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(GetGraphicsDeviceInterface().GetRenderer(), int(kGfxRendererNull));
    EXPECT_EQ(CheckGpuMinimumRequirements(), "");

    // Several rounds show that EndFrame leaves the device ready for another BeginFrame.
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_TRUE(device.IsValidState());
        ASSERT_TRUE(device.CanBeginFrame());
        device.BeginFrame();
        EXPECT_TRUE(device.IsInsideFrame());
        device.StartFrameStats();
        device.Clear(kGfxClearAll, nullptr, 1.0f, 0);
        device.DrawImmediateShape(0, 0, 0, 1, kShapeCube);
        device.StopFrameStats();
        device.EndFrame();
        if (device.ShouldPresentAtFrameEnd())
            device.Present();
        device.ClearFrameStats();
        EXPECT_FALSE(device.IsInsideFrame());
    }
    EXPECT_EQ(GetCollectedErrorDetails(), "");
}

TEST_F(EngineGraphicsDeviceTest, NoDeviceFailsTheGraphicsStepWithTheFatalText)
{
    ParseArguments({}); // interactive, nothing forced: Direct3D 9, 11, OpenGL
    ASSERT_TRUE(InitializeEngine());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(InitializeEngineGraphics());
    // Ends the capture and drops the text; gtest allows one stdout capture at a time, so leaving
    // it open would break a later one.
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(IsGraphicsDeviceCreated());
    // Searching backwards from position 0 can match only at the start: 0 means the details begin
    // with this line, whatever follows it, and anything else gives npos.
    EXPECT_EQ(GetCollectedErrorDetails().rfind("Failed to initialize Direct3D 9.\r\n", 0), 0u);
}
