// Shader warm-up on the desktop OpenGL device (llvmpipe): under linear fog a
// program's fog variant is linked at its first use, so warm-up links one
// program per combination, and the frame after it links none; without
// warm-up the frame links the one variant it draws with.

#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/WarmupScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

namespace renderlooptest
{
class ShaderWarmupGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Settings->SetUseFog(true);
        m_Settings->SetFogMode(1);
        m_Settings->SetLinearFogStart(100.0f);
        m_Settings->SetLinearFogEnd(200.0f);
        m_Cube = NewFaceNormalCube();
    }
    void TearDown() override
    {
        RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }

    // A cube drawn with the shader 4 in front of a camera at the origin.
    void MakeScene()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(WarmupVariantShader(7))) << GetCollectedErrorDetails();
        Kavio::GameObject* go = CreateGameObject("Cube", "Transform", nullptr);
        go->QueryTransform()->SetPosition(Vector3f(0, 0, 4));
        static_cast<MeshFilter*>(AddComponent(*go, int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(m_Cube));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*go, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(Material::CreateMaterial(shader, 0)), 0);
        Kavio::GameObject* cameraObject = CreateGameObject("Camera", "Transform", nullptr);
        Camera& camera = *static_cast<Camera*>(AddComponent(*cameraObject, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    }
    GLFrame RenderFrame()
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        return ReadGLFrame(kSize, kSize);
    }

    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
};

TEST_F(ShaderWarmupGLTest, WarmupLinksEveryCombinationAndTheNextFrameLinksNone)
{
    MakeScene();
    const ShaderKeywordSet keywords = GetGlobalShaderKeywordSet();
    ResetGLCallCounts();
    WarmupAllShaders();
    EXPECT_EQ(GLCalls(kGLEntry_LinkProgram), 4);
    EXPECT_TRUE(GetGlobalShaderKeywordSet() == keywords);

    ResetGLCallCounts();
    const GLFrame frame = RenderFrame();
    EXPECT_EQ(GLCalls(kGLEntry_LinkProgram), 0) << GLCallNames();
    // The cube shows variant 0 (no lightmap), unfogged this near.
    float colour[3];
    WarmupVariantColour(7, colour);
    const uint8_t* centre = frame.At(kSize / 2, kSize / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], ToByte(colour[c]), 2) << c;
}

TEST_F(ShaderWarmupGLTest, WithoutWarmupTheFrameLinksTheVariantItDrawsWith)
{
    MakeScene();
    ResetGLCallCounts();
    RenderFrame();
    EXPECT_EQ(GLCalls(kGLEntry_LinkProgram), 1);
    ResetGLCallCounts();
    RenderFrame();
    EXPECT_EQ(GLCalls(kGLEntry_LinkProgram), 0);
}
} // namespace renderlooptest
