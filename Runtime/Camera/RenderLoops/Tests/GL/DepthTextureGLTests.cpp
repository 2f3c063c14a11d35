// The camera's depth and depth-normals textures on llvmpipe, drawn with the
// built-in resources' own "Hidden/Camera-DepthTexture" and
// "Hidden/Camera-DepthNormalTexture" (their texts from the built-in
// resources writer) by tag "RenderType": a unit cube at (0, 0, 4) whose
// material's shader is tagged "Opaque", and one at (2.5, 0, 6) tagged
// "Transparent" that the replacement skips.
//
// Expected values from the camera's numbers (60 degrees, near 0.3, far
// 1000): the window depth of the front face at view depth 3.5 is
// ((f + n) / (f - n) - 2 f n / ((f - n) 3.5) + 1) / 2, read back as floats
// (16-bit depth: within 1e-4); the background keeps the cleared 1. The
// depth-normals texture holds the face's view normal (0, 0, 1) as
// (0.5, 0.5) and the linear depth 3.5 / 1000 packed in two bytes.

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

namespace renderlooptest
{
namespace
{
Shader* NewGLShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(text)) << text.substr(0, 80);
    return shader;
}
} // namespace

class DepthTextureGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        InstallRenderLoopOwners();
        InstallRenderBufferManagerInterface();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(4, m_Mapper);
        for (const char* name : {"Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader"})
        {
            Shader* shader = NewGLShader(GetBuiltinShaderText(name));
            m_Mapper->AddShader(shader, shader->GetName());
        }
        m_Cube = NewFaceNormalCube();
    }
    void TearDown() override
    {
        SetRenderTextureInterface(nullptr);
        RemoveRenderLoopOwners();
        GetRenderBufferManager().Cleanup();
        GLDeviceTest::TearDown();
    }
    void NewCube(const Vector3f& position, Material* material)
    {
        Kavio::GameObject* go = CreateGameObject("Cube", "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*go, int(ClassID::MeshFilter)));
        filter->SetSharedMesh(PPtr<Mesh>(m_Cube));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*go, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(material), 0);
    }

    ScriptMapper* m_Mapper = nullptr;
    Mesh* m_Cube = nullptr;
};

TEST_F(DepthTextureGLTest, TheDepthTexturesHoldTheDepthOfTheOpaqueCube)
{
    NewCube(Vector3f(0.0f, 0.0f, 4.0f),
            Material::CreateMaterial(NewGLShader(WithRenderType(kForwardShader, "Opaque")), 0));
    NewCube(Vector3f(2.5f, 0.0f, 6.0f),
            Material::CreateMaterial(NewGLShader(WithRenderType(kForwardShader, "Transparent")), 0));
    Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
    Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
    camera.SetFov(60.0f);
    camera.SetDepthTextureMode(kDepthTextureModeDepth | kDepthTextureModeDepthNormals);
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();

    // The render gave both back to the pool, which keeps them (and their
    // contents) for reuse: the only render textures of the frame.
    RenderTexture* depth = nullptr;
    RenderTexture* normals = nullptr;
    for (RenderTexture* rt = RenderTexture::GetFirstInList(); rt; rt = rt->GetNextInList())
        (rt->GetColorFormat() == kRTFormatDepth ? depth : normals) = rt;
    ASSERT_TRUE(depth && normals);
    EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
    EXPECT_EQ(depth->GetDataWidth(), kSize);

    const float n = 0.3f, f = 1000.0f, z = 3.5f;
    const float expected = ((f + n) / (f - n) - 2.0f * f * n / ((f - n) * z) + 1.0f) * 0.5f;
    float x, y;
    ProjectToWindow(0.0f, 0.0f, z, 60.0f, kSize, kSize, x, y);
    float besideX, besideY;
    ProjectToWindow(2.5f, 0.0f, 5.5f, 60.0f, kSize, kSize, besideX, besideY);

    RenderTexture::SetActive(depth, 0, -1, 0);
    std::vector<float> values(size_t(kSize * kSize));
    gGL.Finish();
    gGL.ReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    EXPECT_NEAR(values[size_t(int(y) * kSize + int(x))], expected, 1e-4f);
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[size_t(int(besideY) * kSize + int(besideX))], 1.0f) << "the transparent cube";

    RenderTexture::SetActive(normals, 0, -1, 0);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    const float d = z / f;
    const float high = d * 255.0f - std::floor(d * 255.0f);
    const float low = d - high / 255.0f;
    EXPECT_TRUE(PixelNear(frame, int(x), int(y), 128, 128, ToByte(low), ToByte(high), 2));
    EXPECT_TRUE(PixelNear(frame, 0, 0, 128, 128, 255, 255, 1));
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}
} // namespace renderlooptest
