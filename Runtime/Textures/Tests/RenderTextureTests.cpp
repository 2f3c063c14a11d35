// Render textures and the temporary pool on the logging device: the
// attribute setters and their messages, Create against the capabilities
// (sizes, formats, anti-aliasing, mips, the surfaces' identifiers and
// flags), binding targets with their viewport, flip and resolve, release and
// the switch, the memory size, the stored form in both byte orders; the
// pool's keys, reuse, derived sizes, collection, names and messages, and the
// render-texture interface it installs.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"

namespace
{
using Log = std::vector<std::string>;

// Linear rendering: the player settings ask for it and the device has sRGB.
void UseLinearRendering()
{
    // Both halves are needed: the sRGB requests below stay refused until this has run. A test that
    // also sends gamma-space requests sets the colour space back itself.
    SetPlayerSettingsColorSpace(kLinearColorSpace);
    GetGraphicsCaps().hasSRGBReadWrite = true;
}

// Fixture for the tests on the default logging device. It turns on a small, known set of
// capabilities, and each test then switches on the extra ones it needs, so an expected log depends
// only on what the test itself asked for.
class RenderTextureTest : public LoggingDeviceTextureTestBase<>
{
protected:
    void SetUp() override
    {
        // The base runs first, so the capabilities written below are laid over the device it sets
        // up.
        LoggingDeviceTextureTestBase::SetUp();
        InstallRenderBufferManagerInterface();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        // The limit behind the size tests: 3000 is refused against it and 4096 is halved down to
        // it.
        caps.maxRenderTextureSize = 2048;
        caps.supportsRenderTextureFormat[kRTFormatARGB32] = true;
        caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = true;
        caps.supportsRenderTextureFormat[kRTFormatDepth] = true;
        caps.supportsRenderTextureFormat[kRTFormatShadowmap] = true;
        // Sizes such as 60 x 64 pass while this is 1; the "npot" case sets it to 0 to get the
        // refusal.
        caps.npotRT = 1;
    }
    // Makes a texture that is awake but has no surfaces yet. Those come from Create, SetActive,
    // EnsureCreated or a grab, so a test can still change attributes after this call. Awakening
    // raises sizes below 1 to 1, which is why a test that wants a zero width sets it afterwards.
    RenderTexture* MakeRT(int width = 256, int height = 256)
    {
        RenderTexture* rt = Make<RenderTexture>();
        rt->Reset();
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return rt;
    }
    // Expected log lines are formatted with the identifier read back from the texture, so no test
    // depends on which number was handed out.
    static int Tex(const RenderTexture* rt) { return rt->Texture::GetTextureID().m_ID; }
    // The depth surface carries this one when depth can be sampled beside the colour; otherwise
    // its log line shows tex=0.
    static int Secondary(const RenderTexture* rt) { return rt->GetSecondaryTextureID().m_ID; }
};

TEST_F(RenderTextureTest, AttributesChangeOnlyBeforeCreationWithTheirMessages)
{
    RenderTexture* rt = MakeRT();
    // A rejected count leaves the old value standing, so 1 is still read back.
    rt->SetAntiAliasing(3);
    EXPECT_EQ(TextureTestLog::Only(), "Invalid antiAliasing value (must be 1, 2, 4 or 8)");
    EXPECT_EQ(rt->GetAntiAliasing(), 1);
    TextureTestLog::Clear();
    rt->SetAntiAliasing(4);
    EXPECT_EQ(rt->GetAntiAliasing(), 4);
    // Setting the value it already has is silent, the same rule that is checked for created
    // textures further down.
    rt->SetAntiAliasing(4);
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    // From here on the surfaces exist, which is what turns each setter in the table into a refusal
    // with a message.
    ASSERT_TRUE(rt->Create());

    // The lambdas capture nothing, so they convert to plain function pointers and a row needs no
    // more than a call and its text.
    struct Case
    {
        void (*set)(RenderTexture&);
        const char* message;
    };
    // Each row passes a value that differs from the current one (4 samples, 256 x 256, depth 2,
    // format 0, dimension 2, volume depth 1), because an equal value would log nothing. The sRGB
    // row gets its message even in gamma rendering, where the request would not be granted anyway:
    // the check for existing surfaces comes first.
    const Case cases[] = {
        {[](RenderTexture& t) { t.SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetWidth(64); }, "Resizing of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetHeight(64); }, "Resizing of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetDepthFormat(0); }, "Setting depth of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetColorFormat(2); }, "Changing format of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetDimension(4); },
         "Setting dimension of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetVolumeDepth(3); },
         "Setting volume depth of already created render texture is not supported!"},
        {[](RenderTexture& t) { t.SetGenerateMips(false); },
         "Can't change mipmap generation of already created RenderTexture"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(true); },
         "Changing srgb mode of render texture that is loaded not supported!"},
        {[](RenderTexture& t) { t.SetEnableRandomWrite(true); },
         "Can't change random write mode of already created render texture!"},
    };
    for (const Case& c : cases)
    {
        // Cleared in each round, since Only expects the single message of this setter.
        TextureTestLog::Clear();
        c.set(*rt);
        EXPECT_EQ(TextureTestLog::Only(), c.message);
    }
    // The refused calls must also have left the attributes alone: the width is not 64 and the
    // format is not 2.
    EXPECT_EQ(rt->GetDataWidth(), 256);
    EXPECT_EQ(rt->GetColorFormat(), kRTFormatARGB32);
    // Values equal to the current ones are no change.
    TextureTestLog::Clear();
    // 2, 1, true and false are what the texture already holds, so the created state does not
    // matter here.
    rt->SetDimension(2);
    rt->SetVolumeDepth(1);
    rt->SetGenerateMips(true);
    rt->SetEnableRandomWrite(false);
    rt->SetMipMap(true); // not allowed without automatic generation: equal to the current false
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    // With the capability on, the same call is no longer reduced to false. It is now a real change
    // from false to true, and the created texture refuses it.
    GetGraphicsCaps().hasAutoMipMapGeneration = true;
    rt->SetMipMap(true);
    EXPECT_EQ(TextureTestLog::Only(), "Setting mipmap mode of render texture that is loaded not supported!");

    // Manual mip generation with a depth buffer is refused with a warning.
    RenderTexture* mipped = MakeRT();
    // Granted because automatic generation was switched on above. The texture also has depth
    // format 2, and this pair is what makes manual generation impossible in the next call.
    mipped->SetMipMap(true);
    TextureTestLog::Clear();
    mipped->SetGenerateMips(false);
    EXPECT_EQ(TextureTestLog::Only(), "Mipmapped RenderTextures with manual mip generation can't have depth buffer");
    EXPECT_TRUE(mipped->GetGenerateMips());
    // Format 7 is the device's default; sRGB only in linear rendering and
    // not for the default HDR format.
    mipped->SetColorFormat(kRTFormatDefault);
    // The setter resolves the default at once: the getter returns 0, not the 7 that was passed in.
    EXPECT_EQ(mipped->GetColorFormat(), 0);
    mipped->SetSRGBReadWrite(true);
    EXPECT_FALSE(mipped->GetSRGBReadWrite());
    UseLinearRendering();
    mipped->SetSRGBReadWrite(true);
    EXPECT_TRUE(mipped->GetSRGBReadWrite());
    mipped->SetColorFormat(kRTFormatARGBHalf);
    // The request is judged by the format at the time of the call. The same texture was granted
    // sRGB with format 0, and asking again with half floats ends in false.
    mipped->SetSRGBReadWrite(true);
    EXPECT_FALSE(mipped->GetSRGBReadWrite());
}

TEST_F(RenderTextureTest, CreateChecksTheRequestAgainstTheDevice)
{
    // One refused request: the attributes to set, an optional change to the capabilities and the
    // one message Create must log.
    struct Case
    {
        const char* what;
        int width, height, dimension, format;
        void (*caps)(GraphicsCaps&);
        const char* message;
    };
    // The rows also pin the order of the checks. The 16 x 32 and 24 x 24 cubes fail on their shape
    // although this device has no cube support either, and only the well-formed 64 x 64 cube gets
    // as far as the "not supported" message. 3000 is over the limit of 2048 and is refused, while
    // the 4096 further down is reduced instead.
    const Case cases[] = {
        {"empty", 0, 16, 2, 0, nullptr, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", 16, 32, 4, 0, nullptr,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube not a power of two", 24, 24, 4, 0, nullptr,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"too large", 3000, 3000, 2, 0, nullptr, "RenderTexture.Create failed: requested size is too large."},
        {"limit below 4", 64, 64, 2, 0, [](GraphicsCaps& c) { c.maxRenderTextureSize = 2; },
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"format", 64, 64, 2, 11, nullptr, "RenderTexture.Create failed: format unsupported."},
        {"npot", 60, 64, 2, 0, [](GraphicsCaps& c) { c.npotRT = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube without support", 64, 64, 4, 0, nullptr, "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube", 64, 64, 4, 1, [](GraphicsCaps& c) { c.hasRenderToCubemap = true; },
         "RenderTexture.Create failed: cubemap not supported."},
        {"volume", 64, 64, 3, 0, [](GraphicsCaps& c) { c.has3DTextures = true; },
         "RenderTexture.Create failed: volume texture not supported."},
    };
    for (const Case& c : cases)
    {
        // The whole capability set is copied and put back at the end of the round, so a limit of 2
        // or a missing npot support in one row cannot change the result of the next.
        const GraphicsCaps saved = GetGraphicsCaps();
        if (c.caps)
            c.caps(GetGraphicsCaps());
        RenderTexture* rt = MakeRT();
        // Set after MakeRT has awakened the texture; awakening would have turned the 0 of the
        // first row into 1.
        rt->SetWidth(c.width);
        rt->SetHeight(c.height);
        rt->SetDimension(c.dimension);
        rt->SetColorFormat(c.format);
        TextureTestLog::Clear();
        // TakeLog hands over the device calls so far and empties the log, so the check below sees
        // only what Create did.
        TakeLog();
        EXPECT_FALSE(rt->Create()) << c.what;
        EXPECT_EQ(TextureTestLog::Only(), c.message) << c.what;
        EXPECT_FALSE(rt->IsCreated()) << c.what;
        // Every check comes before the first device call, so a refused request leaves no half-made
        // surfaces behind.
        EXPECT_TRUE(TakeLog().empty()) << c.what;
        GetGraphicsCaps() = saved;
    }

    // 4096 x 4096 is halved to the 2048 limit and keeps the size.
    RenderTexture* large = MakeRT(4096, 4096);
    // Two logs are in play: TakeLog for the device calls and TextureTestLog for the messages. Only
    // the first matters for a successful Create.
    TakeLog();
    ASSERT_TRUE(large->Create());
    EXPECT_EQ(large->GetDataWidth(), 2048);
    EXPECT_EQ(large->GetDataHeight(), 2048);
    // The order is colour surface, depth surface, then the sampling parameters. Depth shows tex=0
    // because this device cannot sample it. The colour flags of 128 are the base value that later
    // tests add to.
    EXPECT_EQ(TakeLog(), (Log {Format("CreateColorSurface #1 tex=%d 2048x2048 samples=1 depth=1 dim=2 format=0 flags=128",
                                     Tex(large)),
                              "CreateDepthSurface #2 tex=0 2048x2048 samples=1 dim=2 format=2 flags=0",
                              Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(large))}));
    // The texel size follows the reduced size; with the requested 4096 it would be half as large.
    EXPECT_FLOAT_EQ(large->GetTexelSizeX(), 1.0f / 2048.0f);
}

TEST_F(RenderTextureTest, SamplesMipsAndIdentifiersFollowTheCapabilities)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // These three stay on for the whole test, and more are added step by step, so each later block
    // runs with everything switched on before it.
    caps.hasMultiSample = true;
    caps.hasAutoMipMapGeneration = true;
    caps.hasRenderToCubemap = true;

    // 2D, anti-aliasing 4, mips: no mips; the multisampled colour surface
    // has no identifier, the resolved one the texture's.
    RenderTexture* rt = MakeRT(128, 128);
    rt->SetAntiAliasing(4);
    rt->SetMipMap(true);
    TakeLog();
    ASSERT_TRUE(rt->Create());
    // Mips would show as flag 2 on a colour surface, and both have a plain 128. The request itself
    // is still visible as the 1 in the second to last sampling parameter.
    EXPECT_EQ(TakeLog(), (Log {"CreateColorSurface #1 tex=0 128x128 samples=4 depth=1 dim=2 format=0 flags=128",
                              Format("CreateColorSurface #2 tex=%d 128x128 samples=1 depth=1 dim=2 format=0 flags=128",
                                     Tex(rt)),
                              "CreateDepthSurface #3 tex=0 128x128 samples=4 dim=2 format=2 flags=0",
                              Format("SetTextureParams tex=%d 2 1 1 1 1 0", Tex(rt))}));

    // A cube map with anti-aliasing 4 has one sample, and mips (flag 2).
    RenderTexture* cube = MakeRT(64, 64);
    cube->SetDimension(4);
    cube->SetAntiAliasing(4);
    cube->SetMipMap(true);
    ASSERT_TRUE(cube->Create());
    // The flags are 128 + 2 = 130. There is no second colour surface, since one sample needs no
    // resolve. Surface numbers go on from the previous texture because the device counts through
    // the whole test.
    EXPECT_EQ(TakeLog(), (Log {Format("CreateColorSurface #4 tex=%d 64x64 samples=1 depth=1 dim=4 format=0 flags=130",
                                     Tex(cube)),
                              "CreateDepthSurface #5 tex=0 64x64 samples=1 dim=4 format=2 flags=0",
                              Format("SetTextureParams tex=%d 4 1 1 1 1 0", Tex(cube))}));

    // With sampled depth the depth surface carries the second identifier;
    // sRGB and random write add their flags.
    caps.hasNativeDepthTexture = true;
    // Has to come before the sRGB request below, which gamma rendering would leave at false.
    UseLinearRendering();
    RenderTexture* sampled = MakeRT(32, 16);
    sampled->SetSRGBReadWrite(true);
    sampled->SetEnableRandomWrite(true);
    ASSERT_TRUE(sampled->Create());
    EXPECT_TRUE(sampled->IsSecondaryTextureIDUsed());
    // sRGB and random write together add 20 to the base flags: 128 + 20 = 148. Both identifiers
    // receive the sampling parameters, the colour one first, and the last parameter is 1 for sRGB.
    EXPECT_EQ(TakeLog(), (Log {Format("CreateColorSurface #6 tex=%d 32x16 samples=1 depth=1 dim=2 format=0 flags=148",
                                     Tex(sampled)),
                              Format("CreateDepthSurface #7 tex=%d 32x16 samples=1 dim=2 format=2 flags=0",
                                     Secondary(sampled)),
                              Format("SetTextureParams tex=%d 2 1 1 1 0 1", Tex(sampled)),
                              Format("SetTextureParams tex=%d 2 1 1 1 0 1", Secondary(sampled))}));
    EXPECT_EQ(sampled->GetStoredColorSpace(), 1);

    // A shadow map with native support: no colour identifier (flag 0x40),
    // the depth surface carries the texture's, depth flag 8; anisotropy 0.
    caps.hasNativeShadowMap = true;
    RenderTexture* shadow = MakeRT(512, 512);
    shadow->SetColorFormat(kRTFormatShadowmap);
    // Written straight into the settings, so it is the texture that must hold anisotropy at 0 for
    // a shadow map when the settings are applied.
    shadow->GetSettings().m_Aniso = 4;
    ASSERT_TRUE(shadow->Create());
    // Colour flags are 128 + 0x40 = 192.
    EXPECT_EQ(TakeLog(), (Log {"CreateColorSurface #8 tex=0 512x512 samples=1 depth=1 dim=2 format=3 flags=192",
                              Format("CreateDepthSurface #9 tex=%d 512x512 samples=1 dim=2 format=2 flags=8",
                                     Tex(shadow)),
                              Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(shadow))}));
    // Sampled depth is still switched on, yet no second identifier is used: the depth surface
    // already carries the main one.
    EXPECT_FALSE(shadow->IsSecondaryTextureIDUsed());
    shadow->ApplySettings();
    EXPECT_EQ(shadow->GetAnisoLevel(), 0);
    EXPECT_EQ(TakeLog(), (Log {Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(shadow))}));

    // Discardable contents mark both surfaces; the extra depth flag 0x20.
    RenderTexture* pooled = MakeRT(8, 8);
    pooled->SetDiscardableContents(true);
    pooled->SetExtraDepthFlag(true);
    // Depth format 1 shows up as format=1 in the depth surface's line. Sampled depth is still on,
    // so that surface gets the second identifier.
    pooled->SetDepthFormat(1);
    ASSERT_TRUE(pooled->Create());
    // The discard marks are sent after both surfaces exist and before the sampling parameters.
    // 4294967292 is 0xFFFFFFFC, every bit but the lowest two. The last parameter is 0 although
    // rendering is linear, because this texture never asked for sRGB.
    EXPECT_EQ(TakeLog(), (Log {Format("CreateColorSurface #10 tex=%d 8x8 samples=1 depth=1 dim=2 format=0 flags=128",
                                     Tex(pooled)),
                              Format("CreateDepthSurface #11 tex=%d 8x8 samples=1 dim=2 format=1 flags=32",
                                     Secondary(pooled)),
                              "SetSurfaceFlags #10 2 4294967292", "SetSurfaceFlags #11 2 4294967292",
                              Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(pooled)),
                              Format("SetTextureParams tex=%d 2 1 1 1 0 0", Secondary(pooled))}));
}

TEST_F(RenderTextureTest, BindingTargetsSetsViewportFlipAndResolves)
{
    GetGraphicsCaps().hasMultiSample = true;
    RenderTexture* rt = MakeRT(64, 32);
    TakeLog();
    // Nothing was created beforehand: binding makes the missing surfaces first and only then
    // switches the target. The result is true because the active texture changed.
    EXPECT_TRUE(RenderTexture::SetActive(rt));
    EXPECT_EQ(TakeLog(), (Log {"CreateColorSurface #1 tex=" + std::to_string(Tex(rt)) +
                                  " 64x32 samples=1 depth=1 dim=2 format=0 flags=128",
                              "CreateDepthSurface #2 tex=0 64x32 samples=1 dim=2 format=2 flags=0",
                              Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(rt)), "SetRenderTarget flags=0", "SetRenderTargets 1 [#1] #2 mip=0 face=-1",
                              "SetViewport 0 0 64 32", "SetProjectionFlipped 1"}));
    EXPECT_EQ(RenderTexture::GetActive(), rt);
    // The same texture again: false, the viewport kept.
    EXPECT_FALSE(RenderTexture::SetActive(rt));
    // The target itself is still sent to the device again; only the viewport and flip calls are
    // left out.
    EXPECT_EQ(TakeLog(), (Log {"SetRenderTarget flags=0", "SetRenderTargets 1 [#1] #2 mip=0 face=-1"}));

    // Flags: bit 0 keeps the viewport; bits 2-3 become device bits 0-1; bit
    // 1 resolves and becomes device flag 8.
    RenderTexture* msaa = MakeRT(16, 16);
    // Two samples need three surfaces: #3 is the multisampled colour, #4 the colour it resolves
    // into and #5 the depth.
    msaa->SetAntiAliasing(2);
    ASSERT_TRUE(msaa->Create());
    TakeLog();
    // 3u << 2 is 12, which reaches the device as 12 >> 2 = 3. With bit 0 set the viewport line is
    // missing, but the flip is still sent because the target changed.
    EXPECT_TRUE(RenderTexture::SetActive(msaa, 0, -1, RenderTexture::kFlagNoViewport | (3u << 2)));
    EXPECT_EQ(TakeLog(), (Log {"SetRenderTarget flags=3", "SetRenderTargets 1 [#3] #5 mip=0 face=-1",
                              "SetProjectionFlipped 1"}));
    // Leaving the anti-aliased target resolves it first.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    // The resolve has to come before the switch. The back buffer gets no viewport here, and the
    // flip goes back to 0.
    EXPECT_EQ(TakeLog(), (Log {"ResolveMSAASurface #3 #4", "SetRenderTarget flags=0",
                              "SetRenderTargets 1 [screen color] screen depth mip=0 face=-1",
                              "SetProjectionFlipped 0"}));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Staying on it with bit 1 resolves too.
    RenderTexture::SetActive(msaa);
    // Drops the calls of binding it again, so the next log holds only the forced resolve.
    TakeLog();
    RenderTexture::SetActive(msaa, 0, -1, RenderTexture::kFlagForceResolve);
    EXPECT_EQ(TakeLog(), (Log {"ResolveMSAASurface #3 #4", "SetRenderTarget flags=8",
                              "SetRenderTargets 1 [#3] #5 mip=0 face=-1"}));

    // A mip level only for mipped textures, clamped to the chain.
    GetGraphicsCaps().hasAutoMipMapGeneration = true;
    RenderTexture* mipped = MakeRT(32, 8);
    // Granted only because the capability was switched on first; otherwise the texture would have
    // no chain and level 9 would become 0.
    mipped->SetMipMap(true);
    ASSERT_TRUE(mipped->Create());
    TakeLog();
    RenderTexture::SetActive(mipped, 9);
    // 32 x 8 has the levels 0 to 5 (32, 16, 8, 4, 2, 1 wide), so 9 becomes 5. The resolve at the
    // front belongs to the anti-aliased texture that was active until now.
    EXPECT_EQ(TakeLog(), (Log {"ResolveMSAASurface #3 #4", "SetRenderTarget flags=0", "SetRenderTargets 1 [#6] #7 mip=5 face=-1",
                              "SetViewport 0 0 1 0", "SetProjectionFlipped 1"}));
    // This one has no mips, so level 3 becomes 0 and the viewport is the full 64 x 32.
    RenderTexture::SetActive(rt, 3);
    EXPECT_EQ(TakeLog(), (Log {"SetRenderTarget flags=0", "SetRenderTargets 1 [#1] #2 mip=0 face=-1",
                              "SetViewport 0 0 64 32", "SetProjectionFlipped 1"}));
    // Sizes, the active texture's for grab passes.
    int width = 0, height = 0;
    // Reports the texture bound last, not the mipped one before it.
    EXPECT_TRUE(GetRenderTextureInterface().GetActiveRenderTextureSize(width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
}

// Runs on the OpenGL flavour of the logging device. It does not inherit the setup of
// RenderTextureTest, so the test has to fill in the capabilities that Create checks.
class RenderTextureOpenGLTest : public LoggingDeviceTextureTestBase<kGfxRendererOpenGL>
{
};

// The counterpart to the flip checks above: the same calls, but the projection stays unflipped and
// the vertical texel size stays positive.
TEST_F(RenderTextureOpenGLTest, TexturesOnOpenGLAreNotFlipped)
{
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().maxRenderTextureSize = 64;
    GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    RenderTexture* rt = Make<RenderTexture>();
    rt->SetWidth(16);
    rt->SetHeight(16);
    rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    RenderTexture::SetActive(rt);
    // The flip is the last call of a bind, so the end of the log is enough.
    EXPECT_EQ(m_Logging->GetLog().back(), "SetProjectionFlipped 0");
    // On the default device the same call gives a negative size, as the grab test shows with
    // -1/64.
    rt->CorrectVerticalTexelSize(false);
    EXPECT_GT(rt->GetTexelSizeY(), 0.0f);
}

TEST_F(RenderTextureTest, ReleasingAndTheSwitch)
{
    RenderTexture* rt = MakeRT(16, 16);
    RenderTexture* other = MakeRT(8, 8);
    // Created before the other one is bound, so this texture owns surfaces #1 and #2 and the bound
    // one gets #3 and #4.
    ASSERT_TRUE(other->Create());
    RenderTexture::SetActive(rt);
    EXPECT_GT(RenderTexture::GetRegisteredMemoryTotal(), 0);
    TextureTestLog::Clear();
    TakeLog();
    // Releasing the active texture is allowed but reported. The active pointer is cleared, and the
    // device log holds just the two destroy calls.
    rt->Release();
    EXPECT_EQ(TextureTestLog::Only(), "Releasing render texture that is set to be RenderTexture.active!");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(TakeLog(), (Log {"DestroySurface #3", "DestroySurface #4"}));
    EXPECT_FALSE(rt->IsCreated());

    // Off: the back buffer is bound and every surface goes; Create is refused.
    RenderTexture::SetActive(rt);
    // Binding the texture again gave it new surfaces, #5 and #6; numbers of destroyed surfaces are
    // not used again.
    TextureTestLog::Clear();
    TakeLog();
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_FALSE(other->IsCreated());
    // Exactly zero, so what creation added for each surface is taken off again on release.
    EXPECT_EQ(RenderTexture::GetRegisteredMemoryTotal(), 0);
    const Log log = TakeLog();
    // The back buffer is bound before anything is destroyed, so no surface goes while it is the
    // target. The textures then follow in list order, newest first: the 8 x 8 one with #1 and #2,
    // then the 16 x 16 one with #5 and #6.
    EXPECT_EQ(log, (Log {"SetRenderTarget flags=0", "SetRenderTargets 1 [screen color] screen depth mip=0 face=-1",
                         "SetProjectionFlipped 0", "DestroySurface #1", "DestroySurface #2", "DestroySurface #5",
                         "DestroySurface #6"}));
    EXPECT_FALSE(rt->Create());
    // Null tells a caller that there is nothing to draw into, the same outcome as the refused
    // Create above.
    EXPECT_EQ(RenderTexture::EnsureCreated(rt), nullptr);
    // Binding while off goes to the back buffer.
    RenderTexture::SetActive(rt);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(RenderTexture::IsEnabled());
    // Without render-texture support there are none either.
    GetGraphicsCaps().hasRenderToTexture = false;
    // The switch is on again here, so being enabled takes both the switch and the device
    // capability.
    EXPECT_FALSE(RenderTexture::IsEnabled());
    EXPECT_FALSE(GetRenderTextureInterface().IsEnabled());
}

// A device or context loss: flag 4 sends every texture to the device again,
// flag 1 releases every render texture's surfaces (made again when next
// bound), in that order; with neither flag nothing moves.
TEST_F(RenderTextureTest, ADeviceResetReuploadsTexturesAndReleasesRenderTextures)
{
    RenderTexture* rt = MakeRT(16, 16);
    ASSERT_TRUE(rt->Create());
    Texture2D* texture = Make<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    texture->Apply(false, false);
    // Drops the first upload made by Apply, so an upload found later must come from the reset.
    TakeLog();

    // A reset that names only shaders must leave textures and surfaces alone.
    ResetGpuResources(kGfxResetShaders);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(rt->IsCreated());

    ResetGpuResources(kGfxResetTextures | kGfxResetRenderTextures);
    EXPECT_FALSE(rt->IsCreated());
    const Log log = TakeLog();
    // rfind with position 0 matches only at the start of the line, so this finds the first line
    // that begins with the prefix.
    const auto upload = std::find_if(log.begin(), log.end(), [](const std::string& line)
                                     { return line.rfind("UploadTexture2D tex=", 0) == 0; });
    const auto release = std::find_if(log.begin(), log.end(), [](const std::string& line)
                                      { return line.rfind("DestroySurface", 0) == 0; });
    // Both searches must have found something before the iterators are compared and one of them is
    // dereferenced.
    ASSERT_NE(upload, log.end()) << ::testing::PrintToString(log);
    ASSERT_NE(release, log.end()) << ::testing::PrintToString(log);
    // Iterators into the same vector compare by position, so this says the upload was logged
    // before the first surface was destroyed.
    EXPECT_LT(upload, release) << ::testing::PrintToString(log);
    EXPECT_NE(upload->find("4x4"), std::string::npos) << *upload;

    // The texture kept its attributes through the reset; only the surfaces have to be made again.
    EXPECT_TRUE(RenderTexture::EnsureCreated(rt));
    EXPECT_TRUE(rt->IsCreated());
}

TEST_F(RenderTextureTest, ContentsGrabsAndQueries)
{
    RenderTexture* rt = MakeRT(64, 64);
    TakeLog();
    // Without surfaces there is nothing to discard, and the call must not create any.
    rt->DiscardContents(true, true);
    EXPECT_TRUE(TakeLog().empty()) << "not created";
    // A grab makes the surfaces; a negative x shrinks the width.
    rt->GrabFromCurrentTarget(-10, 5, 100, 20);
    Log log = TakeLog();
    // The left edge is cut first: -10 + 100 leaves 90 columns from x = 0, which are then limited
    // to the texture's 64. The 20 rows from y = 5 fit as they are. Only the last line is compared
    // because the creation calls come before it.
    EXPECT_EQ(log.back(), "GrabIntoRenderTexture #1 #2 0 5 64 20");
    // The first argument stands for colour (#1), the second for depth (#2).
    rt->DiscardContents(true, false);
    EXPECT_EQ(TakeLog(), (Log {"DiscardContents #1"}));
    rt->DiscardContents(false, true);
    EXPECT_EQ(TakeLog(), (Log {"DiscardContents #2"}));
    RenderTexture::DiscardBackBufferContents(true, true);
    EXPECT_EQ(TakeLog(), (Log {"DiscardContents screen color", "DiscardContents screen depth"}));

    // Texel size sign on a flipped device.
    rt->CorrectVerticalTexelSize(false);
    // The size is 1/64 either way; the argument only decides the sign.
    EXPECT_FLOAT_EQ(rt->GetTexelSizeY(), -1.0f / 64.0f);
    rt->CorrectVerticalTexelSize(true);
    EXPECT_FLOAT_EQ(rt->GetTexelSizeY(), 1.0f / 64.0f);

    // sRGB writes and stencil.
    RenderTexture::UpdateSRGBWrite(nullptr);
    // The null call above was made in gamma rendering, the two below are made in linear, so one
    // log shows both.
    UseLinearRendering();
    RenderTexture::UpdateSRGBWrite(nullptr);
    RenderTexture::UpdateSRGBWrite(rt);
    // In order: the back buffer in gamma is 0, the back buffer in linear is 1, and a texture
    // without sRGB is 0 even in linear.
    EXPECT_EQ(TakeLog(), (Log {"SetSRGBWrite 0", "SetSRGBWrite 1", "SetSRGBWrite 0"}));
    EXPECT_FALSE(RenderTexture::SupportsStencil(nullptr));
    GetGraphicsCaps().hasStencil = true;
    EXPECT_TRUE(RenderTexture::SupportsStencil(nullptr));
    // The texture has depth format 2, which includes stencil; format 1 below does not, whatever
    // the device can do.
    EXPECT_TRUE(RenderTexture::SupportsStencil(rt));
    RenderTexture* noStencil = MakeRT();
    noStencil->SetDepthFormat(1);
    EXPECT_FALSE(RenderTexture::SupportsStencil(noStencil));
}

TEST_F(RenderTextureTest, MemorySizeAndAwakening)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    RenderTexture* rt = MakeRT(256, 128);
    // Colour 4 bytes + depth 4 bytes per texel.
    EXPECT_EQ(rt->GetRuntimeMemorySize(), 256 * 128 * 8);
    caps.hasAutoMipMapGeneration = true;
    // Must follow the capability, or the request would be dropped and no mips counted.
    rt->SetMipMap(true);
    rt->SetAntiAliasing(2);
    // Mips add a third of the colour; anti-aliasing doubles all.
    EXPECT_EQ(rt->GetRuntimeMemorySize(), (256 * 128 * 4 + 256 * 128 * 4 / 3 + 256 * 128 * 4) * 2);
    RenderTexture* cube = MakeRT(16, 16);
    cube->SetDimension(4);
    cube->SetColorFormat(kRTFormatARGBHalf);
    cube->SetDepthFormat(1);
    // Half floats take 8 bytes, and the colour has six faces: 2048 * 6 = 12288. Depth format 1
    // takes 2 bytes and is counted once, not per face: 512. Together 12800.
    EXPECT_EQ(cube->GetRuntimeMemorySize(), 16 * 16 * 8 * 6 + 16 * 16 * 2);
    caps.hasNativeShadowMap = true;
    RenderTexture* shadow = MakeRT(64, 64);
    shadow->SetColorFormat(kRTFormatShadowmap);
    // With native shadow maps only the 4 depth bytes count; the colour adds nothing.
    EXPECT_EQ(shadow->GetRuntimeMemorySize(), 64 * 64 * 4);

    // Awakening clamps what a file may hold.
    RenderTexture* loaded = Make<RenderTexture>();
    // The setters accept these values as they are; it is awakening that corrects them.
    loaded->SetWidth(0);
    loaded->SetHeight(-3);
    loaded->SetAntiAliasing(8);
    loaded->SetDimension(4);
    loaded->GetSettings().m_WrapMode = 0;
    loaded->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(loaded->GetDataWidth(), 1);
    EXPECT_EQ(loaded->GetDataHeight(), 1); // a cube's height is its width
    // 1 x 1 is a power of two, so wrap mode 0 may stay. The 30 x 30 texture below is forced to 1.
    EXPECT_EQ(loaded->GetWrapMode(), 0);
    EXPECT_EQ(RenderTexture::GetFirstInList(), loaded);
    RenderTexture* npot = MakeRT(30, 30);
    npot->GetSettings().m_WrapMode = 0;
    npot->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(npot->GetWrapMode(), 1);
    // New textures go to the front of the list. This one has been awakened twice, once by MakeRT
    // and once here, and still has a single entry.
    EXPECT_EQ(RenderTexture::GetFirstInList(), npot);
    EXPECT_EQ(npot->GetNextInList(), loaded);
    RenderTexture* depth = MakeRT(32, 32);
    depth->SetColorFormat(kRTFormatDepth);
    depth->SetMipMap(true);
    depth->GetSettings().m_WrapMode = 0;
    depth->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    // A depth texture ends up without mips, and its wrap mode becomes 1 although 32 x 32 is a
    // power of two.
    EXPECT_FALSE(depth->HasMipMap());
    EXPECT_EQ(depth->GetWrapMode(), 1);
    // Destroyed textures leave the list.
    Object::DestroyLocked(npot);
    // The destroyed texture sat between these two, so this checks that the neighbours are joined
    // again.
    EXPECT_EQ(RenderTexture::GetFirstInList(), depth);
    EXPECT_EQ(depth->GetNextInList(), loaded);
}

TEST_F(RenderTextureTest, StoredFormHandTypedInBothByteOrders)
{
    using namespace HandTypedBytes;
    // The same values are laid out once per byte order; single bytes and the text's characters are
    // the same in both.
    for (bool big : {false, true})
    {
        // The order is name, width, height, anti-aliasing, depth format and colour format, then
        // four one-byte flags, then filter mode, anisotropy, mip bias and wrap mode. Changing it
        // would break stored textures.
        const Bytes bytes = Join({Text("Target", big), I32(320, big), I32(200, big), I32(4, big), I32(1, big),
                                  I32(2, big), Bytes {1, 0, 1, 0}, // mip map, generate mips, sRGB, alignment
                                  I32(0, big), I32(2, big), F32(-0.5f, big), I32(1, big)});
        RenderTexture rt(kMemTexture, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, rt) : ReadFromBytes<false>(bytes, rt);
        // Reading must stop exactly at the end; a field too many or too few would move this
        // position.
        EXPECT_EQ(end, bytes.size());
        EXPECT_STREQ(rt.GetName(), "Target");
        EXPECT_EQ(rt.GetDataWidth(), 320);
        EXPECT_EQ(rt.GetDataHeight(), 200);
        EXPECT_EQ(rt.GetAntiAliasing(), 4);
        EXPECT_EQ(rt.GetDepthFormat(), 1);
        EXPECT_EQ(rt.GetColorFormat(), 2);
        EXPECT_TRUE(rt.HasMipMap());
        // Reading takes the values as stored, without the setters' rules. SetGenerateMips would
        // refuse false on a mipped texture with depth, and SetSRGBReadWrite would refuse sRGB for
        // format 2, yet both are kept.
        EXPECT_FALSE(rt.GetGenerateMips());
        EXPECT_TRUE(rt.GetSRGBReadWrite());
        EXPECT_EQ(rt.GetFilterMode(), 0);
        EXPECT_EQ(rt.GetAnisoLevel(), 2);
        EXPECT_EQ(rt.GetMipBias(), -0.5f);
        EXPECT_EQ(rt.GetWrapMode(), 1);
        EXPECT_FALSE(rt.IsCreated());
        // Writing must give back the very same bytes, which also covers the fields that have no
        // check of their own above.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(rt) : WriteToBytes(rt), bytes) << big;
    }
}

TEST_F(RenderTextureTest, DestructionOfTheActiveTextureClearsItAndReleasesTheSecondId)
{
    // Needed before binding, since the second identifier is used only when depth can be sampled.
    GetGraphicsCaps().hasNativeDepthTexture = true;
    RenderTexture* rt = MakeRT(16, 16);
    RenderTexture::SetActive(rt);
    // Copied now, because the texture is gone by the time the lookup is repeated.
    const TextureID secondary = rt->GetSecondaryTextureID();
    EXPECT_EQ(Texture::FindTextureByID(secondary), rt);
    TextureTestLog::Clear();
    TakeLog();
    // Destruction goes through the same release as a direct call, with the same message for an
    // active texture.
    Object::DestroyLocked(rt);
    EXPECT_EQ(TextureTestLog::Only(), "Releasing render texture that is set to be RenderTexture.active!");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // The entry must be gone, or a lookup would return a pointer to the destroyed texture.
    EXPECT_EQ(Texture::FindTextureByID(secondary), nullptr);
    EXPECT_EQ(TakeLog(), (Log {"DestroySurface #1", "DestroySurface #2"}));
}

TEST_F(RenderTextureTest, SupportedFormatsForScripts)
{
    bool invalid = false;
    // 20 is the last valid format, so 21 and -1 fall just outside. The flag separates "no such
    // format" from a valid one the device cannot do.
    EXPECT_FALSE(SupportsRenderTextureFormat(21, &invalid));
    EXPECT_TRUE(invalid);
    EXPECT_FALSE(SupportsRenderTextureFormat(-1, &invalid));
    EXPECT_TRUE(invalid);
    EXPECT_STREQ(kInvalidRenderTextureFormatMessage,
                 "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    EXPECT_TRUE(SupportsRenderTextureFormat(3, &invalid));
    // It was true from the calls before, so this also shows that a valid format sets it back to
    // false.
    EXPECT_FALSE(invalid);
    EXPECT_FALSE(SupportsRenderTextureFormat(20, &invalid));
    EXPECT_FALSE(invalid);
    RenderTexture::SetEnabled(false);
    // The flag's address may be left out. Format 3 was supported a moment ago and is not once
    // render textures are switched off.
    EXPECT_FALSE(SupportsRenderTextureFormat(3));
}

// ---- the pool ----------------------------------------------------------------------

class FixedCamera : public CameraInterface
{
public:
    // Set to false, it plays the state in which no camera is current.
    bool hasCamera = true;
    Rectf rect = Rectf(0, 0, 1024, 768);
    // The rectangle is filled in either way, so a caller that ignored the return value would get
    // sizes without a camera.
    bool GetCurrentCameraView(CurrentCameraView& out) override
    {
        out.pixelRect = rect;
        out.screenViewportRect = rect;
        return hasCamera;
    }
};

// Adds a camera with a known rectangle to the render-texture fixture, because the pool asks the
// camera interface when a request leaves its size open.
class RenderBufferManagerTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        SetCameraInterface(&m_Camera);
    }
    void TearDown() override
    {
        // The interface holds a pointer to this fixture's member, so it is cleared before the
        // fixture goes away.
        SetCameraInterface(nullptr);
        RenderTextureTest::TearDown();
    }
    // Reorders the pool's arguments so that the ones the tests vary most, flags and anti-aliasing,
    // come first and the rest can be left at depth 2, format 0 and read-write 0.
    RenderTexture* Get(int width, int height, uint32_t flags = 0, int antiAliasing = 1, int depth = 2,
                       int format = 0, int readWrite = 0)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, depth, format, flags, readWrite, antiAliasing);
    }
    FixedCamera m_Camera;
};

TEST_F(RenderBufferManagerTest, EqualRequestsReuseReleasedTexturesByTheirKey)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* a = Get(64, 64);
    RenderTexture* b = Get(64, 64);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first is still taken, so an equal request must make another texture rather than share
    // it.
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->GetName(), "TempBuffer 1");
    EXPECT_STREQ(b->GetName(), "TempBuffer 2");
    EXPECT_EQ(a->GetHideFlags(), 4);
    EXPECT_FALSE(a->IsCreated()) << "surfaces come when first bound";
    pool.ReleaseTempBuffer(a);
    // Once released it is handed out again under the same key, as the same object.
    EXPECT_EQ(Get(64, 64), a);

    // Only flag bit 1 differs: reused, marked discardable and discarded.
    ASSERT_TRUE(a->Create());
    pool.ReleaseTempBuffer(a);
    // Changed while the texture is free, to show that the next user does not inherit the previous
    // one's sampling settings.
    a->GetSettings().m_FilterMode = 2;
    a->GetSettings().m_Aniso = 7;
    TakeLog();
    EXPECT_EQ(Get(64, 64, RenderBufferManager::kFlagDiscardContents), a);
    EXPECT_TRUE(a->GetDiscardableContents());
    EXPECT_EQ(a->GetFilterMode(), 1);
    EXPECT_EQ(a->GetAnisoLevel(), 0);
    EXPECT_EQ(a->GetWrapMode(), 1);
    // The settings are restored first, then both surfaces are discarded. They are not made again:
    // #1 and #2 are still the ones from Create.
    EXPECT_EQ(TakeLog(), (Log {Format("SetTextureParams tex=%d 2 1 1 1 0 0", Tex(a)), "DiscardContents #1",
                              "DiscardContents #2"}));
    // Flag bit 2 is part of the key.
    pool.ReleaseTempBuffer(a);
    RenderTexture* extra = Get(64, 64, RenderBufferManager::kFlagExtraDepth);
    EXPECT_NE(extra, a);
    EXPECT_TRUE(extra->GetExtraDepthFlag());
    // So are size, formats, anti-aliasing, dimension and sRGB.
    for (RenderTexture* other : {Get(64, 32), Get(64, 64, 0, 2), Get(64, 64, 0, 1, 1), Get(64, 64, 0, 1, 2, 2),
                                 Get(64, 64, RenderBufferManager::kFlagCubeMap)})
    {
        // The first texture is free during all of these requests, so getting a different one means
        // the key did not match, not that it was in use.
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, a);
    }
    EXPECT_EQ(Get(64, 64), a) << "still free";
    EXPECT_STREQ(extra->GetName(), "TempBuffer 3");
    // Two plain textures, the extra-depth one and the five from the loop. Reuse adds none, which
    // is also why the extra-depth one is named 3.
    EXPECT_EQ(pool.GetTempCount(), 8);
}

TEST_F(RenderBufferManagerTest, SizesComeFromTheCurrentCameraAndBadRequestsGetNothing)
{
    // A negative size divides the camera's: 1024 / 2 = 512 and 768 / 2 = 384.
    RenderTexture* half = Get(-2, -2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 512);
    EXPECT_EQ(half->GetDataHeight(), 384);
    // One size of zero or below brings in the camera's rectangle for both, so the 300 is dropped
    // and the width is 1024.
    RenderTexture* whole = Get(300, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetDataWidth(), 1024);
    EXPECT_EQ(whole->GetDataHeight(), 768);
    // Fractions and an offset: a third of 99.6 becomes 33 and 50.4 becomes 50. The position 10, 20
    // plays no part.
    m_Camera.rect = Rectf(10, 20, 99.6f, 50.4f);
    RenderTexture* third = Get(-3, 0);
    EXPECT_EQ(third->GetDataWidth(), 33);
    EXPECT_EQ(third->GetDataHeight(), 50);
    // The lowest int divides the rectangle into nothing (no undefined
    // negation on the way: the sanitizer build would stop on one), which
    // the texture's awakening makes one texel.
    RenderTexture* none = Get(INT_MIN, -2);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetDataWidth(), 1);
    EXPECT_EQ(none->GetDataHeight(), 25);
    EXPECT_EQ(Get(0, 0, RenderBufferManager::kFlagCubeMap), nullptr);
    // A cube is given out only for a square power of two: 64 x 32 is not square and 48 is not a
    // power of two, while the 32 x 32 below passes.
    EXPECT_EQ(Get(64, 32, RenderBufferManager::kFlagCubeMap), nullptr);
    EXPECT_EQ(Get(48, 48, RenderBufferManager::kFlagCubeMap), nullptr);
    RenderTexture* cube = Get(32, 32, RenderBufferManager::kFlagCubeMap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), 4);
    // Sample counts other than 1, 2, 4 and 8 get no texture at all, unlike the setter, which keeps
    // the old value.
    EXPECT_EQ(Get(64, 64, 0, 3), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 16), nullptr);
    EXPECT_EQ(Get(64, 64, 0, 0), nullptr);
    // The rectangle is still filled in, so null here shows that the camera's return value is
    // respected.
    m_Camera.hasCamera = false;
    EXPECT_EQ(Get(0, 0), nullptr);
    // Format 7 is the device default, 9 the default HDR; sRGB in linear
    // rendering but never for the HDR format.
    RenderTexture* hdr = Get(8, 8, 0, 1, 2, kRTFormatDefaultHDR, RenderBufferManager::kReadWriteSRGB);
    EXPECT_EQ(hdr->GetColorFormat(), 2);
    EXPECT_FALSE(hdr->GetSRGBReadWrite());
    UseLinearRendering();
    RenderTexture* srgb = Get(8, 8, 0, 1, 2, kRTFormatDefault);
    // The stored format is the resolved 0. Read-write 0 leaves the choice to the project, which
    // means sRGB in linear rendering; an explicit linear request below overrides it.
    EXPECT_EQ(srgb->GetColorFormat(), 0);
    EXPECT_TRUE(srgb->GetSRGBReadWrite());
    EXPECT_FALSE(Get(8, 8, 0, 1, 2, kRTFormatDefault, RenderBufferManager::kReadWriteLinear)->GetSRGBReadWrite());
    // A gamma-space sRGB request finds its texture again.
    SetPlayerSettingsColorSpace(kGammaColorSpace);
    RenderTexture* wish = Get(4, 4, 0, 1, 2, 0, RenderBufferManager::kReadWriteSRGB);
    GetRenderBufferManager().ReleaseTempBuffer(wish);
    // The texture itself ends up without sRGB in gamma rendering. The search therefore has to
    // compare what the request resolves to; comparing the wish would miss every time and add a new
    // texture per call.
    EXPECT_EQ(Get(4, 4, 0, 1, 2, 0, RenderBufferManager::kReadWriteSRGB), wish);
}

TEST_F(RenderBufferManagerTest, FreeTexturesLiveFifteenFramesAndReleasesAreChecked)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* rt = Get(32, 32);
    // The identifier is kept because the pointer is no longer valid once the texture is collected;
    // a lookup by identifier can still be asked.
    const int id = rt->GetInstanceID();
    // Each call counts as one frame and destroys free textures older than the given number of
    // frames.
    pool.GarbageCollect(15); // frame f
    pool.ReleaseTempBuffer(rt);
    for (int i = 1; i <= 15; ++i)
    {
        pool.GarbageCollect(15);
        // Ages 1 to 15 are still within the limit; the call after the loop makes it 16 and the
        // texture goes.
        ASSERT_NE(Object::FindByInstanceID(id), nullptr) << i;
    }
    pool.GarbageCollect(15);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);

    // A scene load's 0 destroys every free texture; taken ones stay.
    RenderTexture* kept = Get(32, 32);
    RenderTexture* freed = Get(32, 32);
    const int keptID = kept->GetInstanceID(), freedID = freed->GetInstanceID();
    pool.ReleaseTempBuffer(freed);
    // Called through the interface, which has to reach the same pool.
    GetRenderTextureInterface().CollectTemporary(0);
    EXPECT_EQ(Object::FindByInstanceID(freedID), nullptr);
    EXPECT_NE(Object::FindByInstanceID(keptID), nullptr);

    // Twice, and a texture the pool did not make.
    pool.ReleaseTempBuffer(kept);
    TextureTestLog::Clear();
    // The first release moved it to the free ones, so it no longer counts as taken and the second
    // is reported.
    pool.ReleaseTempBuffer(kept);
    EXPECT_EQ(TextureTestLog::Only(), "Attempting to release RenderTexture that were not gotten as a temp buffer");
    RenderTexture* own = MakeRT();
    TextureTestLog::Clear();
    pool.ReleaseTempBuffer(own);
    EXPECT_EQ(TextureTestLog::Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    pool.ReleaseTempBuffer(nullptr);

    // A destroyed free texture is skipped by the search.
    Object::DestroyLocked(kept);
    RenderTexture* fresh = Get(32, 32);
    // Compared by identifier, not by pointer, because a new texture may be placed at the address
    // of the destroyed one.
    EXPECT_NE(fresh->GetInstanceID(), keptID);

    // Cleanup destroys taken and free ones.
    RenderTexture* second = Get(16, 16);
    pool.ReleaseTempBuffer(second);
    // Both identifiers are read before the clean-up, after which neither pointer may be used.
    const int freshID = fresh->GetInstanceID(), secondID = second->GetInstanceID();
    GetRenderTextureInterface().ReleaseAllTemporary();
    EXPECT_EQ(Object::FindByInstanceID(freshID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(secondID), nullptr);
    // Neither count can be negative, so a sum of 0 means both are empty.
    EXPECT_EQ(pool.GetFreeCount() + pool.GetTakenCount(), 0);
}

TEST_F(RenderBufferManagerTest, GrabPassesReachThePoolThroughTheInterface)
{
    RenderTextureInterface& owner = GetRenderTextureInterface();
    EXPECT_TRUE(owner.IsEnabled());
    // The interface deals in the base Texture and takes the pool's argument order, with flags and
    // read-write before anti-aliasing. The cast below confirms that a render texture is behind it.
    Texture* texture = owner.GetTempBuffer(64, 64, 2, kRTFormatDefault, 0, 0, 1);
    RenderTexture* rt = dynamic_cast<RenderTexture*>(texture);
    ASSERT_NE(rt, nullptr);
    TakeLog();
    owner.GrabFromCurrentTarget(texture, 2, 3, 40, 80);
    // 3 + 80 reaches past the texture, so the height is limited to 64; the width of 40 fits and
    // stays. The grab also made surfaces #1 and #2.
    EXPECT_EQ(TakeLog().back(), "GrabIntoRenderTexture #1 #2 2 3 40 64");
    owner.CorrectVerticalTexelSize(texture, false);
    EXPECT_LT(rt->GetTexelSizeY(), 0.0f);
    owner.ReleaseTempBuffer(texture);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
    int width = 0, height = 0;
    // Grabbing does not bind the texture, so there is still no active one to report a size for.
    EXPECT_FALSE(owner.GetActiveRenderTextureSize(width, height));
    // The engine's start and clean-up make and drop the singleton.
    owner.DeleteTemporaryPool();
    owner.CreateTemporaryPool();
    // The released texture was counted in the old pool; the new one starts empty.
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);
}
} // namespace
