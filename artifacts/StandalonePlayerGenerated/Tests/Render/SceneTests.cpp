// Settings, cameras, lights and textures as scripts meet them, over the
// started player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/InstanceIDMap.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"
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
const char kWindZones[] = "RenderTests.WindZoneChecks";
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

// The first scene's lightmap settings take the modes and lists (one is
// made for the test when the scene has none).
TEST(SettingsBindings, LightmapModesAreCheckedAndListsReplaced)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Object* made = nullptr;
    if (!GetLightmapSettingsPtr())
    {
        made = Object::Produce(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(made, nullptr);
        made->Reset();
        SetGameManagerAt(kLightmapSettingsSlot, made);
    }
    const int mode = GetLightmapSettingsPtr()->GetLightmapsMode();
    EXPECT_EQ(Checked("RenderTests.LightmapChecks", "Modes"), "");
    EXPECT_EQ(Checked("RenderTests.LightmapChecks", "Lists"), "");
    GetLightmapSettingsPtr()->SetLightmapsMode(mode);
    if (made)
    {
        SetGameManagerAt(kLightmapSettingsSlot, nullptr);
        Object::Delete(made);
    }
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
    EXPECT_EQ(Checked(kCameras, "MoreValues"), "");
    EXPECT_EQ(CountLogged(log, "Cubemap must not be null"), 1);
}

TEST(LightBindings, SettersClampModesRaiseAndLightsAreFoundByTypeAndLayer)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kLights, "Values"), "");
}

TEST(WindZoneBindings, TheSixFieldsReadBackAsStored)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kWindZones, "Values"), "");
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

TEST(TextureBindings, PackingSkipsUnreadableTexturesAndRawDataCopiesTheImageSize)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kTextures, "Packing"), "");
    EXPECT_EQ(CountLogged(log, "Texture atlas needs textures to have Readable flag set!"), 1);
}

TEST(TextureBindings, DefaultAnisotropicLimitsAndNonPowerOfTwoCubes)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const int before = CallStatic(kTextures, "AnisotropicDefaults").Int();
    EXPECT_EQ(Texture::GetUserMinAniso(), 9);
    EXPECT_EQ(Texture::GetUserMaxAniso(), 16);
    CallStatic(kTextures, "SetAnisotropicMode", {before});
    ScopedLogRecorder log;
    CallStatic(kTextures, "NonPowerOfTwoCube");
    EXPECT_EQ(CountLogged(log, "Texture has non-power of two size"), 1);
}

TEST(TextureBindings, TemporariesAskForTheDepthFormatOfTheirBits)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Bits to the pool's depth formats: none, 16-bit, 24-bit with stencil.
    const std::pair<int, int> cases[] = {{24, 2}, {17, 2}, {16, 1}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto& [bits, format] : cases)
    {
        const CallResult result = CallStatic(kTextures, "Temporary", {bits});
        ASSERT_FALSE(result.Threw()) << result.exceptionMessage;
        RenderTexture* texture = Scripting::GetObjectArgument<RenderTexture>(result.object);
        ASSERT_NE(texture, nullptr) << bits;
        EXPECT_EQ(texture->GetDepthFormat(), format) << bits;
        CallStatic(kTextures, "ReleaseTemporary");
    }
    EXPECT_EQ(Checked(kTextures, "RenderTextures"), "");
}

// A downloaded image whose policy refused access takes the screen-read
// permission away for the rest of the process (the web calls revoke it; this
// binary reads the screen nowhere else).
TEST(TextureBindings, ReadingTheScreenAfterARefusedDownloadRaises)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    RenderBindings::RevokeScreenRead();
    EXPECT_EQ(Checked(kTextures, "ReadScreen"),
              "System.Security.SecurityException: Reading from the screen is not allowed when you have used a downloaded "
              "texture without proper crossdomain.xml authorization");
}
