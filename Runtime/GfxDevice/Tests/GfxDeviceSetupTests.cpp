// Device selection and creation: the command-line options, the threading
// choice, the fallback chain with its log lines and fatal texts, the device
// owner the layers below reach, and the anti-aliasing budget.

#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

namespace
{
std::set<std::string> s_Arguments;
bool HasArgument(const char* name)
{
    return s_Arguments.count(name) != 0;
}

// The factory of these tests: records every attempt, makes a null device
// (reporting the asked kind) for the kinds a case lets succeed.
std::vector<int> s_Attempts;
std::vector<bool> s_AttemptReference;
std::set<int> s_Creatable;

class KindDevice final : public NullGfxDevice
{
public:
    explicit KindDevice(int kind) { m_Renderer = GfxDeviceRenderer(kind); }
};

GfxDevice* TestFactory(int renderer, bool reference)
{
    s_Attempts.push_back(renderer);
    s_AttemptReference.push_back(reference);
    if (!s_Creatable.count(renderer))
        return nullptr;
    return KAVIO_NEW(KindDevice, kMemGfxDevice, renderer);
}

class GfxDeviceSetupTest : public GfxTest
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        s_Arguments.clear();
        s_Attempts.clear();
        s_AttemptReference.clear();
        s_Creatable.clear();
    }
    void Parse(std::initializer_list<const char*> arguments, int processors)
    {
        s_Arguments = std::set<std::string>(arguments.begin(), arguments.end());
        ParseGfxDeviceOptions(HasArgument);
        GetGfxDeviceSetup().processorCount = processors;
    }
};

const char* const kForcing = "Forcing GfxDevice: %d\n";
std::string Forcing(int kind)
{
    char line[64];
    std::snprintf(line, sizeof(line), kForcing, kind);
    return line;
}
const std::string kClientThreaded = "GfxDevice: creating device client; threaded=1\n";
const std::string kClientUnthreaded = "GfxDevice: creating device client; threaded=0\n";
const std::string kD3D9Failed = "D3D9 initialization failed\n";
const std::string kD3D11Failed = "D3D11 initialization failed\n";
const std::string kTryingOpenGL = "D3D9/D3D11 initialization failed, trying OpenGL\n";
const std::string kNoDeviceText = "Failed to initialize Direct3D 9.\r\nMake sure you have DirectX 9.0c installed, have "
                                  "drivers for your\r\ngraphics card and have not disabled 3D acceleration\r\nin "
                                  "display settings.";
const std::string kReferenceText =
    "Failed to initialize Direct3D 9 REF device.\r\nMake sure you have DX9 SDK installed.";
} // namespace

TEST_F(GfxDeviceSetupTest, CommandLinesChooseKindThreadingFlagsAndLogLines)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> arguments;
        int processors;
        std::set<int> creatable;
        int forced;
        int threading;
        int baseFlags;
        std::vector<int> attempts;
        int createdKind; // -1: none
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {"a later kind option overrides an earlier one", {"force-opengl", "force-d3d11"}, 4, {2}, 2, 3, 1, {2}, 2,
         {Forcing(2), kClientThreaded}},
        {"only the first threading option counts", {"force-gfx-st", "force-gfx-mt"}, 4, {1}, -1, 2, 0, {1}, 1,
         {kClientUnthreaded}},
        {"forced OpenGL ES 2.0 runs directly whatever the threading", {"force-gles20", "force-gfx-mt"}, 4, {8}, 8, 1,
         1, {8}, 8, {Forcing(8)}},
        {"a single processor still gets the client, without a thread", {}, 1, {1}, -1, 3, 0, {1}, 1,
         {kClientUnthreaded}},
        {"force-gfx-direct sets the direct bit", {"force-gfx-direct"}, 4, {1}, -1, 0, 5, {1}, 1, {}},
        {"automated runs are not interactive", {"automated"}, 4, {1}, -1, 3, 0, {1}, 1, {kClientUnthreaded}},
        {"a forced kind that fails falls back to the chain", {"force-opengl"}, 4, {1}, 0, 3, 1, {0, 1}, 1,
         {Forcing(0), kClientThreaded}},
        {"Direct3D 9 failing tries Direct3D 11", {}, 4, {2}, -1, 3, 1, {1, 2}, 2,
         {kClientThreaded, kD3D9Failed, kClientThreaded}},
        {"then OpenGL", {}, 4, {0}, -1, 3, 1, {1, 2, 0}, 0,
         {kClientThreaded, kD3D9Failed, kClientThreaded, kD3D11Failed, kTryingOpenGL, kClientThreaded}},
        {"batch mode forces the null device, directly", {"batchmode", "force-d3d9"}, 4, {4}, 4, 3, 0, {4}, 4,
         {Forcing(4)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetEngineStateForTests();
        GfxLog::Listen();
        s_Attempts.clear();
        s_Creatable = c.creatable;
        SetRealGfxDeviceFactoryForTests(&TestFactory);
        s_Arguments = std::set<std::string>(c.arguments.begin(), c.arguments.end());
        ParseGfxDeviceOptions(HasArgument);
        GetGfxDeviceSetup().processorCount = c.processors;

        EXPECT_EQ(GetGfxDeviceSetup().forcedRenderer, c.forced);
        EXPECT_EQ(int(GetGfxDeviceSetup().threadingMode), c.threading);
        EXPECT_EQ(ComputeGfxCreateFlags(GetGfxDeviceSetup()), c.baseFlags);

        EXPECT_EQ(InitializeGfxDevice(), c.createdKind != -1);
        EXPECT_EQ(s_Attempts, c.attempts);
        ASSERT_EQ(IsGfxDevice(), c.createdKind != -1);
        if (IsGfxDevice())
        {
            EXPECT_EQ(int(GetGfxDevice().GetRenderer()), c.createdKind);
        }
        std::string expectedLog;
        for (const std::string& line : c.log)
            expectedLog += line;
        EXPECT_EQ(GfxLog::Plain(), expectedLog);
        EXPECT_EQ(GetCollectedErrorDetails(), "");
        // The owner the layers below reach reports the installed kind.
        EXPECT_EQ(GetGraphicsDeviceInterface().GetRenderer(), c.createdKind);
    }
}

TEST_F(GfxDeviceSetupTest, PlayerSettingsAskingForDirect3D11TryItFirst)
{
    s_Creatable = {1};
    SetRealGfxDeviceFactoryForTests(&TestFactory);
    Parse({}, 4);
    GetGfxDeviceSetup().playerSettingsUseDX11 = true;
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(s_Attempts, (std::vector<int>{2, 1}));
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), 1);
}

TEST_F(GfxDeviceSetupTest, NoDeviceAtAllCollectsTheFatalTextAndCreationFails)
{
    // The platform's own factory: no Direct3D here, no OpenGL device yet.
    Parse({}, 4);
    EXPECT_FALSE(GetGraphicsDeviceInterface().CreateDevice());
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetCollectedErrorDetails(), kNoDeviceText);
    EXPECT_EQ(GfxLog::Plain(), kClientThreaded + kD3D9Failed + kClientThreaded + kD3D11Failed + kTryingOpenGL +
                                   kClientThreaded + kNoDeviceText + "\n");
}

// The OpenGL kinds answer through the creators their devices register.
GfxDevice* MakeOpenGLKind()
{
    return KAVIO_NEW(KindDevice, kMemGfxDevice, kGfxRendererOpenGL);
}

TEST_F(GfxDeviceSetupTest, ARegisteredCreatorEndsTheChainWithItsDevice)
{
    RegisterGfxDeviceCreator(kGfxRendererOpenGL, &MakeOpenGLKind);
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGLES20, false), nullptr);
    Parse({}, 4);
    ASSERT_TRUE(GetGraphicsDeviceInterface().CreateDevice());
    RegisterGfxDeviceCreator(kGfxRendererOpenGL, nullptr);
    EXPECT_EQ(int(GetGfxDevice().GetRenderer()), int(kGfxRendererOpenGL));
    EXPECT_EQ(GfxLog::Plain(),
              kClientThreaded + kD3D9Failed + kClientThreaded + kD3D11Failed + kTryingOpenGL + kClientThreaded);
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererOpenGL, false), nullptr);
}

TEST_F(GfxDeviceSetupTest, TheReferenceRasterizerFailingEndsTheChainAtOnce)
{
    SetRealGfxDeviceFactoryForTests(&TestFactory);
    Parse({"force-d3d9-ref"}, 4);
    EXPECT_EQ(ComputeGfxCreateFlags(GetGfxDeviceSetup()), 1 | 2);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(s_Attempts, std::vector<int>{1});
    EXPECT_EQ(s_AttemptReference, std::vector<bool>{true});
    EXPECT_EQ(GetCollectedErrorDetails(), kReferenceText);
    EXPECT_EQ(GfxLog::Plain(), kClientThreaded + kReferenceText + "\n");
}

TEST_F(GfxDeviceSetupTest, BatchModeMakesTheNullDeviceThroughTheOwner)
{
    Parse({"batchmode"}, 4);
    ASSERT_TRUE(GetGraphicsDeviceInterface().CreateDevice());
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(int(GetGfxThreadingMode()), int(kGfxThreadingModeDirect));
    EXPECT_EQ(GfxLog::Plain(), Forcing(4) + "NullGfxDevice:\n" + "    Version:  NULL 1.0 [1.0]\n" +
                                   "    Renderer: Null Device\n" + "    Vendor:   " + gGraphicsCaps.vendor + "\n");
    // A second creation keeps the device.
    GfxDevice* device = &GetGfxDevice();
    EXPECT_TRUE(GetGraphicsDeviceInterface().CreateDevice());
    EXPECT_EQ(&GetGfxDevice(), device);
    // The null device gives no deferred lighting.
    EXPECT_FALSE(gGraphicsCaps.hasPrePassRenderLoop);
}

TEST_F(GfxDeviceSetupTest, AntiAliasingStaysWithinTheVideoMemoryBudget)
{
    gGraphicsCaps.hasMultiSample = true;
    gGraphicsCaps.videoMemoryMB = 1024.0f;
    // (8 x 8 + 4) x 1920 x 1080 / 1024 = 137700 KB, below the 262144 KB budget.
    EXPECT_EQ(ChooseAntiAliasingWithinBudget(1920, 1080, 4, 4, 4, 8), 8);

    // 64 MB: budget min(65536 - 16384, 262144, 32768) = 32768 KB; two samples
    // cost (2 x 8 + 4) x 1920 x 1080 / 1024 = 40500 KB, so one sample: 0.
    gGraphicsCaps.videoMemoryMB = 64.0f;
    EXPECT_EQ(ChooseAntiAliasingWithinBudget(1920, 1080, 4, 4, 4, 2), 0);
    // Halving: at 1280 x 720, 8 samples cost 68 x 900 = 61200 KB, 4 samples
    // 36 x 900 = 32400 KB, which fits.
    EXPECT_EQ(ChooseAntiAliasingWithinBudget(1280, 720, 4, 4, 4, 8), 4);

    gGraphicsCaps.hasMultiSample = false;
    EXPECT_EQ(ChooseAntiAliasingWithinBudget(64, 64, 4, 4, 4, 8), 0);
}
