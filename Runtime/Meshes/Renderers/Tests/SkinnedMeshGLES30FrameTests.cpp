// The skinned arm on the OpenGL ES 3.0 device (a 64 x 64 headless surface on
// llvmpipe), skinned by the frame's skinning pass: with PlayerSettings'
// gpuSkinning the renderer hands its bones to the device's transform-feedback
// skinner, which writes the bent arm into the renderer's vertex buffer;
// without it the CPU jobs do. Either way the frame covers exactly the pixels
// of the bent arm, worked out from the bind poses, the bone transforms and
// the weights, within one pixel at the edges: the same frame as the desktop
// OpenGL device's.

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/TransformFeedbackSkinnerGLES30.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Meshes/Renderers/Tests/SkinnedArmScene.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

namespace
{
struct GpuSkinningSettings : PlayerSettingsInterface
{
    bool gpuSkinning = false;
    bool GetGpuSkinning() const override { return gpuSkinning; }
};

class SkinnedGLES30FrameTest : public GfxTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        m_Settings.gpuSkinning = GetParam();
        SetPlayerSettingsInterface(&m_Settings);
        GfxDevice* device = CreateGfxDeviceGLES30();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        PinMesaDriver();
        m_Device = static_cast<GfxDeviceGLES30*>(device);
        RunSkinnedArmClassStartup();
        // The fixed-function programs' uniform blocks are found by their
        // names' ids.
        InitializeShaderPropertyGlobals();
        InstallSheetPropertyAccess();
    }
    void TearDown() override
    {
        if (m_Device)
            DestroyGfxDevice();
        m_Device = nullptr;
        SetPlayerSettingsInterface(nullptr);
        SetGpuProgramPropertyAccess(nullptr);
        CleanupShaderPropertyGlobals();
        GfxTest::TearDown();
    }

    GpuSkinningSettings m_Settings;
    GfxDeviceGLES30* m_Device = nullptr;
};

TEST_P(SkinnedGLES30FrameTest, TheFramesSkinningPassBendsTheArm)
{
    const bool gpu = GetParam();
    SkinnedArmScene scene;
    auto* skinner = static_cast<TransformFeedbackSkinnerGLES30*>(scene.renderer->GetGpuSkinner());
    ASSERT_NE(skinner, nullptr) << "the device makes a skinner for every skinned renderer";

    m_Device->BeginFrame();
    m_Device->SetViewport(0, 0, SkinnedArmScene::kSize, SkinnedArmScene::kSize);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1);
    // The GPU pass ran (and was flushed as the frame's last) on the
    // skinner's own feedback object, with the bones in the plain array of
    // capacity 8; the CPU path never touches the skinner.
    EXPECT_EQ(skinner->GetFeedbackObject() != 0, gpu);
    EXPECT_EQ(GetPendingGpuSkinningCountGLES30(), 0);
    if (gpu)
    {
        EXPECT_EQ(skinner->GetMaxBones(), 8);
        EXPECT_EQ(skinner->GetVertexCount(), 6);
        EXPECT_EQ(skinner->GetChannelMap(), 1u) << "positions only";
        EXPECT_EQ(skinner->GetSourceStride(), 12);
        EXPECT_EQ(skinner->GetBonesPerVertex(), 2);
        EXPECT_EQ(skinner->GetDestVBO(), scene.renderer->GetSkinnedVBO());
    }

    scene.Draw(*m_Device);
    std::vector<uint8_t> rgba(size_t(SkinnedArmScene::kSize) * SkinnedArmScene::kSize * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, SkinnedArmScene::kSize, SkinnedArmScene::kSize, rgba.data()));
    m_Device->EndFrame();
    scene.ExpectCoverage(rgba);
}

INSTANTIATE_TEST_SUITE_P(Paths, SkinnedGLES30FrameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "GpuSkinning" : "CpuSkinning");
                         });
} // namespace
