// The Direct3D 11 device on the layer's model of a machine with Direct3D 11:
// creation with its feature levels and the capability report, the swap
// chain's sample counts and views, stereo composition read back from the
// model's back buffer, and the device core's setters against the calls they
// send.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/D3D11/ComputeBuffersD3D11.h"
#include "PlatformLayers/Direct3D11/D3D11StreamOutputTiles.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"
#include "Runtime/GfxDevice/D3D11/FunctionLinkingD3D11.h"
#include "Runtime/GfxDevice/D3D11/ShadersD3D11.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11Creation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyBlockView.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Stands in for the command line. The creation code receives HasDeviceOption by address and passes
// it only a name, so the list it searches has to live outside any fixture. SetUp empties it; a
// test that wants options assigns them before the device is made, because they are read during
// creation.
std::vector<std::string> g_DeviceOptions;
// Matches whole names only, so "force-feature-level-9" would not find "force-feature-level-9-3".
// With an empty list every question is answered false, which is the default configuration.
bool HasDeviceOption(const char* name)
{
    return std::find(g_DeviceOptions.begin(), g_DeviceOptions.end(), name) != g_DeviceOptions.end();
}

using Lines = std::vector<std::string>;

// Gives each test its own model of a machine with Direct3D 11, whose journal records the API calls
// as text lines. The usual order is: set options and fields of system, call Create(), call
// MakeSwapChain() if a back buffer is needed, act on the device, then compare what Take() returns.
// Options and hardware limits changed after Create() come too late for the device that exists.
class D3D11DeviceTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        // The capabilities are a global that device creation fills and some tests overwrite
        // (maxLights, maxTextureSize). Resetting them here and again in TearDown keeps one test's
        // limits out of the next.
        gGraphicsCaps = GraphicsCaps();
        g_DeviceOptions.clear();
        const char16_t name[] = u"Model Adapter";
        // The range runs over the whole array, so the terminating zero is copied with the 13
        // letters. The creation test expects this name in the log's Renderer line.
        std::copy(std::begin(name), std::end(name), system.adapter.Description);
        // These identifiers and the memory size come back in the creation log: the vendor number
        // selects the Vendor text, 0x1234 is printed as the ID, and 512 << 20 bytes is printed as
        // 512 MB. Changing one here means changing the expected log text.
        system.adapter.VendorId = 0x10DE;
        system.adapter.DeviceId = 0x1234;
        system.adapter.DedicatedVideoMemory = 512ull << 20;
        // Only the address is handed over, and system is a member of the fixture. TearDown has to
        // install null again before the fixture is destroyed, or later code would reach a dead
        // model.
        InstallD3D11System(&system);
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the engine's device first, while the D3D11
        // device and the model it calls still exist, then the D3D11 device, then the model. Tests
        // that delete the device themselves set the pointer to null, which is what keeps this from
        // deleting it twice.
        if (device)
            KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
        DestroyD3D11Device();
        InstallD3D11System(nullptr);
        // Replaces the creator that Create() registered with none, so device selection in a later
        // test does not reach this one.
        RegisterGfxDeviceCreator(kGfxRendererD3D11, nullptr);
        gGraphicsCaps = GraphicsCaps();
        GfxTest::TearDown();
    }
    // Creates the device through its creator and drops the creation's calls.
    void Create()
    {
        // Registration comes first because it hands over the option lookup that creation uses. A
        // test calling Create() several times deletes the previous device in between, since the
        // pointer below is simply overwritten.
        RegisterGfxDeviceD3D11(&HasDeviceOption);
        device = static_cast<GfxDeviceD3D11*>(CreateGfxDeviceD3D11());
        // A failed ASSERT returns from this helper only; the calling test goes on with a null
        // device. The same holds for the ASSERT in MakeSwapChain.
        ASSERT_NE(device, nullptr);
        // Empties the journal so that a test's first Take() holds its own calls only. A test that
        // wants to see D3D11CreateDevice itself therefore cannot go through Create().
        Take();
    }
    // A windowed swap chain of the given size.
    void MakeSwapChain(int width, int height, bool linear = false, int antiAliasing = 1)
    {
        // Unlike Create(), this leaves its calls in the journal, since the swap chain test reads
        // them. Tests that compare complete call lists after it call Take() first.
        SwapChainRequestD3D11 r;
        r.width = width;
        r.height = height;
        r.antiAliasing = antiAliasing;
        r.linearColorSpace = linear;
        // Creation reports through four integers. The helper checks the first and the last; tests
        // that build their own request only need the array to exist.
        int results[4];
        ASSERT_TRUE(CreateD3D11SwapChain(*device, r, results));
        EXPECT_EQ(results[0], 4);
        EXPECT_EQ(results[3], 0);
    }
    Lines Take()
    {
        // Reading and clearing belong together: two calls in a row give the lines and then an
        // empty list. Many tests call it as a bare statement just to forget what their preparation
        // sent.
        Lines lines = system.journal.Lines();
        system.journal.Clear();
        return lines;
    }
    // Keeps the lines that start with the prefix, in their original order. The prefix is plain
    // text and not a whole call name: "Draw" also catches DrawIndexed and DrawInstanced, and
    // "PSSet" catches both resource and sampler calls. Tests use this on purpose, so pick a prefix
    // long enough for what is meant. A line shorter than the prefix never matches.
    static Lines Matching(const Lines& lines, const std::string& prefix)
    {
        Lines out;
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }

    // The model and the knobs the tests turn: feature level, multisample mask, results of
    // creation, the tiled-resource object. It belongs to the fixture and must outlive every object
    // made from it.
    D3D11System system;
    // Owned by the fixture. Null before Create() and after a test has deleted the device itself.
    GfxDeviceD3D11* device = nullptr;
};
} // namespace

TEST_F(D3D11DeviceTest, CreationTakesTheFirstListedLevelTheHardwareHasAndReports)
{
    struct Case
    {
        Lines options;
        D3D_FEATURE_LEVEL hardware;
        const char* levels; // as the creation call lists them
        int featureLevelIndex;
        const char* version;
    };
    const Case cases[] = {
        {{}, D3D_FEATURE_LEVEL_11_0, "b000 a100 a000", 5, "Direct3D 11.0 [level 11.0]"},
        {{"force-feature-level-9-3"}, D3D_FEATURE_LEVEL_11_0, "9300 b000 a100 a000", 2, "Direct3D 11.0 [level 9.3]"},
        {{}, D3D_FEATURE_LEVEL_10_1, "b000 a100 a000", 4, "Direct3D 11.0 [level 10.1]"},
    };
    for (const Case& c : cases)
    {
        g_DeviceOptions = c.options;
        system.maxFeatureLevel = c.hardware;
        // Log capture has to start before the device is made, because the capability report is
        // written during creation.
        GfxLog::Listen();
        Create();
        EXPECT_EQ(gGraphicsCaps.d3d11.featureLevel, c.featureLevelIndex);
        EXPECT_EQ(gGraphicsCaps.fixedVersion, c.version);
        const std::string log = GfxLog::Plain();
        // Compared as part of the log and not as all of it, so other messages of the creation do
        // not matter. Name, ID, vendor and memory are the values SetUp gave the adapter.
        EXPECT_NE(log.find(std::string("Direct3D:\n    Version:  ") + c.version + "\n    Renderer: Model Adapter (ID=0x1234)\n"
                                                                             "    Vendor:   NVIDIA\n    VRAM:     512 MB\n"),
                  std::string::npos)
            << log;
        // Each case needs a fresh device under its own options. Setting the pointer to null right
        // after keeps the next Create() and TearDown away from the deleted one.
        KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
        const Lines made = Matching(Take(), "D3D11CreateDevice");
        (void)made;
    }
    // The call itself, single-threaded (flags 1), SDK 7, on adapter 0's object.
    g_DeviceOptions = {"force-feature-level-9-3"};
    // The fixture's Create() throws the creation's calls away, so the D3D11 device is made
    // directly here and the journal read afterwards.
    RegisterGfxDeviceD3D11(&HasDeviceOption);
    ASSERT_TRUE(CreateD3D11Device(&HasDeviceOption));
    const Lines made = Matching(Take(), "D3D11CreateDevice");
    // One call must be enough: the whole level list goes to the API at once, rather than one
    // attempt for each level.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find(" driver 0 flags 1 sdk 7 levels 9300 b000 a100 a000"), std::string::npos) << made[0];
}

// Three failures in a row, each with one cause: the setting that made the previous attempt fail is
// put back before the next one. Every attempt must give null and exactly one log line, and leave
// nothing behind that would influence the following attempt.
TEST_F(D3D11DeviceTest, CreationFailuresAreLoggedAndGiveNull)
{
    RegisterGfxDeviceD3D11(&HasDeviceOption);
    // Shows up in the log as 0x8007000e, the standard HRESULT value of E_OUTOFMEMORY.
    system.createDeviceResult = E_OUTOFMEMORY;
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    system.createDeviceResult = S_OK;
    // The library is there but its entry point is not, which has a message of its own without a
    // result code.
    system.hasCreateDeviceEntry = false;
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    system.hasCreateDeviceEntry = true;
    // The default list asks for nothing below 10.0, so hardware of level 9.3 matches no entry and
    // the creation call itself fails. The code logged, 0x887a0004, is DXGI_ERROR_UNSUPPORTED.
    system.maxFeatureLevel = D3D_FEATURE_LEVEL_9_3; // none of 11.0, 10.1, 10.0
    EXPECT_EQ(CreateGfxDeviceD3D11(), nullptr);
    // The comparison is with the complete log, so a second message for one failure would be caught
    // as well.
    EXPECT_EQ(GfxLog::Plain(), "d3d11: failed to create D3D11 device (0x8007000e)\n"
                               "d3d11: D3D11CreateDevice not found\n"
                               "d3d11: failed to create D3D11 device (0x887a0004)\n");
    // After the failures no D3D11 device may be kept, and the model must count no live object:
    // whatever a failed attempt made has been released.
    EXPECT_EQ(GetD3D11Device(), nullptr);
    EXPECT_EQ(system.journal.LiveObjects(), 0);
}

TEST_F(D3D11DeviceTest, SwapChainSampleCountsAndBackBufferViews)
{
    // Requested samples, the hardware's mask, the chain's count.
    struct Case
    {
        int requested;
        uint32_t mask;
        uint32_t samples;
    };
    // Bit n of the mask means that n samples are supported. The cases pin the largest supported
    // count that does not exceed the request: 8 with bits 2 and 4 gives 4, and 3 with bit 2 gives
    // 2. With no bit set the answer is 1, so a chain can always be made.
    const Case cases[] = {{8, (1u << 2) | (1u << 4), 4}, {8, 0, 1}, {1, 0, 1}, {4, (1u << 4), 4}, {3, 1u << 2, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(ChooseSampleCountD3D11(c.requested, int(c.mask))), c.samples) << c.requested;

    // Set before Create(), since the device stores the mask in its capabilities during creation
    // and the swap chain's count is chosen from it.
    system.multisampleMask = (1u << 2) | (1u << 4);
    Create();
    EXPECT_EQ(gGraphicsCaps.d3d11.msaaSampleMask, (1 << 2) | (1 << 4));
    // Asks for 8 samples where 2 and 4 exist, so the chain below is expected with 4.
    MakeSwapChain(320, 200, /*linear*/ true, /*antiAliasing*/ 8);
    const Lines calls = Take();
    const Lines chain = Matching(calls, "CreateSwapChain");
    ASSERT_EQ(chain.size(), 1u);
    // Usage 0x30 is shader input (0x10) together with render target output (0x20), and flags 2
    // allows mode switches. The line holds the complete description, so any change to how the
    // chain is described has to be repeated here.
    EXPECT_EQ(chain[0], "CreateSwapChain 320x200 refresh 60/1 format 29 samples 4 usage 0x30 buffers 1 windowed 1 effect 0 flags 2");
    // Linear: the primary view in sRGB (29), the secondary linear (28), both multisampled (6).
    const Lines views = Matching(calls, "CreateRenderTargetView");
    ASSERT_EQ(views.size(), 2u);
    EXPECT_NE(views[0].find("format 29 dimension 6"), std::string::npos) << views[0];
    EXPECT_NE(views[1].find("format 28 dimension 6"), std::string::npos) << views[1];
    // 3 combines the DXGI flags that stop it from watching the window and from handling Alt+Enter,
    // which leaves switching to full screen to the program.
    EXPECT_EQ(Matching(calls, "MakeWindowAssociation"), Lines{"MakeWindowAssociation 3"});
    const RenderSurfaceD3D11& color = GetBackBufferColorSurfaceD3D11();
    EXPECT_EQ(color.targetViews[0].view->GetDebugName(), "SwapChain-BackBuffer-RTV-320x200");
    EXPECT_EQ(color.targetViews[1].view->GetDebugName(), "SwapChain-BackBuffer-RTVSec-320x200");
    // Key 8 marks the view in the other colour space. Slot 0 holds the view for the chain's own
    // setting; a change of sRGB writing makes the device pick this one instead.
    EXPECT_EQ(color.targetViews[1].key, 8);
    EXPECT_EQ(device->GetRenderTargetWidth(), 320);

    // Gamma after a resize: 28 then 29; the same sample count keeps the chain.
    ResizeSwapChain(*device, 640, 480, false);
    const Lines resized = Take();
    // Only the buffers change: one buffer, the new size, the same flags as at creation. Format 28
    // follows from the last argument of the resize, which asks for gamma.
    EXPECT_EQ(Matching(resized, "ResizeBuffers"), Lines{"ResizeBuffers 1 640x480 format 28 flags 2"});
    const Lines views2 = Matching(resized, "CreateRenderTargetView");
    ASSERT_EQ(views2.size(), 2u);
    EXPECT_NE(views2[0].find("format 28 dimension 6"), std::string::npos) << views2[0];
    EXPECT_NE(views2[1].find("format 29 dimension 6"), std::string::npos) << views2[1];
    EXPECT_EQ(device->GetRenderTargetWidth(), 640);
    device->Present();
    // The complete list is compared, so presenting sends this one call, with sync interval 0 and
    // no flags.
    EXPECT_EQ(Take(), Lines{"Present 0 0"});
}

TEST_F(D3D11DeviceTest, SideBySideEyesComposeIntoTheBackBuffer)
{
    // The stereo mode is settled while the device is made, so the option has to be in place before
    // Create().
    g_DeviceOptions = {"sideBySideStereo"};
    Create();
    EXPECT_EQ(device->GetStereoMode(), 2);
    MakeSwapChain(64, 16);
    // Each eye is 32 x 16, half the width of the 64 x 16 back buffer, so the two images fill it
    // side by side without a gap.
    RenderSurfaceHandle left = device->CreateColorSurface(TextureID(40), 32, 16, 1, 1, 2, 0, 0);
    RenderSurfaceHandle right = device->CreateColorSurface(TextureID(41), 32, 16, 1, 1, 2, 0, 0);
    ASSERT_NE(left.object, nullptr);
    ASSERT_NE(right.object, nullptr);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    // A default handle has no object and stands for "no depth surface" in the calls below.
    RenderSurfaceHandle none;
    device->SetRenderTargets(1, &left, none, 0, -1);
    device->Clear(1, red, 1.0f, 0);
    device->SetRenderTargets(1, &right, none, 0, -1);
    device->Clear(1, blue, 1.0f, 0);
    // Hands both eyes over for the coming frame. The composed picture is looked at after the
    // BeginFrame and EndFrame pair; the device then forgets the two handles, as the check at the
    // end shows.
    device->SetStereoEyeSurfaces(left, right);
    device->BeginFrame();
    device->EndFrame();
    auto* back = static_cast<ID3D11Texture2D*>(GetBackBufferColorSurfaceD3D11().texture);
    ASSERT_NE(back, nullptr);
    // Texels are read as words with red in the lowest byte, so opaque red is 0xFF0000FF and opaque
    // blue 0xFFFF0000.
    const uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;
    EXPECT_EQ(back->ReadTexel(0, 0, 0), kRed);
    // The last texel of the left half. Together with x = 32 it pins the seam between the eyes to
    // the exact column.
    EXPECT_EQ(back->ReadTexel(0, 31, 15), kRed);
    EXPECT_EQ(back->ReadTexel(0, 32, 0), kBlue); // x = the left eye's width
    EXPECT_EQ(back->ReadTexel(0, 63, 15), kBlue);
    // The eyes are used once.
    EXPECT_EQ(device->GetStereoEyeSurface(0).object, nullptr);
    // Composition does not take the surfaces over. They still belong to the test and are destroyed
    // by it.
    device->DestroySurface(left);
    device->DestroySurface(right);
}

TEST_F(D3D11DeviceTest, StereoModeFollowsTheCapabilityAndOptions)
{
    struct Case
    {
        Lines options;
        int mode;
    };
    // The layer's adapters have no native stereo (bit 0); 2, 4, 8 are offered.
    const Case cases[] = {{{}, 0},
                          {{"sideBySideStereo"}, 2},
                          {{"topBottomStereo"}, 4},
                          {{"sideBySideStereo", "framePackStereo"}, 8}};
    // In the last case two options are given and frame packing wins over side by side, so the
    // options are not added up into a bit mask. Every case makes its own device because the mode
    // is read once, at creation.
    for (const Case& c : cases)
    {
        g_DeviceOptions = c.options;
        Create();
        EXPECT_EQ(device->GetStereoMode(), c.mode);
        KAVIO_DELETE(device, kMemGfxDevice);
        device = nullptr;
    }
}

namespace
{
// A 2D texture registered under an id, as the uploads make them.
void AddTexture(GfxDeviceD3D11& device, int id)
{
    // Builds the texture straight on the D3D11 device and registers it, which skips the upload
    // path. The contents stay undefined; the users of this helper only look at bindings.
    ID3D11Device* d3d = GetD3D11Device();
    D3D11_TEXTURE2D_DESC t = {4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    d3d->CreateTexture2D(&t, nullptr, &texture);
    ID3D11ShaderResourceView* view = nullptr;
    d3d->CreateShaderResourceView(texture, nullptr, &view);
    // The record keeps its own references. The two Release calls give back the ones this function
    // got from the create calls, and the tests go on using the registered view afterwards.
    device.GetTextures().RegisterTexture(TextureID(id), texture, view, nullptr, false);
    view->Release();
    texture->Release();
}
} // namespace

TEST_F(D3D11DeviceTest, SetTextureCachesByUnitAndSamplerAndFeedsTheFixedFunctionMasks)
{
    Create();
    AddTexture(*device, 20);
    AddTexture(*device, 21);
    Take();
    // The same texture again binds nothing; a negative sampler unit always binds.
    device->SetTexture(kShaderFragment, 0, 0, TextureID(20), kTexDim2D, 0);
    // One binding gives two calls, one for the resource and one for the sampler; the short prefix
    // counts both.
    EXPECT_EQ(Matching(Take(), "PSSet").size(), 2u); // the view and the sampler
    device->SetTexture(kShaderFragment, 0, 0, TextureID(20), kTexDim2D, 0);
    EXPECT_TRUE(Take().empty());
    for (int i = 0; i < 2; ++i)
    {
        // With sampler unit -1 the cache is not consulted: the same line appears in both rounds.
        // No sampler call appears either, since the comparison covers the whole journal.
        device->SetTexture(kShaderVertex, 1, -1, TextureID(21), kTexDim2D, 0);
        EXPECT_EQ(Take(), Lines{"VSSetShaderResources 1 #" + std::to_string(GetD3D11Context()->GetShaderResource(kD3D11StageVertex, 1)->GetID())});
    }
    // An id without a record leaves the caches alone.
    device->SetTexture(kShaderFragment, 2, 2, TextureID(99), kTexDim2D, 0);
    EXPECT_TRUE(Take().empty());
    // -1 is the cache's value for "nothing bound". If an unknown id were stored here, a later set
    // of the same id, once it exists, would be taken for a repeat and never reach the API.
    EXPECT_EQ(device->GetTextureCache(kShaderFragment, 2), -1);

    // Cube on pixel unit 3: its cube bit, no volume bit, four units; unit 9 changes neither.
    device->SetTexture(kShaderFragment, 3, 3, TextureID(20), kTexDimCube, 0);
    EXPECT_EQ(device->GetFixedFunctionState().cubeUnits, 1u << 3);
    EXPECT_EQ(device->GetFixedFunctionState().volumeUnits, 0u);
    // The count is the highest unit in use plus one: unit 3 gives 4, although units 1 and 2 hold
    // nothing.
    EXPECT_EQ(device->GetFixedFunctionState().unitCount, 4);
    device->SetTexture(kShaderFragment, 9, 9, TextureID(21), kTexDim3D, 0);
    EXPECT_EQ(device->GetFixedFunctionState().volumeUnits, 0u);
    EXPECT_EQ(device->GetFixedFunctionState().unitCount, 4);
    // A unit is a cube or a volume, never both: binding the volume clears bit 3 of one mask as it
    // sets bit 3 of the other.
    device->SetTexture(kShaderFragment, 3, 3, TextureID(21), kTexDim3D, 0);
    EXPECT_EQ(device->GetFixedFunctionState().cubeUnits, 0u);
    EXPECT_EQ(device->GetFixedFunctionState().volumeUnits, 1u << 3);
    Take();

    // Unbinding before an upload: a null view where the id was, and the next set binds again.
    device->UploadTexture2D(TextureID(20), 2, nullptr, 0, 4, 4, 4, 1, 0, 0, 0, 0);
    EXPECT_EQ(Take(), Lines{"PSSetShaderResources 0 #0"});
    // The unbinding must also have emptied the cache entry of unit 0. With a stale entry this call
    // would count as a repeat and the unit would stay without a texture.
    device->SetTexture(kShaderFragment, 0, 0, TextureID(20), kTexDim2D, 0);
    EXPECT_EQ(Matching(Take(), "PSSetShaderResources").size(), 1u);
}

// One device goes through all the setters in turn, so later checks build on the state the earlier
// ones left. The fixed-function state is read directly where a setter has no API call of its own.
TEST_F(D3D11DeviceTest, CoreSettersTable)
{
    Create();
    Take();
    // Scissor (10, 20, 30, 40) as left, top, right, bottom.
    device->SetScissorRect(10, 20, 30, 40);
    // The setter takes position and size while the API takes edges: right is 10 + 30 = 40 and
    // bottom is 20 + 40 = 60. GetScissorRect below answers in position and size again. Setting a
    // rectangle also switches the scissor on.
    EXPECT_EQ(Take(), Lines{"RSSetScissorRects 10 20 40 60"});
    EXPECT_TRUE(device->IsScissorEnabled());
    int rect[4];
    device->GetScissorRect(rect);
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{10, 20, 30, 40}));
    device->SetViewport(1, 2, 300, 400);
    EXPECT_EQ(Take(), Lines{"RSSetViewports 1 2 300 400 0 1"});

    // 20 lights as the maximum of 8; the unused ones dark and pointing down z.
    gGraphicsCaps.maxLights = 8;
    device->DisableLights(20);
    EXPECT_EQ(device->GetFixedFunctionState().lightCount, 8);
    device->DisableLights(3);
    EXPECT_EQ(device->GetFixedFunctionState().lightCount, 3);
    // Light 5 lies above the 3 lights in use, so it must hold the values of an unused light. The w
    // of 0 makes it a direction and not a position.
    const Vector4f& pos = device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightPosition0 + 5);
    EXPECT_EQ(std::vector<float>({pos.x, pos.y, pos.z, pos.w}), (std::vector<float>{0, 0, 1, 0}));

    // Material: shininess clamped to [0, 1] then x 128 in the specular w.
    const float a[4] = {0.1f, 0.2f, 0.3f, 0.4f}, d[4] = {0.5f, 0.6f, 0.7f, 0.8f}, s[4] = {1, 1, 1, 0}, e[4] = {0, 0, 0, 0};
    device->SetMaterial(a, d, s, e, 2.0f);
    // Shininess 2.0 is clamped to 1 and multiplied by 128, and it replaces the specular colour's
    // own fourth component, which was passed as 0. The 0.8 at + 2 is the diffuse alpha handed
    // through, while the 1.0 at + 1 is none of the alphas passed in.
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecFFMatEmission + 3).w, 128.0f);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecFFMatEmission + 1).w, 1.0f);
    EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecFFMatEmission + 2).w, 0.8f);

    // Lighting flags: separate specular only with lighting.
    device->SetFFLighting(false, true, 2);
    EXPECT_EQ(device->GetFixedFunctionState().separateSpecular, 0);
    EXPECT_EQ(device->GetFixedFunctionState().colorMaterial, 2);
    device->SetFFLighting(true, true, 0);
    EXPECT_EQ(device->GetFixedFunctionState().separateSpecular, 1);

    // Texture transforms: generation mode + 7 in the unit's nibble; the
    // projective bit only for a non-identity 2D matrix whose bottom row is not (0, 0, 0, 1).
    float projective[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The flag says identity although the matrix is not one: the flag decides and no projective
    // bit is set, without a look at the numbers.
    device->SetTextureTransform(2, kTexDim2D, 0, true, projective);
    EXPECT_EQ(device->GetFixedFunctionState().projectiveUnits, 0u);
    device->SetTextureTransform(2, kTexDim2D, 3, false, projective);
    EXPECT_EQ(device->GetFixedFunctionState().projectiveUnits, 1u << 2);
    // Each unit has four bits. Generation mode 3 is stored as 3 + 7 = 10, and unit 2 begins at bit
    // 8, which gives 10 << 8 = 2560.
    EXPECT_EQ(device->GetFixedFunctionState().texCoordSources, uint64_t(10) << 8);
    // For a volume texture the projective bit is cleared even with this matrix, and mode 0 empties
    // the unit's four bits. The matrix itself is stored all the same, as the last check of this
    // group shows.
    device->SetTextureTransform(2, kTexDim3D, 0, false, projective);
    EXPECT_EQ(device->GetFixedFunctionState().projectiveUnits, 0u);
    EXPECT_EQ(device->GetFixedFunctionState().texCoordSources, 0u);
    EXPECT_EQ(device->GetTextureMatrix(2).GetPtr()[3], 0.5f);

    // The alpha reference in all four components; the record's test in the key.
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    device->SetBlendState(device->CreateBlendState(blend), 0.25f);
    const Vector4f& ref = device->GetBuiltinParamValues().GetVectorParam(kShaderVecFFAlphaTestRef);
    EXPECT_EQ(std::vector<float>({ref.x, ref.y, ref.z, ref.w}), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(device->GetFixedFunctionState().alphaTest, int(kFuncGreater));
    const Lines blendCalls = Take();
    ASSERT_EQ(Matching(blendCalls, "OMSetBlendState").size(), 1u);
    EXPECT_NE(Matching(blendCalls, "OMSetBlendState")[0].find("factor none mask 0xffffffff"), std::string::npos);
    // An equal description leads to the state already bound, and the alpha reference is a shader
    // constant rather than part of the API's blend object. Changing only the reference therefore
    // sends no call at all.
    device->SetBlendState(device->CreateBlendState(blend), 0.5f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(D3D11DeviceTest, FogIsOffAtLevel9AndInvalidationReappliesDepthStencil)
{
    // The level is both forced by option and set as the hardware's limit, so the device runs at
    // 9.3 whichever of the two is looked at.
    g_DeviceOptions = {"force-feature-level-9-3"};
    system.maxFeatureLevel = D3D_FEATURE_LEVEL_9_3;
    Create();
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.start = 2;
    fog.end = 12;
    fog.density = 0.5f;
    fog.color = ColorRGBA(0.5f, 0.25f, 1, 1);
    device->EnableFog(fog);
    // At level 9 the request is stored but its mode is replaced by disabled. The other values can
    // still be read back, so code asking for the fog end or colour gets what was set.
    EXPECT_EQ(device->GetFogParams().mode, FogMode::kFogDisabled);
    EXPECT_EQ(device->GetFogParams().end, 12.0f);
    EXPECT_EQ(device->GetFogParams().color.g, 0.25f);
    device->DisableFog();
    EXPECT_EQ(device->GetFogParams().density, 0.0f);

    // Depth bias 5 at 9.3: none in the rasterizer object, the slope kept.
    GfxRasterState raster;
    // The integer bias is dropped for the 9.3 rasterizer object, which therefore shows bias 0,
    // while the slope-scaled part reaches it unchanged.
    raster.depthBias = 5;
    raster.slopeScaledDepthBias = 1.5f;
    device->SetRasterState(device->CreateRasterState(raster));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    const DeviceStencilState* s = device->CreateStencilState(stencil);
    device->SetStencilState(s, 3);
    // The stencil call is looked for after the draw has been prepared, and a second preparation
    // with nothing changed must send no output-merger call.
    device->PrepareForDraw(false);
    const Lines first = Take();
    EXPECT_EQ(Matching(first, "CreateRasterizerState").size(), 1u);
    EXPECT_NE(Matching(first, "CreateRasterizerState")[0].find("bias 0 clamp 0 slope 1.5"), std::string::npos);
    const Lines applied = Matching(first, "OMSetDepthStencilState");
    ASSERT_EQ(applied.size(), 1u);
    device->PrepareForDraw(false);
    EXPECT_TRUE(Matching(Take(), "OMSet").empty());
    // After invalidation the same state and reference reach the context again.
    device->InvalidateState();
    // Invalidation unbinds the shaders of five stages and forgets which states are applied. The
    // caller has to set its states again afterwards, as the next lines do; the device does not
    // bring them back by itself.
    EXPECT_EQ(Take(), (Lines{"VSSetShader #0", "PSSetShader #0", "GSSetShader #0", "HSSetShader #0", "DSSetShader #0"}));
    device->SetStencilState(s, 3);
    device->SetRasterState(device->CreateRasterState(raster));
    device->PrepareForDraw(false);
    const Lines again = Take();
    // Comparing with the first lines checks object and reference together: the same depth-stencil
    // object with reference 3. It comes from the cache, because no Create call appears in between.
    EXPECT_EQ(Matching(again, "OMSetDepthStencilState"), applied);
    EXPECT_EQ(Matching(again, "RSSetState").size(), 1u);
    EXPECT_TRUE(Matching(again, "Create").empty()); // the objects are cached
}

// The order is what lets equal states share one generated program. Two keys count as the same when
// neither is less than the other, so every field that matters to the program has to take part in
// the comparison, and every field that does not must stay out of it.
TEST_F(D3D11DeviceTest, FixedFunctionKeyOrderIgnoresCombinersAboveTheUnitCount)
{
    FixedFunctionStateD3D11 a, b;
    a.unitCount = b.unitCount = 1;
    a.colorCombiners[0] = b.colorCombiners[0] = 0x01010000;
    // With a unit count of 1 only combiner 0 is in use. Entry 3 holds an old value that no program
    // would read, and comparing it would generate the same program twice.
    a.colorCombiners[3] = 7; // above the unit count
    const FixedFunctionStateLessD3D11 less;
    EXPECT_FALSE(less(a, b));
    EXPECT_FALSE(less(b, a));
    b.alphaCombiners[0] = 5;
    // Exactly one direction may hold once the keys really differ. If both did, the order would be
    // invalid for a sorted container.
    EXPECT_TRUE(less(a, b) != less(b, a));
    // Lighting decides before everything else.
    FixedFunctionStateD3D11 lit;
    lit.lighting = 1;
    FixedFunctionStateD3D11 many;
    many.unitCount = 8;
    // The key without lighting sorts first although it has eight units, so the lighting field is
    // looked at before the unit count.
    EXPECT_TRUE(less(many, lit));
    // Invalidation's state: combiners zero, no vertex colour.
    FixedFunctionStateD3D11 reset;
    // A reset state is not the same as a newly made one: Reset() writes 0 into the combiners,
    // while construction leaves them at -1. Code that compares keys has to know which of the two
    // it started from.
    reset.Reset();
    EXPECT_EQ(reset.colorCombiners[15], 0);
    EXPECT_EQ(reset.noVertexColor, 1);
    EXPECT_EQ(FixedFunctionStateD3D11().alphaCombiners[0], -1);
}

namespace
{
// Takes the builder over: it is destroyed here and the caller's pointer must not be used again.
// The finished bytes come from malloc, so they are copied into a vector and freed at once.
std::vector<uint8_t> FinishProgram(ShaderBytecodeBuilder* b)
{
    size_t size = 0;
    uint8_t* bytes = FinishContainer(b, size);
    std::vector<uint8_t> v(bytes, bytes + size);
    std::free(bytes);
    DestroyBuilder(b);
    return v;
}

// o0 = v0 (position), o1 = v1 (colour).
std::vector<uint8_t> VertexProgram()
{
    // Copies POSITION to SV_POSITION and returns. Each instruction is emitted twice, once by the
    // plain calls and once by the calls ending in 2 with the opcode passed through
    // TranslateOpcode, because the container carries the program in two forms. An instruction
    // added to one form has to be added to the other. 54 is a move, 62 the return, 0xF writes all
    // four components and 0xE4 reads them in order.
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    DeclareConstantBuffer(b, 0, 4);
    AddInput(b, "POSITION", 0, 0, 0xF);
    AddOutput(b, "SV_POSITION", 0, 0, 0xF);
    BeginInstruction(b, 54, false);
    AddDestination(b, 'o', 0, 0xF);
    AddSource(b, 'v', 0, 0xE4, false);
    BeginInstruction2(b, TranslateOpcode(54), false, 0);
    AddDestination2(b, 'o', 0, 0xF);
    AddSource2(b, 'v', 0, 0xE4, false);
    BeginInstruction(b, 62, false);
    BeginInstruction2(b, TranslateOpcode(62), false, 0);
    return FinishProgram(b);
}

// o0 = cb[slot][0].
std::vector<uint8_t> PixelProgram(int slot = 0)
{
    // Has no input at all, so its input signature differs from the vertex program's. The slot can
    // be chosen because the fog patch needs constant buffer 11 for itself: a program built with
    // slot 11 cannot be patched.
    ShaderBytecodeBuilder* p = CreateBuilder(4, 0, kShaderProgramPixel);
    DeclareConstantBuffer(p, slot, 1);
    AddOutput(p, "SV_Target", 0, 0, 0xF);
    BeginInstruction(p, 54, false);
    AddDestination(p, 'o', 0, 0xF);
    // A constant operand carries the buffer slot in its upper 16 bits and the row in the lower
    // ones, so slot 11, row 0 is 11 << 16.
    AddSource(p, 'c', slot << 16, 0xE4, false);
    BeginInstruction2(p, TranslateOpcode(54), false, 0);
    AddDestination2(p, 'o', 0, 0xF);
    AddSource2(p, 'c', slot << 16, 0xE4, false);
    BeginInstruction(p, 62, false);
    BeginInstruction2(p, TranslateOpcode(62), false, 0);
    return FinishProgram(p);
}

// The offset counts bytes and the count counts floats. Nothing is checked, so the range has to lie
// inside the contents: 16 floats at offset 64 need a buffer of 128 bytes. Copying avoids any
// question of alignment.
std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> f(count);
    std::memcpy(f.data(), bytes.data() + offset, 4 * count);
    return f;
}
} // namespace

TEST_F(D3D11DeviceTest, ProgramsAreMadeFromTheirTextAndRefusedContainersLogged)
{
    Create();
    // The prefix names the program's kind and level, and the container follows it encoded as
    // letters. The shader object decodes both again, which is where level 4 comes from.
    const std::string vsText = EncodeProgramText("vs_4_0\n", VertexProgram());
    VertexShaderD3D11 vs(vsText.c_str());
    EXPECT_EQ(vs.GetLevel(), 4);
    ASSERT_NE(vs.GetVariant(0), nullptr);
    EXPECT_TRUE(vs.IsSupported());
    EXPECT_EQ(vs.GetVariant(0)->GetDebugName(), "VS-" + std::to_string(vsText.size()));
    // Signature ids start at 1, so 0 is free to mean "none"; the layout cache answers null for it.
    EXPECT_EQ(vs.GetInputSignature(), 1);
    // An equal input signature shares the id.
    VertexShaderD3D11 again(vsText.c_str());
    EXPECT_EQ(again.GetInputSignature(), 1);

    // Geometry and hull programs answer their base object for every mode.
    const std::string gsText = EncodeProgramText("gs_4_0\n", VertexProgram());
    GeometryShaderD3D11 gs(gsText.c_str());
    // The encoded text is a temporary that ends with this declaration, so the pointer is only
    // valid during construction. The same form is used throughout these tests, also for programs
    // whose fog variants are made much later.
    HullShaderD3D11 hs(EncodeProgramText("hs_5_0\n", VertexProgram()).c_str());
    for (int mode = 0; mode <= 3; ++mode)
    {
        // Starts as true so that the check below proves the call writes the flag and does not just
        // leave it alone.
        bool failed = true;
        EXPECT_EQ(gs.GetShaderForFog(mode, false, failed), gs.GetVariant(0));
        EXPECT_FALSE(failed);
        EXPECT_EQ(hs.GetShaderForFog(mode, true, failed), hs.GetVariant(0));
    }

    // A damaged checksum: the layer refuses the container.
    std::vector<uint8_t> damaged = PixelProgram();
    // Bytes 4 to 19 of a container hold its checksum. Flipping one bit there leaves the program
    // readable while the checksum no longer agrees with it.
    damaged[4] ^= 1;
    const std::string badText = EncodeProgramText("ps_4_0\n", damaged);
    // Earlier log text is read out and dropped, so the comparison at the end sees the failed
    // creation's message only.
    GfxLog::Plain();
    GfxLog::Listen();
    PixelShaderD3D11 bad(badText.c_str());
    EXPECT_FALSE(bad.IsSupported());
    EXPECT_EQ(bad.GetVariant(0), nullptr);
    EXPECT_EQ(GfxLog::Plain(), "D3D shader create error for shader " + badText + "\n");
}

// x and y are the density divided by the square root of ln 2 and by ln 2, so the patched pixel
// program can use a base-2 exponential. z and w turn a depth into the linear factor depth * z + w:
// for fog from 2 to 12 they are -1/10 and 12/10, which gives 1 at depth 2, 0.5 at depth 7 and 0 at
// depth 12.
TEST_F(D3D11DeviceTest, FogParametersFromTheFogRecord)
{
    struct Case
    {
        FogMode mode;
        float start, end, density;
        Vector4f expected;
    };
    const float d = 0.5f;
    // Start equal to end would divide by zero, so both linear terms become 0 there. The two
    // exponential modes leave them at 0 as well, while the density terms are filled in whatever
    // the mode is.
    const Case cases[] = {
        {FogMode::kFogLinear, 2, 12, d, Vector4f(d * 1.2011224f, d * 1.442695f, -0.1f, 1.2f)},
        {FogMode::kFogLinear, 5, 5, d, Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
        {FogMode::kFogExp, 2, 12, d, Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
        {FogMode::kFogExp2, 2, 12, d, Vector4f(d * 1.2011224f, d * 1.442695f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = c.density;
        const Vector4f v = GfxDeviceD3D11::ComputeFogParams(fog);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_NEAR(v.z, c.expected.z, 1e-7);
        EXPECT_NEAR(v.w, c.expected.w, 1e-6);
    }
}

TEST_F(D3D11DeviceTest, FoggedDrawBindsPatchedProgramsAndTheFogBufferAtPixelSlot11)
{
    Create();
    VertexShaderD3D11 vs(EncodeProgramText("vs_4_0\n", VertexProgram()).c_str());
    PixelShaderD3D11 ps(EncodeProgramText("ps_4_0\n", PixelProgram()).c_str());
    // Stages left null have no program, and null parameters mean that the program has no constants
    // to fill. The array covers every stage, so only the used entries are set.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    programs[kShaderVertex] = &vs;
    programs[kShaderFragment] = &ps;
    device->SetShadersOnRenderThread(programs, params, nullptr);
    GfxFogParams fog;
    fog.mode = FogMode::kFogLinear;
    fog.start = 2;
    fog.end = 12;
    fog.density = 0.5f;
    fog.color = ColorRGBA(0.25f, 0.5f, 0.75f, 1);
    device->EnableFog(fog);
    // Clears the journal after the programs and the fog are set. The shader creations found below
    // therefore belong to PrepareForDraw: a fog variant is made when the first draw needs it.
    Take();
    device->PrepareForDraw(false);
    const Lines calls = Take();
    // The patched variants are made, named and bound.
    ASSERT_EQ(Matching(calls, "CreateVertexShader").size(), 1u);
    ASSERT_EQ(Matching(calls, "CreatePixelShader").size(), 1u);
    // Variants are stored by fog mode: index 0 is the program as given and index 1 the one patched
    // for linear fog.
    ASSERT_NE(vs.GetVariant(1), nullptr);
    ASSERT_NE(ps.GetVariant(1), nullptr);
    EXPECT_EQ(vs.GetVariant(1)->GetDebugName().rfind("VS-", 0), 0u);
    EXPECT_NE(vs.GetVariant(1)->GetDebugName().find("-fog-1"), std::string::npos);
    // A single bind for each stage shows that the unpatched programs are not bound first and then
    // replaced.
    EXPECT_EQ(Matching(calls, "VSSetShader"), Lines{"VSSetShader #" + std::to_string(vs.GetVariant(1)->GetID())});
    EXPECT_EQ(Matching(calls, "PSSetShader"), Lines{"PSSetShader #" + std::to_string(ps.GetVariant(1)->GetID())});
    // The fog buffer: 32 bytes at pixel slot 11, colour then parameters.
    ID3D11Buffer* fogBuffer = GetD3D11Context()->GetBoundConstantBuffer(kD3D11StagePixel, 11);
    ASSERT_NE(fogBuffer, nullptr);
    EXPECT_EQ(Matching(calls, "PSSetConstantBuffers"), Lines{"PSSetConstantBuffers 11 #" + std::to_string(fogBuffer->GetID())});
    ASSERT_EQ(fogBuffer->GetContents().size(), 32u);
    EXPECT_EQ(Floats(fogBuffer->GetContents(), 0, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    const std::vector<float> p = Floats(fogBuffer->GetContents(), 16, 4);
    // With density 0.5 the first two values are about 0.6006 and 0.7213. The last two are the
    // linear terms for the range 2 to 12.
    EXPECT_FLOAT_EQ(p[0], 0.5f * 1.2011224f);
    EXPECT_FLOAT_EQ(p[1], 0.5f * 1.442695f);
    EXPECT_FLOAT_EQ(p[2], -0.1f);
    EXPECT_FLOAT_EQ(p[3], 1.2f);
    // The next draw with nothing changed sends nothing.
    device->PrepareForDraw(false);
    EXPECT_TRUE(Take().empty());
    // The two programs are locals and are destroyed when the test body ends, before TearDown
    // deletes the device.
    SetGfxDevice(nullptr);
}

TEST_F(D3D11DeviceTest, AFogVariantThatCannotBeMadeTurnsFogOffOnce)
{
    Create();
    VertexShaderD3D11 vs(EncodeProgramText("vs_4_0\n", VertexProgram()).c_str());
    // The program already reads constant buffer 11, which the fog patch needs for itself, so the
    // patch is refused.
    PixelShaderD3D11 ps(EncodeProgramText("ps_4_0\n", PixelProgram(11)).c_str()); // reads cb11
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    programs[kShaderVertex] = &vs;
    programs[kShaderFragment] = &ps;
    device->SetShadersOnRenderThread(programs, params, nullptr);
    GfxFogParams fog;
    fog.mode = FogMode::kFogExp;
    fog.density = 1;
    device->EnableFog(fog);
    GfxLog::Plain();
    GfxLog::Listen();
    device->PrepareForDraw(false);
    EXPECT_EQ(device->GetFogParams().mode, FogMode::kFogDisabled);
    // The draw still goes ahead: with fog switched off the original pixel program is bound in
    // place of the variant.
    EXPECT_EQ(GetD3D11Context()->GetShader(kD3D11StagePixel), ps.GetVariant(0));
    // Enabling the same fog again must not repeat the message. The log is compared as a whole and
    // holds one line for both draws, yet the mode is disabled again after the second. Mode 2 in
    // the text is the exponential fog set above.
    device->EnableFog(fog);
    device->PrepareForDraw(false);
    EXPECT_EQ(GfxLog::Plain(), "DX11: failed to patch pixel shader for fog mode 2\n");
    EXPECT_EQ(device->GetFogParams().mode, FogMode::kFogDisabled);
}

TEST_F(D3D11DeviceTest, PixelProgramAloneDrawsFixedFunctionAndMatricesReachTheirBuffers)
{
    Create();
    InstallSheetPropertyAccess();
    PixelShaderD3D11 ps(EncodeProgramText("ps_4_0\n", PixelProgram()).c_str());
    VertexShaderD3D11 vs(EncodeProgramText("vs_4_0\n", VertexProgram()).c_str());
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    // Only the pixel stage is filled. Without a vertex program the device uses its generated pair
    // for both stages and ignores the pixel program.
    programs[kShaderFragment] = &ps;
    device->SetShadersOnRenderThread(programs, params, nullptr);
    Take();
    device->PrepareForDraw(false);
    // The fixed-function pair for the state, not the program.
    FixedFunctionProgramD3D11* ff = device->FindFixedFunctionShaders(device->GetFixedFunctionState());
    ASSERT_NE(ff->pixelShader, nullptr);
    EXPECT_EQ(GetD3D11Context()->GetShader(kD3D11StagePixel), ff->pixelShader);
    EXPECT_EQ(GetD3D11Context()->GetShader(kD3D11StageVertex), ff->vertexShader);
    EXPECT_NE(GetD3D11Context()->GetShader(kD3D11StagePixel), ps.GetVariant(0));

    // The vertex program's per-draw table: MVP at 0 and the world at 64 of
    // its first constant buffer (bound at slot 0 when the program is applied).
    GpuProgramParameters vsParams;
    // 128 bytes hold two matrices of 64 bytes each. The buffer is registered with the device under
    // the same name and size, which is how a write to the parameter table finds the buffer to
    // fill.
    const int cb = vsParams.AddConstantBuffer("KavioPerDraw", 128);
    vsParams.AddMatrixParam(0, "glstate_matrix_mvp", 4, 4, cb, nullptr);
    vsParams.AddMatrixParam(64, "_Object2World", 4, 4, cb, nullptr);
    const int cbName = ShaderPropertyName("KavioPerDraw").GetID();
    device->RegisterConstantBuffer(cbName, 128);
    programs[kShaderVertex] = &vs;
    params[kShaderVertex] = &vsParams;
    device->SetShadersOnRenderThread(programs, params, nullptr);

    // Simple matrices that leave a mark on the product: x moves by 2 and is halved by the
    // projection, y is scaled by 3, and the view shifts z by -5. A wrong multiplication order or a
    // transposed matrix would change the numbers.
    Matrix4x4f world, view, proj;
    world.SetIdentity();
    world.Get(0, 3) = 2; // translate x by 2
    world.Get(1, 1) = 3;
    view.SetIdentity();
    view.Get(2, 3) = -5;
    proj.SetIdentity();
    proj.Get(0, 0) = 0.5f;
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    device->SetProjectionMatrix(proj);
    device->PrepareForDraw(false);
    ID3D11Buffer* buffer = GetD3D11Context()->GetBoundConstantBuffer(kD3D11StageVertex, 0);
    ASSERT_NE(buffer, nullptr);
    // The expected product by the formulas: the device's projection
    // (depth -1..1 to 0..1) x view x world, column-major.
    Matrix4x4f api = proj;
    // Replaces the depth row by half of itself plus half of the w row, which maps depth -1 to 0
    // and 1 to 1. For this projection the row becomes (0, 0, 0.5, 0.5).
    for (int c = 0; c < 4; ++c)
        api.Get(2, c) = 0.5f * proj.Get(2, c) + 0.5f * proj.Get(3, c);
    float expected[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                double vw = 0;
                for (int j = 0; j < 4; ++j)
                    vw += double(view.Get(k, j)) * double(world.Get(j, c));
                sum += double(api.Get(r, k)) * vw;
            }
            // Column-major, so column c and row r land at c * 4 + r. For example the x translation
            // at index 12 is 0.5 * 2 = 1, and the z translation at index 14 is 0.5 * -5 + 0.5 =
            // -2. The sums run in double so that their own rounding stays far below the tolerance.
            expected[c * 4 + r] = float(sum);
        }
    const std::vector<float> mvp = Floats(buffer->GetContents(), 0, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(mvp[size_t(i)], expected[i], 1e-6) << i;
    // The world matrix is copied to byte 64 as it was set, with neither the depth change nor a
    // transposition.
    EXPECT_EQ(Floats(buffer->GetContents(), 64, 16), std::vector<float>(world.GetPtr(), world.GetPtr() + 16));
}

TEST_F(D3D11DeviceTest, DynamicChunksAreARingOfNoOverwriteMapsAndOneDiscard)
{
    Create();
    auto& dynamic = static_cast<DynamicVBOD3D11&>(device->GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    // 0 vertices reserve 8: 8 x 16 bytes (position and colour).
    const uint32_t mask = kShaderChannelsVertex | kShaderChannelsColor;
    // A chunk is taken for an upper limit of vertices and given back with the number really
    // written. The pointers are only meant to be used between GetChunk and ReleaseChunk.
    ASSERT_TRUE(dynamic.GetChunk(mask, 0, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    const Lines first = Take();
    // One megabyte, dynamic usage, bound as a vertex buffer and writable by the CPU. It is made by
    // the first chunk and shared by the following ones.
    EXPECT_EQ(Matching(first, "CreateBuffer"), Lines{"CreateBuffer 1048576 usage 2 bind 1 cpu 65536 misc 0 stride 0"});
    ASSERT_EQ(Matching(first, "Map").size(), 1u);
    EXPECT_EQ(Matching(first, "Map")[0].substr(Matching(first, "Map")[0].size() - 2), " 5"); // no-overwrite
    dynamic.ReleaseChunk(8, 0);
    // 8 vertices of 16 bytes move the write position to 128, so the next chunk does not touch data
    // the GPU may still be reading. That is what makes the no-overwrite map allowed.
    EXPECT_EQ(dynamic.GetVertexOffset(), 128u);
    // 900 KB used, 200 KB wanted: a discard and the start of the buffer.
    dynamic.SetVertexOffset(900 * 1024);
    Take();
    ASSERT_TRUE(dynamic.GetChunk(mask, 200 * 1024 / 16, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    const Lines second = Matching(Take(), "Map");
    ASSERT_EQ(second.size(), 1u);
    // 4 is the discard map: the driver supplies fresh memory, so writing from offset 0 does not
    // disturb draws still under way.
    EXPECT_EQ(second[0].substr(second[0].size() - 2), " 4");
    EXPECT_EQ(dynamic.GetFirstVertex(), 0);
    dynamic.ReleaseChunk(3, 0);
    // The position advances by the 3 vertices used, 48 bytes, and not by the 12800 reserved.
    // Asking for too much costs no space once the chunk is released.
    EXPECT_EQ(dynamic.GetVertexOffset(), 48u);
}

TEST_F(D3D11DeviceTest, TopologiesFollowTessellation)
{
    struct Case
    {
        int topology;
        uint32_t normal, tessellation;
    };
    const Case cases[] = {{0, 4, 35}, {1, 5, 0}, {2, 4, 36}, {3, 2, 34}, {4, 3, 0}, {5, 1, 33}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetTopologyD3D11(c.topology, false), c.normal) << c.topology;
        EXPECT_EQ(GetTopologyD3D11(c.topology, true), c.tessellation) << c.topology;
    }
    Create();
    HullShaderD3D11 hs(EncodeProgramText("hs_5_0\n", VertexProgram()).c_str());
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    programs[kShaderHull] = &hs;
    device->SetShadersOnRenderThread(programs, params, nullptr);
    Take();
    // Quads under a hull program draw as 4-point patches; a line strip cannot be drawn.
    EXPECT_TRUE(device->SetTopology(kPrimitiveQuads));
    EXPECT_FALSE(device->SetTopology(kPrimitiveLineStrip));
    EXPECT_TRUE(device->SetTopology(kPrimitiveQuads));
    // One call for three requests. The refused line strip sends nothing and leaves the remembered
    // topology alone, so the third request counts as a repeat.
    EXPECT_EQ(Take(), Lines{"IASetPrimitiveTopology 36"});
}

TEST_F(D3D11DeviceTest, ImmediateBatchesAreCutAtAPrimitiveBoundaryAndQuadsIndexed)
{
    Create();
    const std::vector<uint8_t> vs = VertexProgram();
    // Drawing needs an input layout, and a layout is found by the signature of the current vertex
    // program. No program is set here, so the signature is given to the device directly.
    device->SetCurrentInputSignature(device->RegisterInputSignature(vs.data(), vs.size()));
    device->ImmediateBegin(kPrimitiveTriangles);
    // 8190 vertices are 2730 whole triangles. The batch is then full but not drawn yet: the draw
    // comes with the next vertex.
    for (int i = 0; i < 8190; ++i)
        device->ImmediateVertex(float(i), 0, 0);
    Take();
    EXPECT_EQ(device->GetImmediateVertexCount(), 8190u);
    device->ImmediateVertex(1, 2, 3); // the 8191st
    const Lines cut = Take();
    EXPECT_EQ(Matching(cut, "Draw"), Lines{"Draw 8190 0"});
    // The buffer has room for 8192 vertices of 124 bytes each, which is 1015808.
    EXPECT_EQ(Matching(cut, "CreateBuffer 1015808"), Lines{"CreateBuffer 1015808 usage 2 bind 1 cpu 65536 misc 0 stride 0"});
    // The vertex that caused the cut is not lost but becomes the first one of the next batch.
    EXPECT_EQ(device->GetImmediateVertexCount(), 1u);
    // No colour in the batch: the fixed-function state has no vertex colour.
    EXPECT_EQ(device->GetFixedFunctionState().noVertexColor, 1);
    device->ImmediateEnd();
    Take();

    // Six quad vertices draw one quad and count 2 primitives; after the 8191
    // vertices written (1015684 bytes) their 744 bytes do not fit: a
    // discard, and the quad starts at vertex 0.
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateColor(1, 0, 0, 1);
    for (int i = 0; i < 6; ++i)
        device->ImmediateVertex(float(i), 1, 0);
    device->ImmediateEnd();
    const Lines quads = Take();
    // Of the six vertices only the first four form a quad, drawn as two triangles with 6 indices;
    // the two left over are not drawn.
    EXPECT_EQ(Matching(quads, "DrawIndexed"), Lines{"DrawIndexed 6 0 0"});
    ASSERT_EQ(Matching(quads, "Map").size(), 1u);
    EXPECT_EQ(Matching(quads, "Map")[0].substr(Matching(quads, "Map")[0].size() - 2), " 4");
    // An immutable index buffer filled once for all quads: 196560 bytes are 98280 indices of 16
    // bits, enough for 16380 quads. Their 65520 vertices stay within what a 16-bit index can
    // reach.
    EXPECT_EQ(Matching(quads, "CreateBuffer"), Lines{"CreateBuffer 196560 usage 1 bind 2 cpu 0 misc 0 stride 0 with data"});
    // Giving a colour inside the batch is enough to make the fixed-function program read vertex
    // colours, unlike in the batch before.
    EXPECT_EQ(device->GetFixedFunctionState().noVertexColor, 0);

    // Texture units outside 0-7, negative ones too, are refused.
    for (int unit : {8, -1})
    {
        // The count is taken before each call and only its growth is checked, so messages from
        // other parts of the test do not matter.
        const int before = GfxLog::CountContaining("Invalid unit for texcoord");
        device->ImmediateTexCoord(unit, 1, 2, 3);
        EXPECT_EQ(GfxLog::CountContaining("Invalid unit for texcoord"), before + 1) << unit;
    }
}

TEST_F(D3D11DeviceTest, InputLayoutsShareSignaturesAndKeepSkinnedApart)
{
    Create();
    // Two separate byte arrays with equal contents. Sharing the id shows that signatures are
    // compared by content and not by address.
    const std::vector<uint8_t> a = VertexProgram(), b = VertexProgram();
    const int id = device->RegisterInputSignature(a.data(), a.size());
    EXPECT_EQ(device->RegisterInputSignature(b.data(), b.size()), id);
    const std::vector<uint8_t> pixel = PixelProgram();
    EXPECT_NE(device->RegisterInputSignature(pixel.data(), pixel.size()), id);
    // Each entry holds stream, offset, format and number of components. Entries left at zero have
    // no components and count as absent.
    ChannelInfo channels[kShaderChannelCount] = {};
    channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat16, 2};
    Take();
    InputLayoutCacheD3D11& layouts = device->GetInputLayouts();
    // The last argument is part of the cache key. With 2 the layout gains the blend elements, so
    // plain and skinned draws of one mesh must not share a layout.
    ID3D11InputLayout* plain = layouts.GetInputLayout(channels, id, 0);
    ID3D11InputLayout* skinned = layouts.GetInputLayout(channels, id, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(skinned, nullptr);
    EXPECT_NE(plain, skinned);
    EXPECT_EQ(layouts.GetInputLayout(channels, id, 0), plain);
    const Lines made = Matching(Take(), "CreateInputLayout");
    ASSERT_EQ(made.size(), 2u);
    // The absent normal reads stream 0 at offset 0 in its template format;
    // the half-float coordinates are R16G16_FLOAT (34).
    EXPECT_EQ(made[0], "CreateInputLayout POSITION0:6@0+0 NORMAL0:6@0+0 COLOR0:28@0+0 TEXCOORD0:34@0+12 TEXCOORD1:16@0+0 TANGENT0:2@0+0");
    // The blend data comes from a second stream: two float weights in 8 bytes, followed by two
    // integer indices at offset 8.
    EXPECT_NE(made[1].find(" BLENDWEIGHT0:16@1+0 BLENDINDICES0:18@1+8"), std::string::npos) << made[1];
    // The name carries the number of elements, six for the layout without blend data.
    EXPECT_EQ(plain->GetDebugName(), "InputLayout-6");
    EXPECT_EQ(layouts.GetInputLayout(channels, 0, 0), nullptr);
}

namespace
{
// Two streams: positions (12 bytes) in stream 0, uv0 (8 bytes) in stream 1.
struct MeshData
{
    std::vector<uint8_t> bytes;
    VertexBufferData data;
    // Lays the vertices out by stream and not interleaved: all positions first, then all texture
    // coordinates, 12 + 8 = 20 bytes a vertex. For 10 vertices stream 1 begins at byte 120.
    explicit MeshData(int vertices)
    {
        bytes.resize(size_t(vertices) * 20);
        // A pattern that does not repeat within 256 bytes, so a stream copied from a wrong offset
        // would not compare equal by chance.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 3);
        data.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelTexCoord0] = {1, 0, kChannelFormatFloat, 2};
        data.streams[0] = {kShaderChannelsVertex, 0, 12};
        data.streams[1] = {kShaderChannelsTexCoord0, uint32_t(vertices) * 12, 8};
        // Points into the bytes member, so the object has to stay alive while its data is used. It
        // should not be copied either: the copy's pointer would still lead to the original.
        data.buffer = bytes.data();
        data.bufferSize = int(bytes.size());
        data.vertexCount = vertices;
    }
};
} // namespace

TEST_F(D3D11DeviceTest, StaticStreamsGoThroughStagingAndReadBackEqual)
{
    Create();
    VBO* vbo = device->CreateVBO();
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(device->GetFirstVBO(), vbo);
    MeshData mesh(10);
    // Each stream gets a buffer on the GPU and a staging buffer of the same size. The bytes are
    // written to the staging one and copied across, which is why two CopyResource calls are
    // expected: 120 bytes for 10 positions and 80 for 10 coordinates.
    vbo->UpdateVertexData(mesh.data);
    const Lines calls = Take();
    EXPECT_EQ(Matching(calls, "CreateBuffer"),
              (Lines{"CreateBuffer 120 usage 0 bind 1 cpu 0 misc 0 stride 0", "CreateBuffer 120 usage 3 bind 0 cpu 65536 misc 0 stride 0",
                     "CreateBuffer 80 usage 0 bind 1 cpu 0 misc 0 stride 0", "CreateBuffer 80 usage 3 bind 0 cpu 65536 misc 0 stride 0"}));
    EXPECT_EQ(Matching(calls, "CopyResource").size(), 2u);
    auto* d3d = static_cast<VBOD3D11*>(vbo);
    EXPECT_EQ(d3d->GetStreamBuffer(0)->GetContents(), std::vector<uint8_t>(mesh.bytes.begin(), mesh.bytes.begin() + 120));
    EXPECT_EQ(d3d->GetStreamBuffer(1)->GetContents(), std::vector<uint8_t>(mesh.bytes.begin() + 120, mesh.bytes.end()));
    EXPECT_EQ(d3d->GetStreamBuffer(0)->GetDebugName(), "VertexBuffer-120");
    // 120 + 80: the staging copies are not counted.
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 200);
    device->DeleteVBO(vbo);
    // Deleting a mesh buffer also takes it off the device's list. An entry left there would point
    // to freed memory.
    EXPECT_EQ(device->GetFirstVBO(), nullptr);
}

TEST_F(D3D11DeviceTest, MeshDrawsTable)
{
    Create();
    const std::vector<uint8_t> vsBytes = VertexProgram();
    device->SetCurrentInputSignature(device->RegisterInputSignature(vsBytes.data(), vsBytes.size()));
    VBO* vbo = device->CreateVBO();
    MeshData mesh(8);
    vbo->UpdateVertexData(mesh.data);
    // Eight indices that form two quads. The mesh has 8 vertices and no colour channel, which the
    // first draw depends on.
    std::vector<uint16_t> quads = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBufferData indices;
    indices.indices = quads.data();
    indices.count = 8;
    // One bit for each topology the indices are used with.
    indices.hasTopologies = 1u << kPrimitiveQuads;
    vbo->UpdateIndexData(indices);
    Take();

    // A shader reading colour from a mesh without: the white stream at the
    // last free stream (3), stride 4, and a layout reading it there.
    VertexChannelBindings reads;
    reads.Bind(kShaderChannelColor, kVertexCompColor);
    vbo->DrawVBO(reads, 0, 8, kPrimitiveTriangles, 0, 8);
    const Lines colored = Take();
    const Lines streams = Matching(colored, "IASetVertexBuffers 3");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_NE(streams[0].find(" stride 4 offset 0"), std::string::npos);
    const Lines layout = Matching(colored, "CreateInputLayout");
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_NE(layout[0].find("COLOR0:28@3+0"), std::string::npos) << layout[0];
    // The missing colour only adds a stream. The mesh's own 8 indices are drawn unchanged.
    EXPECT_EQ(Matching(colored, "DrawIndexed"), Lines{"DrawIndexed 8 0 0"});

    // Quads without tessellation are expanded into the shared buffer: 12 indices.
    VertexChannelBindings plain;
    vbo->DrawVBO(plain, 0, 8, kPrimitiveQuads, 0, 8);
    const Lines expanded = Take();
    // Each quad becomes two triangles: 2 quads x 6 indices = 12. They are written to a dynamic
    // buffer that other draws share, not to the mesh's own index buffer.
    EXPECT_EQ(Matching(expanded, "DrawIndexed"), Lines{"DrawIndexed 12 0 0"});
    EXPECT_EQ(Matching(expanded, "CreateBuffer"), Lines{"CreateBuffer 32768 usage 2 bind 2 cpu 65536 misc 0 stride 0"});

    // 70000 custom indices draw as 64000, after the 12 already written.
    std::vector<uint16_t> many(70000, 1);
    vbo->DrawCustomIndexed(plain, many.data(), 70000, kPrimitiveTriangles, 0, 8, 8);
    const Lines custom = Take();
    // 64000 indices of 16 bits need 128000 bytes, more than the shared buffer's 32768. A larger
    // buffer takes its place and is filled from the beginning, so the draw starts at index 0.
    EXPECT_EQ(Matching(custom, "CreateBuffer"), Lines{"CreateBuffer 128000 usage 2 bind 2 cpu 65536 misc 0 stride 0"});
    EXPECT_EQ(Matching(custom, "DrawIndexed"), Lines{"DrawIndexed 64000 0 0"});

    // Under a hull program quads are 4-point patches of the mesh's own indices.
    HullShaderD3D11 hs(EncodeProgramText("hs_5_0\n", VertexProgram()).c_str());
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    programs[kShaderHull] = &hs;
    device->SetShadersOnRenderThread(programs, params, nullptr);
    vbo->DrawVBO(plain, 0, 8, kPrimitiveQuads, 0, 8);
    const Lines patches = Take();
    // Format 57 is the 16-bit index format. No expansion happens here: the mesh's own buffer is
    // bound and all 8 indices are drawn, four to a patch.
    EXPECT_EQ(Matching(patches, "IASetIndexBuffer"),
              Lines{"IASetIndexBuffer #" + std::to_string(static_cast<VBOD3D11*>(vbo)->GetIndexBuffer()->GetID()) + " 57 0"});
    EXPECT_EQ(Matching(patches, "IASetPrimitiveTopology"), Lines{"IASetPrimitiveTopology 36"});
    EXPECT_EQ(Matching(patches, "DrawIndexed"), Lines{"DrawIndexed 8 0 0"});
    device->DeleteVBO(vbo);
}

TEST_F(D3D11DeviceTest, FixedFunctionDrawsFillTheGeneratedProgramsBuffers)
{
    Create();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    device->SetColor(color);
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    device->SetBlendState(device->CreateBlendState(blend), 0.375f);
    device->PrepareForDraw(false);
    // No program is set, so the draw has used the generated pair. Looking it up by the current
    // state gives that same record.
    const FixedFunctionProgramD3D11* ff = device->FindFixedFunctionShaders(device->GetFixedFunctionState());
    ASSERT_NE(ff->vertexShader, nullptr);
    EXPECT_EQ(ff->vertexShader->GetDebugName(), "FixedFunctionVS-" + std::to_string(ff->vertexBlob.size()));
    ID3D11Buffer* vs = GetD3D11Context()->GetBoundConstantBuffer(kD3D11StageVertex, 0);
    ID3D11Buffer* ps = GetD3D11Context()->GetBoundConstantBuffer(kD3D11StagePixel, 0);
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    // The sizes are those of the tables the generated programs declare, 63 and 10 rows of 16
    // bytes. The offsets checked below are positions in these tables and change with them.
    EXPECT_EQ(vs->GetContents().size(), 1008u);
    EXPECT_EQ(ps->GetContents().size(), 160u);
    // No vertex colour: the colour at 128; the alpha reference at 128 of the pixel buffer.
    EXPECT_EQ(Floats(vs->GetContents(), 128, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(Floats(ps->GetContents(), 128, 1), (std::vector<float>{0.375f}));
    // A fresh device's matrices are identities: so is the MVP (column-major, 64 bytes at 0).
    const std::vector<float> mvp = Floats(vs->GetContents(), 0, 16);
    EXPECT_EQ(mvp, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Keys that differ only above the unit count share the program.
    const size_t programs = device->GetFixedFunctionProgramCount();
    // The copy differs in combiner 5 only, which lies above the number of units in use. The lookup
    // must give the same record and must not add a new one.
    FixedFunctionStateD3D11 other = device->GetFixedFunctionState();
    other.colorCombiners[5] = 1234;
    EXPECT_EQ(device->FindFixedFunctionShaders(other), ff);
    EXPECT_EQ(device->GetFixedFunctionProgramCount(), programs);
}

TEST_F(D3D11DeviceTest, MaterialPropertiesReachTheProgramsBuffers)
{
    Create();
    InstallSheetPropertyAccess();
    VertexShaderD3D11 vs(EncodeProgramText("vs_4_0\n", VertexProgram()).c_str());
    PixelShaderD3D11 ps(EncodeProgramText("ps_4_0\n", PixelProgram()).c_str());
    GpuProgramParameters psParams;
    // Two rows of 16 bytes, one for each vector. The device registers a buffer of the same name
    // and size, so that property values find their place in it.
    const int cb = psParams.AddConstantBuffer("KavioProps", 32);
    psParams.AddVectorParam(0, 0, 4, "_Tint", cb, nullptr);
    psParams.AddVectorParam(16, 0, 4, "_Strength", cb, nullptr);
    psParams.MakeReady();
    const int cbName = ShaderPropertyName("KavioProps").GetID();
    device->RegisterConstantBuffer(cbName, 32);
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    programs[kShaderVertex] = &vs;
    programs[kShaderFragment] = &ps;
    params[kShaderFragment] = &psParams;
    device->SetShadersOnRenderThread(programs, params, nullptr);

    // All values of the block lie in one array: the first four belong to _Tint, the fifth to
    // _Strength. The offsets in the records count floats in this array and not bytes.
    const float values[5] = {0.5f, 0.25f, 1, 1, 2.5f};
    MaterialPropertyBlockRecord records[2];
    records[0].nameID = ShaderPropertyName("_Tint").GetID();
    records[0].rows = 1;
    records[0].cols = 4;
    records[0].count = 1;
    records[0].offset = 0;
    records[1].nameID = ShaderPropertyName("_Strength").GetID();
    records[1].rows = 1;
    records[1].cols = 1; // one component
    records[1].count = 1;
    records[1].offset = 4;
    MaterialPropertyBlockView block;
    block.records = records;
    block.recordCount = 2;
    block.values = values;
    block.valueCount = 5;
    device->SetMaterialProperties(block);
    device->PrepareForDraw(false);
    ID3D11Buffer* buffer = GetD3D11Context()->GetBoundConstantBuffer(kD3D11StagePixel, 0);
    ASSERT_NE(buffer, nullptr);
    // _Strength supplies one component for a row of four, and the other three are 0. They do not
    // take over whatever follows in the value array.
    EXPECT_EQ(Floats(buffer->GetContents(), 0, 8), (std::vector<float>{0.5f, 0.25f, 1, 1, 2.5f, 0, 0, 0}));
    // Preparing the draw uses the entries up, so they do not reach the next draw a second time.
    EXPECT_TRUE(device->GetPendingPropertyEntries().empty());
}

TEST_F(D3D11DeviceTest, FunctionLinkingGraphsForTwoKeysAndTheFallBackToBytecode)
{
    // Set before Create(), so that the device is made on a system that offers the shader compiler.
    system.hasShaderCompiler = true;
    Create();
    // The player carries no library; the test's modules are named texts.
    const std::string library = "main-library";
    std::vector<std::string> names;
    const void* data[32];
    size_t sizes[32];
    for (int i = 0; i < 32; ++i)
        names.push_back("texture-" + std::to_string(i));
    // The pointers are taken in a second loop, after the vector is complete. Growing it moves the
    // strings, and short ones carry their characters inside the object, so pointers taken during
    // the first loop could be left dangling.
    for (int i = 0; i < 32; ++i)
    {
        data[i] = names[size_t(i)].data();
        sizes[i] = names[size_t(i)].size();
    }
    FunctionLinkingLibraryD3D11& lib = FunctionLinkingLibraryD3D11::Get();
    ASSERT_TRUE(lib.Load(library.data(), library.size(), data, sizes));
    const Lines bindings = Matching(Take(), "BindConstantBufferByName");
    // Loading binds both constant buffers of the main module to slot 0, one for each stage. The 32
    // texture modules get no binding.
    EXPECT_EQ(bindings, (Lines{"BindConstantBufferByName main-library KavioFFVertex 0 0",
                               "BindConstantBufferByName main-library KavioFFPixel 0 0"}));

    struct Case
    {
        FixedFunctionStateD3D11 key;
        Lines vsNodes, vsLinks, psNodes, psLinks;
    };
    FixedFunctionStateD3D11 plain;
    plain.Reset();
    FixedFunctionStateD3D11 textured = plain;
    textured.noVertexColor = 0;
    textured.unitCount = 1;
    textured.colorCombiners[0] = textured.alphaCombiners[0] = 0x01010103; // texture x primary
    // A link reads "node.parameter->node.parameter", with nodes numbered in the order of the list
    // beside it and -1 for a return value. In the plain vertex graph "1.-1->2.0" feeds the uniform
    // colour into the saturation, and "0.0->3.0" feeds the input position into the transformation.
    // Inserting a node renumbers every link that touches the nodes after it.
    const Case cases[] = {
        {plain,
         {"input vertex:POSITION:4", "LoadVertexColorUniform", "Saturate4", "TransformVertex",
          "output ocolor:COLOR0:4 overtex:SV_POSITION:4"},
         {"1.-1->2.0", "0.0->3.0", "2.-1->4.0", "3.-1->4.1"},
         {"input icolor:COLOR0:4", "LoadVertexColor", "output ocolor:SV_Target:4"},
         {"0.0->1.0", "1.-1->2.0"}},
        {textured,
         {"input vertex:POSITION:4 vertexColor:COLOR:4 uv0:TEXCOORD0:4", "LoadVertexColor", "Saturate4",
          "MultiplyUV0", "TransformVertex", "output ocolor:COLOR0:4 ouv0:TEXCOORD0:4 overtex:SV_POSITION:4"},
         {"0.1->1.0", "1.-1->2.0", "0.2->3.0", "0.0->4.0", "2.-1->5.0", "3.-1->5.1", "4.-1->5.2"},
         {"input icolor:COLOR0:4 uv0:TEXCOORD0:4", "LoadTex0", "CombModulate", "output ocolor:SV_Target:4"},
         {"0.1->1.0", "1.-1.rgba->2.0.rgba", "0.0.rgba->2.1.rgba", "2.-1->3.0"}},
    };
    for (const Case& c : cases)
    {
        FixedFunctionProgramD3D11 p;
        ID3D11FunctionLinkingGraph* vsGraph = nullptr;
        ID3D11FunctionLinkingGraph* psGraph = nullptr;
        GfxLog::Plain();
        GfxLog::Listen();
        // The layer links nothing: both come back empty, with the messages.
        EXPECT_TRUE(LinkFixedFunctionVertexShader(c.key, p, nullptr, &vsGraph).empty());
        EXPECT_TRUE(LinkFixedFunctionPixelShader(c.key, p, nullptr, &psGraph).empty());
        ASSERT_NE(vsGraph, nullptr);
        ASSERT_NE(psGraph, nullptr);
        EXPECT_EQ(vsGraph->GetNodes(), c.vsNodes);
        EXPECT_EQ(vsGraph->GetLinks(), c.vsLinks);
        EXPECT_EQ(psGraph->GetNodes(), c.psNodes);
        EXPECT_EQ(psGraph->GetLinks(), c.psLinks);
        EXPECT_EQ(GfxLog::Plain(), "\nDX11: Failed to link FF VS: the layer links no graphs\n"
                                   "\nDX11: Failed to link FF PS: the layer links no graphs\n");
        vsGraph->Release();
        psGraph->Release();
    }
    // A program made with the library loaded falls back to the bytecode generators.
    FixedFunctionProgramD3D11* program = device->FindFixedFunctionShaders(textured);
    EXPECT_NE(program->vertexShader, nullptr);
    EXPECT_NE(program->pixelShader, nullptr);
    // The library is a single object shared by the whole process. Left loaded, it would change how
    // later tests get their fixed-function programs.
    lib.Teardown();
}

TEST_F(D3D11DeviceTest, GeometryRoutesCoordinateSetsToFixedFunctionUnits)
{
    Create();
    // Unit 0 generates (sphere map: 1 + 7 = 8), unit 1 reads what the geometry routes.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetTextureTransform(0, kTexDim2D, 1, true, identity);
    VertexChannelBindings channels;
    // Routes the mesh's second coordinate set to unit 1. Unit 0 is not mentioned, so its generated
    // coordinates must survive the call.
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1);
    device->ApplyVertexChannels(kShaderChannelsVertex | kShaderChannelsTexCoord1, &channels);
    // Four bits for each unit: 8 for the generated coordinates of unit 0, and 1 in the next four
    // bits for unit 1, together 0x18.
    EXPECT_EQ(device->GetFixedFunctionState().texCoordSources, uint64_t(8) | uint64_t(1) << 4);
    // The channel mask contains no colour, so the state is marked as having no vertex colour.
    EXPECT_EQ(device->GetFixedFunctionState().noVertexColor, 1);
}

TEST_F(D3D11DeviceTest, RenderTargetBindingAndSurfaceLifetimes)
{
    Create();
    // A back buffer has to exist, because destroying the bound target falls back to it. Its size
    // differs from the 16 x 16 surfaces, so the width tells which of them is bound.
    MakeSwapChain(64, 32);
    RenderSurfaceHandle color = device->CreateColorSurface(TextureID(50), 16, 16, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(51), 16, 16, 1, 2, 2, 0);
    ASSERT_NE(color.object, nullptr);
    ASSERT_NE(depth.object, nullptr);
    Take();
    device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_EQ(Matching(Take(), "OMSetRenderTargets").size(), 1u);
    EXPECT_EQ(device->GetRenderTargetWidth(), 16);
    // The same set again: nothing reaches the API.
    device->SetRenderTargets(1, &color, depth, 0, -1);
    EXPECT_TRUE(Matching(Take(), "OMSetRenderTargets").empty());
    // An sRGB-write change rebinds with the other colour space's view (key 8).
    device->SetSRGBWrite(true);
    device->PrepareForDraw(false);
    const Lines rebound = Matching(Take(), "OMSetRenderTargets");
    ASSERT_EQ(rebound.size(), 1u);
    const auto* surface = static_cast<RenderSurfaceD3D11*>(color.object);
    EXPECT_NE(rebound[0].find("#" + std::to_string(surface->targetViews[1].view->GetID())), std::string::npos);
    // Destroying the bound target warns and binds the back buffer.
    const int before = GfxLog::CountContaining("RenderTexture warning: Destroying active render texture.");
    device->DestroySurface(color);
    EXPECT_EQ(GfxLog::CountContaining("RenderTexture warning: Destroying active render texture."), before + 1);
    // The call clears the caller's handle, so the destroyed surface cannot be reached through it
    // by accident.
    EXPECT_EQ(color.object, nullptr);
    EXPECT_EQ(device->GetBoundColorSurface(0).object, &GetBackBufferColorSurfaceD3D11());
    EXPECT_EQ(device->GetRenderTargetWidth(), 64);
    device->DestroySurface(depth);
}

TEST_F(D3D11DeviceTest, StereoSettingIsClearedWithoutSideBySide)
{
    Create();
    for (bool sideBySide : {false, true})
    {
        // Set to true for each round, because the first creation clears it through the pointer in
        // the request. Without side-by-side output the player setting is switched off; with it the
        // setting stays.
        bool stereo = true;
        SwapChainRequestD3D11 r;
        r.width = 32;
        r.height = 32;
        r.playerStereo = &stereo;
        r.sideBySideStereo = sideBySide;
        int results[4];
        ASSERT_TRUE(CreateD3D11SwapChain(*device, r, results));
        EXPECT_EQ(stereo, sideBySide);
    }
}

TEST_F(D3D11DeviceTest, StereoCompositionModes)
{
    Create();
    MakeSwapChain(32, 32);
    RenderSurfaceHandle left = device->CreateColorSurface(TextureID(60), 16, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle right = device->CreateColorSurface(TextureID(61), 16, 8, 1, 1, 2, 0, 0);
    auto* l = static_cast<RenderSurfaceD3D11*>(left.object);
    auto* r = static_cast<RenderSurfaceD3D11*>(right.object);
    static_cast<ID3D11Texture2D*>(l->texture)->Fill(0, 0x11111111u);
    static_cast<ID3D11Texture2D*>(r->texture)->Fill(0, 0x22222222u);
    // A two-slice back buffer stands in for the native stereo chain's.
    D3D11_TEXTURE2D_DESC d = {32, 32, 1, 2, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET, 0, 0};
    ID3D11Texture2D* array = nullptr;
    ASSERT_EQ(GetD3D11Device()->CreateTexture2D(&d, nullptr, &array), S_OK);
    RenderSurfaceD3D11& back = GetBackBufferColorSurfaceD3D11();
    ID3D11Resource* chain = back.texture;
    // The surface's texture is exchanged while the composition is examined. The chain's own
    // texture has to be put back before the array is released, or the back buffer surface would
    // point to a freed object.
    back.texture = array;
    struct Case
    {
        int mode;
        uint32_t sub, x, y; // where the right eye's first texel lands
    };
    // The left eye lands at the origin of slice 0 in all four modes. The right eye goes to slice 1
    // in mode 1, to the right by the left eye's width of 16 in mode 2, and below it by its height
    // of 8 in modes 4 and 8. With one mip level the subresource number equals the slice.
    const Case cases[] = {{1, 1, 0, 0}, {2, 0, 16, 0}, {4, 0, 0, 8}, {8, 0, 0, 8}};
    for (const Case& c : cases)
    {
        // Both slices are emptied for each case, so an eye found in place was written by this mode
        // and not by the previous one.
        array->Fill(0, 0);
        array->Fill(1, 0);
        ComposeStereo(l, r, c.mode);
        EXPECT_EQ(array->ReadTexel(0, 0, 0), 0x11111111u) << c.mode;
        EXPECT_EQ(array->ReadTexel(c.sub, c.x, c.y), 0x22222222u) << c.mode;
    }
    array->Fill(0, 0);
    // Mode 3 is no combination of modes 1 and 2. It must leave the target as it was, including the
    // left eye's place.
    ComposeStereo(l, r, 3); // not a stereo mode
    EXPECT_EQ(array->ReadTexel(0, 0, 0), 0u);
    back.texture = chain;
    array->Release();
    device->DestroySurface(left);
    device->DestroySurface(right);
}

TEST_F(D3D11DeviceTest, TextureCombinersFillTheFixedFunctionState)
{
    Create();
    InstallSheetPropertyAccess();
    // More stages than units: no combiners.
    std::vector<ShaderLabTexEnv> many(size_t(gGraphicsCaps.maxTexUnits + 1));
    EXPECT_EQ(device->CreateTextureCombiners(int(many.size()), many.data(), nullptr, false, false).object, nullptr);
    // Cube and projective bits of unit 3 are cleared by a two-unit combiner set.
    AddTexture(*device, 70);
    // Leaves a cube bit on unit 3, above the two units the combiners use. If it stayed, the
    // state's key would differ for a texture that no stage reads.
    device->SetTexture(kShaderFragment, 3, 3, TextureID(70), kTexDimCube, 0);
    ASSERT_EQ(device->GetFixedFunctionState().cubeUnits, 1u << 3);
    ShaderLabTexEnv envs[2];
    // Only the second stage is changed. The first keeps the default combiners, and the state must
    // receive both as stored.
    envs[1].colorCombiner = 0x01010103;
    envs[1].alphaCombiner = 0x01050104;
    TextureCombinersHandle combiners = device->CreateTextureCombiners(2, envs, nullptr, true, false);
    ASSERT_NE(combiners.object, nullptr);
    device->SetTextureCombiners(combiners, nullptr);
    const FixedFunctionStateD3D11& ff = device->GetFixedFunctionState();
    EXPECT_EQ(ff.unitCount, 2);
    EXPECT_EQ(ff.colorCombiners[0], int(ShaderLabTexEnv::kDefaultColorCombiner));
    EXPECT_EQ(ff.alphaCombiners[0], int(ShaderLabTexEnv::kDefaultAlphaCombiner));
    EXPECT_EQ(ff.colorCombiners[1], 0x01010103);
    EXPECT_EQ(ff.alphaCombiners[1], 0x01050104);
    EXPECT_EQ(ff.cubeUnits, 0u);
    device->DeleteTextureCombiners(combiners);
    EXPECT_EQ(combiners.object, nullptr);
}

TEST_F(D3D11DeviceTest, TexturedQuadDrawsWithFixedFunctionAndRestoresTheMatrices)
{
    Create();
    InstallSheetPropertyAccess();
    AddTexture(*device, 80);
    ID3D11ShaderResourceView* view = device->GetTextures().Find(TextureID(80))->view;
    // An arbitrary matrix that is not the identity. The quad is drawn with matrices of its own,
    // and this one has to be back afterwards.
    float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    device->SetWorldMatrix(world);
    Take();
    const float uv[4] = {0, 0, 1, 1};
    device->DrawTexturedQuad(uv, 0.5f, view);
    const Lines calls = Take();
    // The view is bound for the draw and taken off again, because the caller owns it and may
    // release it next.
    EXPECT_EQ(Matching(calls, "PSSetShaderResources"),
              (Lines{"PSSetShaderResources 0 #" + std::to_string(view->GetID()), "PSSetShaderResources 0 #0"}));
    EXPECT_EQ(Matching(calls, "CreateSamplerState"), Lines{"CreateSamplerState filter 0x0 address 3 3 3 bias 0 aniso 0 compare 2"});
    EXPECT_EQ(Matching(calls, "DrawIndexed"), Lines{"DrawIndexed 6 0 0"});
    EXPECT_EQ(device->GetFixedFunctionState().unitCount, 1);
    EXPECT_EQ(device->GetFixedFunctionState().colorCombiners[0], int(ShaderLabTexEnv::kDefaultColorCombiner));
    EXPECT_EQ(std::vector<float>(device->GetWorldMatrix(), device->GetWorldMatrix() + 16), std::vector<float>(world, world + 16));
    // The view was bound directly and not under a texture id, so the cache must say "nothing".
    // Otherwise a later set of the texture remembered there would be skipped although the unit is
    // empty.
    EXPECT_EQ(device->GetTextureCache(kShaderFragment, 0), -1);
}

TEST_F(D3D11DeviceTest, LayoutForAChannelMaskInterleavesInStreamZero)
{
    Create();
    const std::vector<uint8_t> vs = VertexProgram();
    Take();
    // Works from the program's bytes and a mask of channels instead of a mesh description, packing
    // the channels in the mask's order into one stream. Channels outside the mask stay in the
    // layout at offset 0.
    ID3D11InputLayout* layout = device->GetInputLayouts().GetLayoutForChannelMask(
        kShaderChannelsVertex | kShaderChannelsColor | kShaderChannelsTexCoord0, vs.data(), vs.size(), 0);
    ASSERT_NE(layout, nullptr);
    // Position 12 bytes, colour 4, uv0 8: offsets 0, 12, 16.
    EXPECT_EQ(Matching(Take(), "CreateInputLayout"),
              Lines{"CreateInputLayout POSITION0:6@0+0 NORMAL0:6@0+0 COLOR0:28@0+12 TEXCOORD0:16@0+16 TEXCOORD1:16@0+0 TANGENT0:2@0+0"});
}

TEST_F(D3D11DeviceTest, AnExistingSwapChainIsReconfiguredUnlessTheSamplesChange)
{
    Create();
    MakeSwapChain(64, 48);
    Take();
    SwapChainRequestD3D11 r;
    r.width = 64;
    r.height = 48;
    r.antiAliasing = 1;
    // Size and samples are those of the existing chain, so only the window mode differs and the
    // chain can be kept.
    r.fullscreen = true;
    int results[4];
    ASSERT_TRUE(CreateD3D11SwapChain(*device, r, results));
    const Lines full = Take();
    EXPECT_TRUE(Matching(full, "CreateSwapChain").empty());
    const Lines resized = Matching(full, "ResizeTarget");
    // The target is resized twice, the second time with a refresh rate of 0/0, which leaves the
    // choice of the rate to DXGI.
    EXPECT_EQ(resized, (Lines{"ResizeTarget 64x48 refresh 60/1 format 28", "ResizeTarget 64x48 refresh 0/0 format 28"}));
    ASSERT_EQ(Matching(full, "SetFullscreenState").size(), 1u);
    EXPECT_EQ(Matching(full, "SetFullscreenState")[0].rfind("SetFullscreenState 1 #", 0), 0u);
    // Other samples: leave full screen, release, make a new chain.
    r.fullscreen = false;
    // The sample count of a chain is fixed when it is made and resizing cannot change it, so this
    // request needs a new chain. The old one has to leave full screen first, since DXGI does not
    // allow releasing a chain in full screen mode.
    r.antiAliasing = 4;
    ASSERT_TRUE(CreateD3D11SwapChain(*device, r, results));
    const Lines again = Take();
    EXPECT_EQ(Matching(again, "SetFullscreenState 0").size(), 1u);
    ASSERT_EQ(Matching(again, "CreateSwapChain").size(), 1u);
    EXPECT_NE(Matching(again, "CreateSwapChain")[0].find(" samples 4 "), std::string::npos);
}

namespace
{
// Packs in the order in which the model reads 8-bit RGBA texels: red in the lowest byte, alpha in
// the highest. The arguments are bytes, so larger values would wrap.
uint32_t Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
// Gives null when the id has no record and also when the record's texture is not a 2D one. The
// pointer is borrowed from the record and needs no Release.
ID3D11Texture2D* ModelTexture(GfxDeviceD3D11& device, TextureID id)
{
    const TextureRecordD3D11* record = device.GetTextures().Find(id);
    return record ? dynamic_cast<ID3D11Texture2D*>(record->texture) : nullptr;
}
} // namespace

TEST_F(D3D11DeviceTest, Texture2DLevelsGoThroughCachedStagingIntoTheModelAndAreReused)
{
    Create();
    // 2 x 2 RGBA32 and its 1 x 1 level.
    const uint8_t data[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 1, 2, 3, 4};
    device->UploadTexture2D(TextureID(300), kTexDim2D, data, sizeof data, 2, 2, kTexFormatRGBA32, 2, 0, 0, 0, 0);
    const Lines made = Matching(Take(), "CreateTexture2D");
    // The texture (default usage, shader-resource binding) and one staging
    // texture a level size (staging usage, CPU write).
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], "CreateTexture2D 2x2 mips 2 slices 1 format 28 samples 1 usage 0 bind 8 cpu 0 misc 0");
    EXPECT_EQ(made[1], "CreateTexture2D 2x2 mips 1 slices 1 format 28 samples 1 usage 3 bind 0 cpu 65536 misc 0");
    EXPECT_EQ(made[2], "CreateTexture2D 1x1 mips 1 slices 1 format 28 samples 1 usage 3 bind 0 cpu 65536 misc 0");
    ID3D11Texture2D* texture = ModelTexture(*device, TextureID(300));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->ReadTexel(0, 0, 0), Texel(10, 20, 30, 40));
    EXPECT_EQ(texture->ReadTexel(0, 1, 0), Texel(50, 60, 70, 80));
    EXPECT_EQ(texture->ReadTexel(0, 0, 1), Texel(90, 100, 110, 120));
    EXPECT_EQ(texture->ReadTexel(0, 1, 1), Texel(130, 140, 150, 160));
    EXPECT_EQ(texture->ReadTexel(1, 0, 0), Texel(1, 2, 3, 4));
    // Staging textures are kept by size and format. The second upload below finds both and creates
    // nothing.
    EXPECT_EQ(device->GetStagingUploader().GetStagingTextureCount(), 2u);

    // Again with new bytes: the same texture, the same staging textures.
    const uint8_t again[] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5};
    device->UploadTexture2D(TextureID(300), kTexDim2D, again, sizeof again, 2, 2, kTexFormatRGBA32, 2, 0, 0, 0, 0);
    EXPECT_TRUE(Matching(Take(), "CreateTexture2D").empty());
    // The object must stay the same and not only its contents, because views and bindings made
    // earlier refer to it.
    EXPECT_EQ(ModelTexture(*device, TextureID(300)), texture);
    EXPECT_EQ(texture->ReadTexel(0, 1, 1), Texel(6, 6, 6, 6));
    EXPECT_EQ(texture->ReadTexel(1, 0, 0), Texel(5, 5, 5, 5));

    // The texture binds as a pixel-shader resource.
    device->SetTexture(kShaderFragment, 0, 0, TextureID(300), kTexDim2D, 0);
    ID3D11ShaderResourceView* view = GetD3D11Context()->GetShaderResource(kD3D11StagePixel, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetResource(), texture);
}

TEST_F(D3D11DeviceTest, Texture2DFormatsArriveConvertedOrAsTheirBlocks)
{
    Create();
    // 16-bit words, little-endian: ARGB4444 A 15-12, R 11-8, G 7-4, B 3-0;
    // RGB565 R 15-11, G 10-5, B 4-0 widened by repeating the high bits.
    const uint16_t argb[4] = {0xF0F0, 0x8F00, 0x000F, 0xFFFF};
    device->UploadTexture2D(TextureID(301), kTexDim2D, reinterpret_cast<const uint8_t*>(argb), sizeof argb, 2, 2,
                            kTexFormatARGB4444, 1, 0, 0, 0, 0);
    // The first texel has channels that show the widening: red 16 of 31 becomes 128 + 4 = 132,
    // green 32 of 63 becomes 128 + 2 = 130, and blue 1 becomes 8. The other three are pure
    // colours.
    const uint16_t rgb[4] = {uint16_t(16 << 11 | 32 << 5 | 1), 0xF800, 0x07E0, 0x001F};
    device->UploadTexture2D(TextureID(302), kTexDim2D, reinterpret_cast<const uint8_t*>(rgb), sizeof rgb, 2, 2,
                            kTexFormatRGB565, 1, 0, 0, 0, 0);
    ID3D11Texture2D* a = ModelTexture(*device, TextureID(301));
    ID3D11Texture2D* b = ModelTexture(*device, TextureID(302));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ReadTexel(0, 0, 0), Texel(0, 255, 0, 255));
    EXPECT_EQ(a->ReadTexel(0, 1, 0), Texel(255, 0, 0, 0x88));
    EXPECT_EQ(a->ReadTexel(0, 0, 1), Texel(0, 0, 255, 0));
    EXPECT_EQ(a->ReadTexel(0, 1, 1), Texel(255, 255, 255, 255));
    EXPECT_EQ(b->ReadTexel(0, 0, 0), Texel(16 << 3 | 16 >> 2, 32 << 2 | 32 >> 4, 1 << 3 | 1 >> 2, 255));
    EXPECT_EQ(b->ReadTexel(0, 1, 0), Texel(255, 0, 0, 255));
    EXPECT_EQ(b->ReadTexel(0, 0, 1), Texel(0, 255, 0, 255));
    EXPECT_EQ(b->ReadTexel(0, 1, 1), Texel(0, 0, 255, 255));

    // One DXT1 block stays a block: its 8 bytes land in the BC1 texture.
    Take();
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x11, 0x22, 0x33, 0x44};
    device->UploadTexture2D(TextureID(303), kTexDim2D, block, sizeof block, 4, 4, kTexFormatDXT1, 1, 0, 0, 0, 0);
    const Lines made = Matching(Take(), "CreateTexture2D");
    ASSERT_FALSE(made.empty());
    // Format 71 is BC1. The block is not decoded on the CPU, so a 4 x 4 texture takes exactly the
    // 8 bytes supplied.
    EXPECT_EQ(made[0], "CreateTexture2D 4x4 mips 1 slices 1 format 71 samples 1 usage 0 bind 8 cpu 0 misc 0");
    ID3D11Texture2D* c = ModelTexture(*device, TextureID(303));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(c->SubresourceBytes(0), c->SubresourceBytes(0) + 8),
              std::vector<uint8_t>(block, block + 8));
}

TEST_F(D3D11DeviceTest, Texture2DUploadRefusesShortDataAndScalesOversizedSingleLevels)
{
    Create();
    // Two levels of 2 x 2 RGBA32 need 20 bytes: 19 make nothing.
    const uint8_t data[20] = {};
    // The length is checked against all levels together, 16 + 4 bytes, before anything is created.
    // One missing byte therefore leaves neither a texture nor a record.
    device->UploadTexture2D(TextureID(310), kTexDim2D, data, 19, 2, 2, kTexFormatRGBA32, 2, 0, 0, 0, 0);
    EXPECT_TRUE(Matching(Take(), "CreateTexture2D").empty());
    EXPECT_EQ(device->GetTextures().Find(TextureID(310)), nullptr);
    // Not 2D: refused.
    device->UploadTexture2D(TextureID(311), kTexDim3D, data, 20, 2, 2, kTexFormatRGBA32, 2, 0, 0, 0, 0);
    EXPECT_EQ(device->GetTextures().Find(TextureID(311)), nullptr);

    // 8 x 8 of one colour with no smaller level, above a maximum of 4: a
    // 4 x 4 texture holding the colour scaled down, never the 8 x 8 rows.
    gGraphicsCaps.maxTextureSize = 4;
    std::vector<uint8_t> big(8 * 8 * 4);
    for (size_t i = 0; i < big.size(); i += 4)
    {
        big[i] = 200;
        big[i + 1] = 100;
        big[i + 2] = 50;
        big[i + 3] = 255;
    }
    device->UploadTexture2D(TextureID(312), kTexDim2D, big.data(), int(big.size()), 8, 8, kTexFormatRGBA32, 1, 0, 0,
                            0, 0);
    const Lines made = Matching(Take(), "CreateTexture2D");
    ASSERT_FALSE(made.empty());
    // The first 24 characters cover the size and stop before the number of levels, which this
    // check leaves open.
    EXPECT_EQ(made[0].substr(0, 24), "CreateTexture2D 4x4 mips");
    ID3D11Texture2D* t = ModelTexture(*device, TextureID(312));
    ASSERT_NE(t, nullptr);
    // All source texels are equal, so any averaging gives the same colour back and the result does
    // not depend on the filter. Rows of the 8 x 8 picture copied unscaled would still pass by
    // colour, which is why the size is checked too.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(t->ReadTexel(0, x, y), Texel(200, 100, 50, 255)) << x << "," << y;
}

TEST_F(D3D11DeviceTest, CubeFacesGoToTheirSubresources)
{
    Create();
    // Six faces of 2 x 2 RGBA32 with their 1 x 1 level: 20 bytes a face.
    std::vector<uint8_t> data(6 * 20);
    // Each byte tells where it came from: 40 times the face, plus the texel's number from 0 to 3,
    // or plus 7 for the small level. The largest value, 5 * 40 + 7 = 207, still fits a byte.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 20; ++i)
            data[size_t(face * 20 + i)] = uint8_t(face * 40 + (i < 16 ? i / 4 : 7));
    device->UploadTextureCube(TextureID(320), data.data(), int(data.size()), 20, 2, kTexFormatRGBA32, 2, 0, 0);
    const Lines made = Matching(Take(), "CreateTexture2D");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0], "CreateTexture2D 2x2 mips 2 slices 6 format 28 samples 1 usage 0 bind 8 cpu 0 misc 4");
    ID3D11Texture2D* t = ModelTexture(*device, TextureID(320));
    ASSERT_NE(t, nullptr);
    for (uint32_t face = 0; face < 6; ++face)
    {
        const uint8_t v = uint8_t(face * 40);
        // Subresources count the levels of one face before the next face begins, so face f with
        // two levels starts at f * 2 and its small level is f * 2 + 1.
        EXPECT_EQ(t->ReadTexel(face * 2, 1, 0), Texel(v + 1, v + 1, v + 1, v + 1)) << face;
        EXPECT_EQ(t->ReadTexel(face * 2, 1, 1), Texel(v + 3, v + 3, v + 3, v + 3)) << face;
        EXPECT_EQ(t->ReadTexel(face * 2 + 1, 0, 0), Texel(v + 7, v + 7, v + 7, v + 7)) << face;
    }
    D3D11_VIEW_DESC viewDesc;
    device->GetTextures().Find(TextureID(320))->view->GetDesc(&viewDesc);
    // 9 is the cube view. A plain 2D array view would have another number and could not be sampled
    // as a cube.
    EXPECT_EQ(viewDesc.ViewDimension, 9u);
    EXPECT_EQ(viewDesc.MipLevels, 2u);
}

TEST_F(D3D11DeviceTest, CaptureGivesTheBottomRowFirstAndRefusesRectanglesOutsideTheTarget)
{
    Create();
    MakeSwapChain(8, 4);
    RenderSurfaceHandle none, back = device->GetScreenColorSurface();
    device->SetRenderTargets(1, &back, none, 0, -1);
    const float grey[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    device->Clear(1, grey, 1.0f, 0);
    auto* texture = static_cast<ID3D11Texture2D*>(GetBackBufferColorSurfaceD3D11().texture);
    ASSERT_NE(texture, nullptr);
    // The model's top row (y = 0) and bottom row (y = 3) marked at x = 1.
    texture->WriteTexel(0, 1, 0, Texel(1, 2, 3, 4));
    texture->WriteTexel(0, 1, 3, Texel(5, 6, 7, 8));
    Take();
    // Filled with 0xEE so that bytes the capture does not write can be told from black.
    std::vector<uint8_t> out(8 * 4 * 4, 0xEE);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 8, 4, out.data()));
    const Lines lines = Take();
    ASSERT_FALSE(Matching(lines, "CreateTexture2D").empty());
    EXPECT_EQ(Matching(lines, "CreateTexture2D")[0],
              "CreateTexture2D 8x4 mips 1 slices 1 format 28 samples 1 usage 3 bind 0 cpu 131072 misc 0");
    // Output row 0 is the bottom row; cleared texels are the clear colour's bytes.
    const uint8_t g[4] = {uint8_t(std::lround(0.2 * 255)), uint8_t(std::lround(0.4 * 255)),
                          uint8_t(std::lround(0.6 * 255)), 255};
    // A row has 8 x 4 = 32 bytes, so offset 4 is x = 1 in the first output row, and 3 * 32 + 4 is
    // the same column in the last one.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8), (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 3 * 32 + 4, out.begin() + 3 * 32 + 8),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), std::vector<uint8_t>(g, g + 4));

    // A rectangle counted from the bottom: (1, 3, 1, 1) is the model's top row.
    uint8_t one[4] = {};
    // The rectangle's y also counts upwards: row 3 from the bottom of a target with 4 rows is row
    // 0 of the model.
    ASSERT_TRUE(device->CaptureScreenshot(1, 3, 1, 1, one));
    EXPECT_EQ(std::vector<uint8_t>(one, one + 4), (std::vector<uint8_t>{1, 2, 3, 4}));

    Take();
    // Outside the target: refused, nothing written.
    std::vector<uint8_t> untouched(4 * 4 * 4, 0xEE);
    // Each call breaks one edge: 6 + 4 is beyond the width of 8, 1 + 4 is beyond the height of 4,
    // and the last one begins left of the target. The refusal comes before a staging texture is
    // made.
    EXPECT_FALSE(device->CaptureScreenshot(6, 0, 4, 4, untouched.data()));
    EXPECT_FALSE(device->CaptureScreenshot(0, 1, 8, 4, untouched.data()));
    EXPECT_FALSE(device->CaptureScreenshot(-1, 0, 2, 2, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0xEE));
    EXPECT_TRUE(Matching(Take(), "CreateTexture2D").empty());
}

TEST_F(D3D11DeviceTest, ReadbackWritesArgbPixelsIntoTheImageAndRefusesDestinationsOutsideIt)
{
    Create();
    MakeSwapChain(8, 4);
    // A 4 x 4 render texture as the target.
    RenderSurfaceHandle rt = device->CreateColorSurface(TextureID(330), 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    ASSERT_NE(rt.object, nullptr);
    RenderSurfaceHandle none;
    device->SetRenderTargets(1, &rt, none, 0, -1);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(1, black, 1.0f, 0);
    auto* texture = dynamic_cast<ID3D11Texture2D*>(static_cast<RenderSurfaceD3D11*>(rt.object)->texture);
    ASSERT_NE(texture, nullptr);
    texture->WriteTexel(0, 0, 3, Texel(10, 20, 30, 40)); // the bottom-left texel

    // 3 x 2 ARGB32 image, a 2 x 1 rectangle from the target's bottom-left
    // into the image at (1, 1).
    std::vector<uint8_t> pixels(3 * 2 * 4, 0xEE);
    // 12 is the length of a row in bytes, three pixels of four bytes.
    ImageReference image(3, 2, 12, kTexFormatARGB32, pixels.data());
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 2, 1, 1, 1));
    // Pixel (1, 1) starts at 12 + 4 = byte 16. ARGB32 stores alpha first, so the texel (10, 20,
    // 30, 40) arrives as 40, 10, 20, 30. The next pixel is the cleared black with alpha 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 16, pixels.begin() + 20), (std::vector<uint8_t>{40, 10, 20, 30}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 20, pixels.begin() + 24), (std::vector<uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 16), std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(pixels[12], 0xEE);

    // Destination reaching past the image, source past the target: refused, untouched.
    std::vector<uint8_t> before = pixels;
    // The first call writes columns 2 and 3 of an image that is 3 wide. The second reads columns 3
    // and 4 of a target that is 4 wide. Neither may copy the part that would fit.
    EXPECT_FALSE(device->ReadbackImage(image, 0, 0, 2, 1, 2, 1));
    EXPECT_FALSE(device->ReadbackImage(image, 3, 0, 2, 1, 0, 0));
    EXPECT_EQ(pixels, before);
    // The surface is taken off the device first, because destroying a bound target logs a warning
    // and rebinds the back buffer.
    device->SetRenderTargets(1, &none, none, 0, -1);
    device->DestroySurface(rt);
}

TEST_F(D3D11DeviceTest, ResolveChecksItsSurfacesAndCopiesSingleSampledOnes)
{
    Create();
    MakeSwapChain(8, 4);
    RenderSurfaceHandle a = device->CreateColorSurface(TextureID(340), 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceHandle b = device->CreateColorSurface(TextureID(341), 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceHandle small = device->CreateColorSurface(TextureID(342), 2, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = device->CreateDepthSurface(TextureID(344), 4, 4, 1, 2, 24, 0);
    ASSERT_TRUE(a.object && b.object && small.object && depth.object);
    // Surfaces of another format and another dimension, made by hand (the
    // device makes 2D RGBA8 ones).
    RenderSurfaceD3D11 other = *static_cast<RenderSurfaceD3D11*>(b.object);
    other.format = kRTFormatARGBHalf;
    RenderSurfaceD3D11 cube = *static_cast<RenderSurfaceD3D11*>(b.object);
    cube.dimension = 4;
    struct Case
    {
        RenderSurfaceHandle source, destination;
        const char* message;
    };
    const Case cases[] = {
        {a, depth, "RenderTexture: Resolving non-color surfaces."},
        {a, RenderSurfaceHandle(&cube), "RenderTexture: Resolving surfaces of different types."},
        {a, RenderSurfaceHandle(&other), "RenderTexture: Resolving surfaces of different formats."},
        {a, small, "RenderTexture: Resolving surfaces of different sizes."},
    };
    for (const Case& c : cases)
    {
        GfxLog::Listen();
        Take();
        device->ResolveMSAASurface(c.source, c.destination);
        std::string all;
        for (const std::string& l : GfxLog::Lines())
            all += l + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.message << "\n" << all;
        // A refused resolve must not copy anything, not even in part, so no call beginning with
        // Copy may appear.
        EXPECT_TRUE(Matching(Take(), "Copy").empty()) << c.message;
    }
    auto* source = dynamic_cast<ID3D11Texture2D*>(static_cast<RenderSurfaceD3D11*>(a.object)->texture);
    auto* destination = dynamic_cast<ID3D11Texture2D*>(static_cast<RenderSurfaceD3D11*>(b.object)->texture);
    ASSERT_TRUE(source && destination);
    source->WriteTexel(0, 2, 1, 0x12345678u);
    Take();
    device->ResolveMSAASurface(a, b);
    // With one sample there is nothing to average, so the whole resource is copied instead of
    // resolved.
    EXPECT_EQ(Matching(Take(), "CopyResource").size(), 1u);
    EXPECT_EQ(destination->ReadTexel(0, 2, 1), 0x12345678u);
    for (RenderSurfaceHandle h : {a, b, small, depth})
        device->DestroySurface(h);
}

TEST_F(D3D11DeviceTest, GrabCopiesTheRectangleCountedFromTheBottomToTheDestinationOrigin)
{
    Create();
    MakeSwapChain(8, 4);
    RenderSurfaceHandle none, back = device->GetScreenColorSurface();
    device->SetRenderTargets(1, &back, none, 0, -1);
    auto* texture = static_cast<ID3D11Texture2D*>(GetBackBufferColorSurfaceD3D11().texture);
    ASSERT_NE(texture, nullptr);
    // (5, 1, 2, 2) from the bottom of a 4-row target: model rows 1 and 2.
    texture->WriteTexel(0, 5, 1, 0xAAAAAAAAu);
    texture->WriteTexel(0, 6, 2, 0xBBBBBBBBu);
    RenderSurfaceHandle rt = device->CreateColorSurface(TextureID(350), 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    ASSERT_NE(rt.object, nullptr);
    Take();
    device->GrabIntoRenderTexture(rt, none, 5, 1, 2, 2);
    const Lines copies = Matching(Take(), "CopySubresourceRegion");
    ASSERT_EQ(copies.size(), 1u);
    auto* grabbed = dynamic_cast<ID3D11Texture2D*>(static_cast<RenderSurfaceD3D11*>(rt.object)->texture);
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->ReadTexel(0, 0, 0), 0xAAAAAAAAu);
    EXPECT_EQ(grabbed->ReadTexel(0, 1, 1), 0xBBBBBBBBu);
    // The first column outside the copied width stays empty: the rectangle is placed at the origin
    // without being stretched over the 4 x 4 target.
    EXPECT_EQ(grabbed->ReadTexel(0, 2, 0), 0u);
    device->DestroySurface(rt);
}

TEST_F(D3D11DeviceTest, VolumeLevelsAndSubRectanglesArriveInTheModel)
{
    Create();
    // 2 x 1 x 2 ARGB4444 (converted to RGBA8) and its 1 x 1 x 1 level.
    const uint16_t texels[5] = {0xF00F, 0x0F00, 0x00F0, 0xFFFF, 0xF0F0};
    device->UploadTexture3D(TextureID(360), reinterpret_cast<const uint8_t*>(texels), sizeof texels, 2, 1, 2,
                            kTexFormatARGB4444, 2, 0);
    const Lines made = Matching(Take(), "CreateTexture3D");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "CreateTexture3D 2x1x2 mips 2 format 28 usage 0 bind 8 cpu 0 misc 0");
    const TextureRecordD3D11* record = device->GetTextures().Find(TextureID(360));
    ASSERT_NE(record, nullptr);
    auto* volume = dynamic_cast<ID3D11Texture3D*>(record->texture);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->ReadTexel(0, 0, 0, 0), Texel(0, 0, 255, 255));
    EXPECT_EQ(volume->ReadTexel(0, 1, 0, 0), Texel(255, 0, 0, 0));
    EXPECT_EQ(volume->ReadTexel(0, 0, 0, 1), Texel(0, 255, 0, 0));
    EXPECT_EQ(volume->ReadTexel(0, 1, 0, 1), Texel(255, 255, 255, 255));
    EXPECT_EQ(volume->ReadTexel(1, 0, 0, 0), Texel(0, 255, 0, 255));
    D3D11_VIEW_DESC viewDesc;
    record->view->GetDesc(&viewDesc);
    // 8 is the view dimension of a volume.
    EXPECT_EQ(viewDesc.ViewDimension, 8u);

    // A 1 x 2 rectangle at (1, 0) of a 2 x 2 RGBA32 texture's level 0.
    const uint8_t base[16] = {};
    device->UploadTexture2D(TextureID(361), kTexDim2D, base, sizeof base, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const uint8_t column[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // After data and size come the level, x and y, then width and height. The two texels of the
    // source form a column, so its rows are 4 bytes apart while the texture's are not.
    device->UploadTextureSubData2D(TextureID(361), column, sizeof column, 0, 1, 0, 1, 2, kTexFormatRGBA32, 0);
    // Reaching outside the level: refused.
    device->UploadTextureSubData2D(TextureID(361), column, sizeof column, 0, 0, 1, 1, 2, kTexFormatRGBA32, 0);
    ID3D11Texture2D* t = ModelTexture(*device, TextureID(361));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ReadTexel(0, 1, 0), Texel(1, 2, 3, 4));
    EXPECT_EQ(t->ReadTexel(0, 1, 1), Texel(5, 6, 7, 8));
    EXPECT_EQ(t->ReadTexel(0, 0, 0), 0u);
    // The refused call would have written texel (0, 1) before leaving the level, so this check
    // also rules out a partly clipped write.
    EXPECT_EQ(t->ReadTexel(0, 0, 1), 0u);
}

TEST_F(D3D11DeviceTest, ComputeBufferDataReadsBackThroughAStagingCopyWithinTheBuffer)
{
    Create();
    Take();
    // 4 structured elements of 4 bytes at 11.0: shader resource and unordered access, structured.
    device->CreateComputeBuffer(5, 4, 4, 0);
    // Bind 136 is shader resource (8) and unordered access (128), and misc 64 marks the buffer as
    // structured with the given stride.
    EXPECT_EQ(Matching(Take(), "CreateBuffer"), Lines{"CreateBuffer 16 usage 0 bind 136 cpu 0 misc 64 stride 4"});
    // 4 bytes of indirect arguments become 12, drawn-indirect (0x10).
    device->CreateComputeBuffer(6, 1, 4, kComputeBufferIndirectArgs);
    EXPECT_EQ(Matching(Take(), "CreateBuffer"), Lines{"CreateBuffer 12 usage 0 bind 136 cpu 0 misc 16 stride 4"});

    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    device->SetComputeBufferData(5, data, sizeof data);
    // Asking for 24 bytes reads the buffer's 16 and leaves the rest.
    std::vector<uint8_t> out(24, 0xEE);
    // The length asked for is cut to the buffer's size. The caller's last 8 bytes keep their old
    // value, so a caller must not take them as data.
    device->GetComputeBufferData(5, out.data(), out.size());
    const Lines lines = Take();
    // The GPU's buffer cannot be read directly. A staging buffer of the same size with CPU read
    // access takes a copy, and the bytes come from there.
    EXPECT_EQ(Matching(lines, "CreateBuffer"), Lines{"CreateBuffer 16 usage 3 bind 0 cpu 131072 misc 0 stride 4"});
    EXPECT_EQ(Matching(lines, "CopyResource").size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), std::vector<uint8_t>(data, data + 16));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(8, 0xEE));
    // A write past the buffer is clamped to it.
    const uint8_t more[20] = {};
    // 20 bytes for a 16-byte buffer: the first 16 are written and the rest is ignored.
    device->SetComputeBufferData(5, more, sizeof more);
    device->GetComputeBufferData(5, out.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), std::vector<uint8_t>(16, 0));

    device->DestroyComputeBuffer(5);
    EXPECT_EQ(device->GetComputeBuffer(5), nullptr);
    Take();
    device->GetComputeBufferData(5, out.data(), 16); // no record: nothing
    EXPECT_TRUE(Take().empty());
}

TEST_F(D3D11DeviceTest, ComputeBuffersAreNotMadeBelowLevel10)
{
    // Only the option is set. The forced level is the first in the list and the hardware has it,
    // so the device runs at 9.3 on a machine that could do more.
    g_DeviceOptions = {"force-feature-level-9-3"};
    Create();
    device->CreateComputeBuffer(7, 4, 4, 0);
    EXPECT_TRUE(Matching(Take(), "CreateBuffer").empty());
    EXPECT_EQ(device->GetComputeBuffer(7), nullptr);
}

TEST_F(D3D11DeviceTest, SparseTexturesMapUploadedTilesIntoTheirPool)
{
    // A local object that the device calls while it lives. It goes out of scope before TearDown
    // runs, so the test has to delete the device and clear the pointer in system by itself at the
    // end.
    D3D11TiledResources tiles(&system.journal);
    system.tiledResources = &tiles;
    Create();
    int tileWidth = 0, tileHeight = 0;
    device->CreateSparseTexture(TextureID(370), 256, 256, kTexFormatRGBA32, 1, 0, &tileWidth, &tileHeight);
    // 64 KiB of 4-byte texels: 128 x 128.
    EXPECT_EQ(tileWidth, 128);
    EXPECT_EQ(tileHeight, 128);
    const Lines made = Matching(Take(), "CreateTexture2D");
    ASSERT_FALSE(made.empty());
    // 262144 is the flag for a tiled resource: the texture is created with its full size but
    // without memory behind its tiles.
    EXPECT_EQ(made[0], "CreateTexture2D 256x256 mips 1 slices 1 format 28 samples 1 usage 0 bind 8 cpu 0 misc 262144");
    const TextureRecordD3D11* record = device->GetTextures().Find(TextureID(370));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(device->GetTilePools().FindTilePool(TextureID(370)), nullptr);
    // Every tile reads the shared empty pool tile 0 until uploaded.
    EXPECT_EQ(tiles.GetMapping(record->texture, 0, 1, 0), 0);
    std::vector<uint8_t> tile(128 * 128 * 4, 7);
    // Column 1, row 0, level 0, with rows of 512 bytes. Uploading a tile first gives it a place in
    // the pool and then fills it.
    device->UploadSparseTextureTile(TextureID(370), 1, 0, 0, tile.data(), int(tile.size()), 128 * 4);
    const int mapped = tiles.GetMapping(record->texture, 0, 1, 0);
    // Anything above 0 is a place of its own. Pool tile 0 is shared by all empty tiles and must
    // never be written for a single one.
    EXPECT_GT(mapped, 0);
    EXPECT_EQ(tiles.GetMapping(record->texture, 0, 0, 0), 0);
    // No data: the tile goes back to the empty tile.
    device->UploadSparseTextureTile(TextureID(370), 1, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(tiles.GetMapping(record->texture, 0, 1, 0), 0);

    GfxLog::Listen();
    // This id was never created. The upload logs the problem and does nothing more.
    device->UploadSparseTextureTile(TextureID(371), 0, 0, 0, tile.data(), int(tile.size()), 128 * 4);
    std::string all;
    for (const std::string& l : GfxLog::Lines())
        all += l + "\n";
    EXPECT_NE(all.find("Could not find texture for D3D11 sparse texture upload"), std::string::npos) << all;

    device->DeleteTexture(TextureID(370));
    // The pool belongs to the texture and goes with it; otherwise an id used again would find the
    // old pool.
    EXPECT_EQ(device->GetTilePools().FindTilePool(TextureID(370)), nullptr);
    KAVIO_DELETE(device, kMemGfxDevice);
    device = nullptr;
    system.tiledResources = nullptr;
}

TEST_F(D3D11DeviceTest, SparseTexturesNeedTheTiledResourceCalls)
{
    Create();
    int tileWidth = 0, tileHeight = 0;
    // No tiled-resource object is installed, as on a system without that interface. The tile size
    // comes back as 1 x 1 rather than 0, so a caller dividing by it is not stopped, and no texture
    // is recorded.
    device->CreateSparseTexture(TextureID(372), 256, 256, kTexFormatRGBA32, 1, 0, &tileWidth, &tileHeight);
    EXPECT_EQ(tileWidth, 1);
    EXPECT_EQ(tileHeight, 1);
    EXPECT_EQ(device->GetTextures().Find(TextureID(372)), nullptr);
}

TEST_F(D3D11DeviceTest, ProceduralDrawsHaveNoStreamsNorLayoutAndDrawInstancedFromTwoInstances)
{
    Create();
    device->CreateComputeBuffer(8, 1, 4, kComputeBufferIndirectArgs);
    ID3D11Buffer* arguments = device->GetComputeBuffer(8);
    ASSERT_NE(arguments, nullptr);
    Take();
    device->DrawProcedural(kPrimitiveTriangles, 3, 1);
    Lines lines = Take();
    EXPECT_EQ(Matching(lines, "Draw"), Lines{"Draw 3 0"});
    // Vertices are produced by the program from their number alone, so streams and layout left
    // over from an earlier mesh are taken off first.
    EXPECT_EQ(Matching(lines, "IASetVertexBuffers").size(), 1u);
    EXPECT_EQ(Matching(lines, "IASetInputLayout").size(), 1u);
    EXPECT_EQ(GetD3D11Context()->GetVertexBuffer(0), nullptr);
    EXPECT_EQ(GetD3D11Context()->GetInputLayout(), nullptr);
    device->DrawProcedural(kPrimitivePoints, 6, 4);
    // The prefix "Draw" also covers the instanced calls, so the equality shows that four instances
    // cause one call and no plain draw beside it.
    EXPECT_EQ(Matching(Take(), "Draw"), Lines{"DrawInstanced 6 4 0 0"});
    // The counts come from the buffer at byte 16, which the CPU never sees. The buffer is named by
    // its id, and an unknown id ends the call without a draw.
    device->DrawProceduralIndirect(kPrimitiveTriangles, 8, 16);
    EXPECT_EQ(Matching(Take(), "Draw"), Lines{"DrawInstancedIndirect #" + std::to_string(arguments->GetID()) + " 16"});
    // An unknown buffer draws nothing.
    device->DrawProceduralIndirect(kPrimitiveTriangles, 99, 0);
    EXPECT_TRUE(Matching(Take(), "Draw").empty());
}

TEST_F(D3D11DeviceTest, DispatchRunsTheComputeShaderAndEmptiesEightRandomWriteSlots)
{
    Create();
    const std::vector<uint8_t> bytecode = VertexProgram(); // the layer checks the container only
    Take();
    ComputeShaderHandle* shader = device->CreateComputeShader(bytecode.data(), bytecode.size());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Matching(Take(), "CreateComputeShader"), Lines{"CreateComputeShader " + std::to_string(bytecode.size())});
    device->DispatchComputeShader(shader, 4, 2, 1);
    // The handle is an opaque type for the D3D11 object itself, and the cast gets the object back
    // for its journal number.
    const std::string id = "#" + std::to_string(reinterpret_cast<ID3D11ComputeShader*>(shader)->GetID());
    // The random-write slots are emptied after the dispatch and not before it. Direct3D does not
    // let a resource be bound for writing and for reading at the same time, so a result left bound
    // could not be used as an input afterwards.
    EXPECT_EQ(Take(), (Lines{"CSSetShader " + id, "Dispatch 4 2 1", "CSSetUnorderedAccessViews 0 #0 #0 #0 #0 #0 #0 #0 #0"}));
    device->DispatchComputeShader(nullptr, 1, 1, 1);
    EXPECT_TRUE(Take().empty());
    device->DestroyComputeShader(shader);
}

TEST_F(D3D11DeviceTest, CubeAndVolumeTexturesHaveOneLevelAtLevel9)
{
    g_DeviceOptions = {"force-feature-level-9-3"};
    Create();
    std::vector<uint8_t> data(6 * 20, 9);
    // Two levels are supplied, but only the first is used at level 9. The distance of 20 bytes
    // between faces still includes the unused level, so it must not be worked out from the number
    // of levels made.
    device->UploadTextureCube(TextureID(380), data.data(), int(data.size()), 20, 2, kTexFormatRGBA32, 2, 0, 0);
    device->UploadTexture3D(TextureID(381), data.data(), 20, 2, 1, 2, kTexFormatRGBA32, 2, 0);
    const Lines lines = Take();
    const Lines made = Matching(lines, "CreateTexture2D 2x2");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0], "CreateTexture2D 2x2 mips 1 slices 6 format 28 samples 1 usage 0 bind 8 cpu 0 misc 4");
    EXPECT_EQ(Matching(lines, "CreateTexture3D"), Lines{"CreateTexture3D 2x1x2 mips 1 format 28 usage 0 bind 8 cpu 0 misc 0"});
    ID3D11Texture2D* cube = ModelTexture(*device, TextureID(380));
    ASSERT_NE(cube, nullptr);
    // Face 5's level 0 is subresource 5 with one level.
    EXPECT_EQ(cube->ReadTexel(5, 1, 1), Texel(9, 9, 9, 9));
}

TEST_F(D3D11DeviceTest, ComputeConstantBuffersAreFilledWhenDirtyAndBoundAtTheirPoints)
{
    Create();
    const uint32_t sizes[2] = {16, 32};
    uint32_t handles[2] = {};
    // The caller gets a number for each buffer, not a pointer. The numbers differ and are not 0,
    // which leaves 0 for "none".
    device->CreateComputeConstantBuffers(2, sizes, handles);
    EXPECT_EQ(Matching(Take(), "CreateBuffer"), (Lines{"CreateBuffer 16 usage 2 bind 4 cpu 65536 misc 0 stride 0",
                                                        "CreateBuffer 32 usage 2 bind 4 cpu 65536 misc 0 stride 0"}));
    ASSERT_NE(handles[0], 0u);
    ASSERT_NE(handles[1], handles[0]);
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    // Byte positions of each buffer's values in the shared data block. They need not start at 0 or
    // follow each other without a gap.
    const uint32_t offsets[2] = {8, 20};
    const int points[2] = {3, -1};
    // Buffer 0 dirty at bind point 3; buffer 1 without a bind point is skipped.
    device->FillComputeConstantBuffers(2, handles, 0x3, data.data(), sizes, offsets, points);
    const Lines lines = Take();
    EXPECT_EQ(Matching(lines, "Map").size(), 1u);
    ASSERT_EQ(Matching(lines, "CSSetConstantBuffers").size(), 1u);
    EXPECT_EQ(Matching(lines, "CSSetConstantBuffers")[0],
              "CSSetConstantBuffers 3 #" + std::to_string(device->GetComputeConstantBuffer(handles[0])->GetID()));
    // Its 16 bytes from offset 8 of the data.
    EXPECT_EQ(device->GetComputeConstantBuffer(handles[0])->GetContents(),
              std::vector<uint8_t>(data.begin() + 8, data.begin() + 24));
    // Not dirty: bound without a write.
    device->FillComputeConstantBuffers(2, handles, 0, data.data(), sizes, offsets, points);
    // The bind call is made whether or not the values have changed; only the write depends on the
    // dirty bit.
    EXPECT_TRUE(Matching(Take(), "Map").empty());
    device->DestroyComputeConstantBuffers(2, handles);
}

TEST_F(D3D11DeviceTest, GdiCompatibleTexturesAreBgraRenderTargetsHoldingSwappedTexels)
{
    Create();
    const uint8_t rgba[4] = {10, 20, 30, 40};
    // The 0x2 among the arguments asks for the GDI-compatible kind. The same pixels without it
    // would give a plain RGBA texture.
    device->UploadTexture2D(TextureID(390), kTexDim2D, rgba, sizeof rgba, 1, 1, kTexFormatRGBA32, 1, 0x2, 0, 0, 0);
    const Lines made = Matching(Take(), "CreateTexture2D");
    ASSERT_FALSE(made.empty());
    // B8G8R8A8 (87), shader resource and render target (0x28), GDI-compatible (0x200).
    EXPECT_EQ(made[0], "CreateTexture2D 1x1 mips 1 slices 1 format 87 samples 1 usage 0 bind 40 cpu 0 misc 512");
    ID3D11Texture2D* t = ModelTexture(*device, TextureID(390));
    ASSERT_NE(t, nullptr);
    // The model's bytes are B, G, R, A.
    EXPECT_EQ(std::vector<uint8_t>(t->SubresourceBytes(0), t->SubresourceBytes(0) + 4),
              (std::vector<uint8_t>{30, 20, 10, 40}));
}

TEST_F(D3D11DeviceTest, ComputeResourcesBindTexturesWithTheirSamplersAndBuiltinSamplers)
{
    Create();
    MakeSwapChain(8, 4);
    const uint8_t rgba[4] = {1, 2, 3, 4};
    device->UploadTexture2D(TextureID(395), kTexDim2D, rgba, sizeof rgba, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    const TextureRecordD3D11* record = device->GetTextures().Find(TextureID(395));
    ASSERT_NE(record, nullptr);
    Take();
    // Texture at bind point 2 with its sampler at 5, one without a sampler
    // (0xFFFF), an id without a texture; built-in sampler kind 1 at point 7.
    const TextureID textures[3] = {TextureID(395), TextureID(395), TextureID(999)};
    // Each entry packs two bind points: the texture's in the lower 16 bits and its sampler's in
    // the upper 16. 5 << 16 | 2 means texture 2 with sampler 5, and 0xFFFF in the upper half means
    // that no sampler is wanted.
    const int points[3] = {int(5u << 16 | 2u), int(0xFFFFu << 16 | 3u), 4};
    // Packed in a similar way: the built-in sampler's kind above, the bind point below.
    const uint32_t samplers[1] = {1u << 16 | 7u};
    device->BindComputeResources(3, textures, points, 1, samplers, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    const std::string view = "#" + std::to_string(record->view->GetID());
    const Lines lines = Take();
    // The third entry's id has no texture, so nothing is bound at point 4, not even a null view.
    EXPECT_EQ(Matching(lines, "CSSetShaderResources"),
              (Lines{"CSSetShaderResources 2 " + view, "CSSetShaderResources 3 " + view}));
    const Lines bound = Matching(lines, "CSSetSamplers");
    // Two calls for three textures and one built-in sampler: one for the first texture's sampler
    // and one for the built-in kind.
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].substr(0, 16), "CSSetSamplers 5 ");
    EXPECT_EQ(bound[1], "CSSetSamplers 7 #" + std::to_string(device->GetTextures().GetBuiltinSampler(1)->GetID()));
}
