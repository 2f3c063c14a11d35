// Settings, cameras, lights and textures as scripts meet them, over the
// started player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
const char kSettings[] = "RenderTests.SettingsChecks";
const char kCameras[] = "RenderTests.CameraChecks";
const char kLights[] = "RenderTests.LightChecks";
const char kTextures[] = "RenderTests.TextureChecks";
} // namespace

// The default levels are six: an index below 0 selects the first, one past
// the end the last, and the preference holds the level chosen.
TEST(SettingsBindings, QualityLevelsClampAndTheChoiceIsRemembered)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kSettings, "SetLevel", {-5}), "0 0 of 6");
    EXPECT_EQ(Checked(kSettings, "SetLevel", {99}), "5 5 of 6");
    EXPECT_EQ(Checked(kSettings, "SetLevel", {3}), "3 3 of 6");
}

TEST(SettingsBindings, QualityFieldsClampAndThePixelLightCountIsOneValue)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kSettings, "Levels"), "");
    CallStatic(kSettings, "SetLevel", {3});
}

// The host starts the player without its screen manager; the plain one
// serves the Screen calls here (the engine's clean-up deletes it).
TEST(SettingsBindings, RenderSettingsScreenAndSkyboxReadBack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    if (!IsScreenManagerCreated())
    {
        InstallScreenManagerOwner();
        CreateScreenManager();
    }
    EXPECT_EQ(Checked(kSettings, "RenderAndScreen"), "");
}

TEST(CameraBindings, ValuesRegistryConversionsAndArrayChecks)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kCameras, "Values"), "");
}

TEST(CameraBindings, RefusedCallsAreLogged)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    CallStatic(kCameras, "CopyFromNull");
    CallStatic(kCameras, "TargetBuffers", {0});
    CallStatic(kCameras, "TargetBuffers", {5});
    EXPECT_EQ(CountLogged(log, "Camera to copy from must not be null"), 1);
    EXPECT_EQ(CountLogged(log, "Invalid color buffer count for SetTargetBuffers"), 2);
}

TEST(LightBindings, SettersClampModesRaiseAndLightsAreFoundByTypeAndLayer)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kLights, "Values"), "");
}

TEST(TextureBindings, PixelsMipLevelsOverflowAndReadability)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kTextures, "Pixels"), "");
    EXPECT_EQ(Checked(kTextures, "Volumes"), "");
}

TEST(TextureBindings, ATooWideTextureLogsRaisesAndLeavesNoObject)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const size_t before = Object::GetInstanceIDMap()->size();
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kTextures, "TooWide"),
              "KavioEngine.KavioException: Failed to create texture because of invalid parameters.");
    EXPECT_EQ(CountLogged(log, "Texture has out of range width / height"), 1);
    EXPECT_EQ(Object::GetInstanceIDMap()->size(), before);
}

TEST(TextureBindings, MipLevelsOutsideTheChainAreLoggedWithTheMipCount)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    CallStatic(kTextures, "LogMipLevel", {9});
    CallStatic(kTextures, "LogMipLevel", {-1});
    EXPECT_EQ(CountLogged(log, "GetPixels32 failed: invalid miplevel, must be between 0 and 9"), 2);
}

// Mended: the texel count of a large volume times the size of a colour does
// not fit a 32-bit size; GetPixels answers null.
TEST(TextureBindings, AVolumeTooLargeForOneArrayGivesNull)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_TRUE(CallStatic(kTextures, "HugeVolumeIsNull").Bool());
}

TEST(TextureBindings, TemporariesAskForTheDepthFormatOfTheirBits)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kTextures, "RenderTextures"), "");
}
