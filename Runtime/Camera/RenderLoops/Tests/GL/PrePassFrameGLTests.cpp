// The light pre-pass on llvmpipe: the lit frame's scene (two cubes, a
// directional light over both, a point light before the right one, an
// ambient colour) drawn by a camera on the deferred path with the built-in
// resources' own "Hidden/Internal-PrePassLighting" and depth shaders and
// the volume meshes of the built-in resources file the writer makes.
//
// The cubes' shader has both forms: forward passes (LitFrameFormulas.h) and
// pre-pass ones (the base pass writes the world normal as 0.5 n + 0.5; the
// final pass gives ambient + the light the buffer holds, -log2 of it). The
// lighting shader's formula is the forward passes' (N.L x colour x
// intensity; for the point light x 1 / (1 + 25 d) faded between d = 0.64
// and 1), so the deferred frame shows the forward frame's pixels: both are
// checked against the pixels computed from the scene's numbers, within 4
// (the light buffer and the normals keep 8 bits).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Runtime/Meshes/LightVolumeGeometry.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/PrePassScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

namespace renderlooptest
{
// This file's own part, named apart from the other test files of the binary,
// which may be compiled with it in one batch.
namespace pre_pass_frame_gl_tests
{
namespace
{
const float kFov = 60.0f;
const Vector3f kLeftCube(-1.2f, 0.0f, 4.0f);
const Vector3f kRightCube(0.9f, 0.0f, 4.0f);
const Vector3f kForwardOnlyCube(0.0f, 1.3f, 5.0f);
const ColorRGBA kAmbient(0.2f, 0.1f, 0.05f, 1.0f);
const float kSunIntensity = 0.5f;
const float kSunPitchDegrees = 36.8698976f;
const Vector3f kPointPosition(0.9f, 0.0f, 2.9f);
const ColorRGBA kPointColor(0.2f, 0.9f, 0.4f, 1.0f);
const float kPointRange = 1.5f;

// The built-in resources the writer makes, loaded as the player loads them,
// with the names the loop asks for recorded.
struct RecordingBuiltins : BuiltinResourcesInterface
{
    Object* Find(int classID, const char* name) override
    {
        if (classID == int(ClassID::Mesh) && std::find(found.begin(), found.end(), name) == found.end())
            found.push_back(name);
        return GetBuiltinResourceRegistry().Find(classID, name);
    }
    std::vector<std::string> found;
};
} // namespace

class PrePassFrameGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // As the player's start-up derives it after the device is made.
        gGraphicsCaps.InitDerivedCaps(0);
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        const std::string folder = std::string(std::getenv("HOME")) + "/builtin";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteBuiltinResourceFiles(folder));
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(folder);
        GetPersistentObjectManager()->SetPathRemap("library/kavio default resources",
                                                   folder + "/Resources/kavio default resources");
        GetBuiltinResourceRegistry().InitializeResources();
        SetBuiltinResourcesInterface(&m_Volumes);
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(4, mapper);
        for (const char* name : {"Internal-PrePassLighting.shader", "Camera-DepthTexture.shader",
                                 "Internal-CombineDepthNormals.shader"})
        {
            Shader* shader = NewShader(GetBuiltinShaderText(name));
            mapper->AddShader(shader, shader->GetName());
        }
        m_Cube = NewFaceNormalCube();
        m_Settings->SetAmbientLight(kAmbient);
    }
    void TearDown() override
    {
        SetBuiltinResourcesInterface(nullptr);
        RemoveRenderLoopOwners();
        GetRenderBufferManager().Cleanup();
        GLDeviceTest::TearDown();
    }
    static Shader* NewShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text)) << text.substr(0, 60);
        return shader;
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
    void NewLights()
    {
        Kavio::GameObject* sun = CreateGameObject("Sun", "Transform", nullptr);
        sun->QueryTransform()->SetRotation(
            AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f));
        Light& sunLight = *static_cast<Light*>(AddComponent(*sun, int(ClassID::Light)));
        sunLight.SetType(kLightTypeDirectional);
        sunLight.SetIntensity(kSunIntensity);
        Kavio::GameObject* point = CreateGameObject("Point", "Transform", nullptr);
        point->QueryTransform()->SetPosition(kPointPosition);
        Light& pointLight = *static_cast<Light*>(AddComponent(*point, int(ClassID::Light)));
        pointLight.SetType(kLightTypePoint);
        pointLight.SetColor(kPointColor);
        pointLight.SetRange(kPointRange);
    }
    Camera& NewCamera()
    {
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        camera.SetFov(kFov);
        return camera;
    }
    GLFrame RenderFrame()
    {
        UpdateAllRenderers();
        GetCameraRegistry().RenderCameras();
        return ReadGLFrame(kSize, kSize);
    }
    void CheckProbe(const GLFrame& frame, const Vector3f& point, const ColorRGBA& expected, int tolerance)
    {
        float x, y;
        ProjectToWindow(point.x, point.y, point.z, kFov, kSize, kSize, x, y);
        EXPECT_TRUE(PixelNear(frame, int(x), int(y), ToByte(expected.r), ToByte(expected.g), ToByte(expected.b), 255,
                              tolerance))
            << point.x << " " << point.y << " " << point.z;
    }

    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
    RecordingBuiltins m_Volumes;
};

TEST_F(PrePassFrameGLTest, DeferredShowsTheForwardFramesLitPixels)
{
    ASSERT_TRUE(gGraphicsCaps.hasPrePassRenderLoop);
    Material* both = Material::CreateMaterial(NewShader(WithPrePassPasses(kForwardShader)), 0);
    Material* forwardOnly = Material::CreateMaterial(NewShader(kForwardShader), 0);
    NewCube(kLeftCube, both);
    NewCube(kRightCube, both);
    NewCube(kForwardOnlyCube, forwardOnly);
    NewLights();
    Camera& camera = NewCamera();

    const float sun = kSunIntensity * 0.8f;
    const ColorRGBA base(kAmbient.r + sun, kAmbient.g + sun, kAmbient.b + sun, 1.0f);
    const float atten = PointLightAttenuation(0.6f, kPointRange);
    const ColorRGBA lit(base.r + kPointColor.r * atten, base.g + kPointColor.g * atten,
                        base.b + kPointColor.b * atten, 1.0f);
    struct Probe
    {
        const char* what;
        Vector3f point;
        ColorRGBA expected;
    } probes[] = {
        {"left face centre", Vector3f(-1.2f, 0.0f, 3.5f), base},
        {"left face corner", Vector3f(-1.6f, -0.4f, 3.5f), base},
        {"right face centre", Vector3f(0.9f, 0.0f, 3.5f), lit},
        {"the forward-only cube", Vector3f(0.0f, 1.3f, 4.5f), base},
    };

    const GLFrame forward = RenderFrame();
    camera.SetRenderingPath(kRenderPathPrePass);
    ASSERT_EQ(camera.GetRenderingPath(), kRenderPathPrePass);
    const GLFrame deferred = RenderFrame();
    // An HDR camera: the light buffer in floats, each light added.
    camera.SetHDR(true);
    ASSERT_TRUE(camera.UsesHDR());
    const GLFrame hdr = RenderFrame();
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.what);
        CheckProbe(forward, p.point, p.expected, 3);
        CheckProbe(deferred, p.point, p.expected, 4);
        CheckProbe(hdr, p.point, p.expected, 3);
    }
    EXPECT_TRUE(PixelNear(deferred, 32, 2, 0, 0, 0, 255, 0)) << "the background";
    // The point light's screen rectangle is taller than a quarter of the
    // view: its volume is the icosphere, as the built-in resources hold it.
    EXPECT_EQ(m_Volumes.found, (std::vector<std::string> {"icosphere.fbx"}));
}

// The writer stores the three volume meshes whole: an icosphere of 42
// vertices, an icosahedron of 12 and a pyramid of 5, holding the unit
// sphere (or the unit cone's square).
TEST_F(PrePassFrameGLTest, TheBuiltinVolumeMeshesHoldTheirGeometry)
{
    const struct
    {
        const char* name;
        int vertices, triangles;
    } meshes[] = {{"icosphere.fbx", 42, 80}, {"icosahedron.fbx", 12, 20}, {"pyramid.fbx", 5, 6}};
    for (const auto& m : meshes)
    {
        SCOPED_TRACE(m.name);
        Mesh* mesh = dynamic_cast<Mesh*>(m_Volumes.Find(int(ClassID::Mesh), m.name));
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), m.name);
        EXPECT_EQ(int(mesh->GetVertexCount()), m.vertices);
        EXPECT_EQ(int(mesh->GetSubMesh(0).indexCount), m.triangles * 3);
        EXPECT_GE(mesh->GetBounds().GetExtent().x, 1.0f);
    }
}

// A deferred camera asking for depth-normals: the normals buffer and the
// depth texture combined by the built-in "Hidden/Internal-CombineDepthNormals"
// into the form of the depth-normals shader: the cube's front face (view
// normal towards the camera) as (0.5, 0.5) and its linear depth 3.5 / 1000 in
// two bytes; where nothing was drawn the cleared (0.5, 0.5, 1, 1).
TEST_F(PrePassFrameGLTest, DepthNormalsCombinedFromTheNormalsBuffer)
{
    NewCube(kLeftCube, Material::CreateMaterial(NewShader(WithPrePassPasses(kForwardShader)), 0));
    Camera& camera = NewCamera();
    camera.SetRenderingPath(kRenderPathPrePass);
    camera.SetDepthTextureMode(kDepthTextureModeDepthNormals);
    RenderFrame();
    const TexEnv* env = GetGlobalProperties().GetTexEnv(ShaderPropertyName("_CameraDepthNormalsTexture"));
    ASSERT_TRUE(env);
    RenderTexture* combined = nullptr;
    for (RenderTexture* rt = RenderTexture::GetFirstInList(); rt; rt = rt->GetNextInList())
        if (rt->GetTextureID() == env->m_TextureID)
            combined = rt;
    ASSERT_TRUE(combined);
    RenderTexture::SetActive(combined, 0, -1, 0);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    float x, y;
    ProjectToWindow(-1.2f, 0.0f, 3.5f, kFov, kSize, kSize, x, y);
    const float d = 3.5f / 1000.0f;
    const float high = d * 255.0f - std::floor(d * 255.0f);
    const float low = d - high / 255.0f;
    EXPECT_TRUE(PixelNear(frame, int(x), int(y), 128, 128, ToByte(low), ToByte(high), 2));
    EXPECT_TRUE(PixelNear(frame, 60, 60, 128, 128, 255, 255, 1));
}

// No light: the light buffer is a 16 x 16 texture cleared to white, and the
// final pass still draws (the ambient alone).
TEST_F(PrePassFrameGLTest, NoLightGivesTheWhiteSixteenBySixteenBuffer)
{
    NewCube(kLeftCube, Material::CreateMaterial(NewShader(WithPrePassPasses(kForwardShader)), 0));
    Camera& camera = NewCamera();
    camera.SetRenderingPath(kRenderPathPrePass);
    const GLFrame frame = RenderFrame();
    CheckProbe(frame, Vector3f(-1.2f, 0.0f, 3.5f), kAmbient, 3);
    RenderTexture* buffer = nullptr;
    for (RenderTexture* rt = RenderTexture::GetFirstInList(); rt; rt = rt->GetNextInList())
        if (rt->GetDataWidth() == 16)
            buffer = rt;
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetDataHeight(), 16);
    RenderTexture::SetActive(buffer, 0, -1, 0);
    const GLFrame pixels = ReadGLFrame(16, 16);
    EXPECT_TRUE(PixelNear(pixels, 7, 7, 255, 255, 255, 255, 0));
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}
// Cookies multiply a light by their alpha. A directional light's cookie of
// alpha 128 lights the cube at 128/255 of the sun; a point light's cube
// cookie of alpha 128 the same for the point light. A spot light at the
// camera looking along +z with a 2 x 2 point-filtered cookie whose left
// column has alpha 0 and right column alpha 255: the left cube's face lies
// at the cone's x = 0.5 + 0.5 cot(30) x / z = 0.20 (the dark column) and
// stays at the ambient term, the right one's at 0.72 is lit by the spot
// formula. Without a cookie the spot light takes the default spot cookie,
// which the built-in resources hold without pixels: it lights as white.
TEST_F(PrePassFrameGLTest, CookiesScaleTheLightsTheyShape)
{
    Material* material = Material::CreateMaterial(NewShader(WithPrePassPasses(kForwardShader)), 0);
    NewCube(kLeftCube, material);
    NewCube(kRightCube, material);
    Camera& camera = NewCamera();
    camera.SetRenderingPath(kRenderPathPrePass);
    const float half = 128.0f / 255.0f;

    Texture2D* flat = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    flat->InitTexture(2, 2, kTexFormatRGBA32, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            flat->SetPixel(0, x, y, ColorRGBA(1.0f, 1.0f, 1.0f, half));
    flat->UploadTexture(true);
    Kavio::GameObject* sunObject = CreateGameObject("Sun", "Transform", nullptr);
    sunObject->QueryTransform()->SetRotation(
        AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f));
    Light& sun = *static_cast<Light*>(AddComponent(*sunObject, int(ClassID::Light)));
    sun.SetType(kLightTypeDirectional);
    sun.SetIntensity(kSunIntensity);
    sun.SetCookie(flat);
    ASSERT_TRUE(sun.HasCookie());
    const float sunTerm = kSunIntensity * 0.8f * half;
    CheckProbe(RenderFrame(), Vector3f(-1.2f, 0.0f, 3.5f),
               ColorRGBA(kAmbient.r + sunTerm, kAmbient.g + sunTerm, kAmbient.b + sunTerm, 1.0f), 4);
    DestroyGameObjectHierarchy(*sunObject);

    Cubemap* cube = NewCubemap(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6);
    for (int face = 0; face < 6; ++face)
        cube->SetPixel(face, 0, 0, ColorRGBA(1.0f, 1.0f, 1.0f, half));
    cube->UploadTexture(true);
    Kavio::GameObject* pointObject = CreateGameObject("Point", "Transform", nullptr);
    pointObject->QueryTransform()->SetPosition(kPointPosition);
    Light& point = *static_cast<Light*>(AddComponent(*pointObject, int(ClassID::Light)));
    point.SetType(kLightTypePoint);
    point.SetColor(kPointColor);
    point.SetRange(kPointRange);
    point.SetCookie(cube);
    ASSERT_TRUE(point.HasCookie());
    const float pointTerm = PointLightAttenuation(0.6f, kPointRange) * half;
    CheckProbe(RenderFrame(), Vector3f(0.9f, 0.0f, 3.5f),
               ColorRGBA(kAmbient.r + kPointColor.r * pointTerm, kAmbient.g + kPointColor.g * pointTerm,
                         kAmbient.b + kPointColor.b * pointTerm, 1.0f),
               4);
    DestroyGameObjectHierarchy(*pointObject);

    Texture2D* split = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    split->InitTexture(2, 2, kTexFormatRGBA32, 0);
    split->GetSettings().m_FilterMode = 0;
    split->GetSettings().m_WrapMode = 1;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            split->SetPixel(0, x, y, ColorRGBA(1.0f, 1.0f, 1.0f, x == 0 ? 0.0f : 1.0f));
    split->UploadTexture(true);
    Kavio::GameObject* spotObject = CreateGameObject("Spot", "Transform", nullptr);
    Light& spot = *static_cast<Light*>(AddComponent(*spotObject, int(ClassID::Light)));
    spot.SetType(kLightTypeSpot);
    spot.SetRange(10.0f);
    spot.SetSpotAngle(60.0f);
    const auto spotLit = [](const Vector3f& p) {
        const float distance = Magnitude(p);
        const float term = PointLightAttenuation(distance, 10.0f) * p.z / distance;
        return ColorRGBA(kAmbient.r + term, kAmbient.g + term, kAmbient.b + term, 1.0f);
    };
    const Vector3f leftFace(-1.2f, 0.0f, 3.5f), rightFace(0.9f, 0.0f, 3.5f);
    const GLFrame white = RenderFrame();
    CheckProbe(white, leftFace, spotLit(leftFace), 4);
    CheckProbe(white, rightFace, spotLit(rightFace), 4);
    spot.SetCookie(split);
    ASSERT_TRUE(spot.HasCookie());
    const GLFrame shaped = RenderFrame();
    CheckProbe(shaped, leftFace, kAmbient, 3);
    CheckProbe(shaped, rightFace, spotLit(rightFace), 4);
}
// A camera drawing into the middle quarter of the window (a 32 x 32
// viewport at (16, 16)): the deferred frame shows the forward frame's
// pixels there (the light buffer and the normals are sampled at the
// viewport's pixels, not the window's).
TEST_F(PrePassFrameGLTest, AViewportCameraLightsItsOwnRectangle)
{
    Material* both = Material::CreateMaterial(NewShader(WithPrePassPasses(kForwardShader)), 0);
    NewCube(kLeftCube, both);
    NewCube(kRightCube, both);
    NewLights();
    Camera& camera = NewCamera();
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    const float sun = kSunIntensity * 0.8f;
    const ColorRGBA base(kAmbient.r + sun, kAmbient.g + sun, kAmbient.b + sun, 1.0f);
    const float atten = PointLightAttenuation(0.6f, kPointRange);
    const ColorRGBA lit(base.r + kPointColor.r * atten, base.g + kPointColor.g * atten,
                        base.b + kPointColor.b * atten, 1.0f);
    const auto check = [&](const GLFrame& frame, const Vector3f& point, const ColorRGBA& expected) {
        float x, y;
        ProjectToWindow(point.x, point.y, point.z, kFov, kSize / 2, kSize / 2, x, y);
        EXPECT_TRUE(PixelNear(frame, kSize / 4 + int(x), kSize / 4 + int(y), ToByte(expected.r),
                              ToByte(expected.g), ToByte(expected.b), 255, 4))
            << point.x << " " << point.y << " " << point.z;
    };
    for (int path : {kRenderPathForward, kRenderPathPrePass})
    {
        SCOPED_TRACE(path);
        camera.SetRenderingPath(path);
        const GLFrame frame = RenderFrame();
        check(frame, Vector3f(-1.2f, 0.0f, 3.5f), base);
        check(frame, Vector3f(0.9f, 0.0f, 3.5f), lit);
    }
}
} // namespace pre_pass_frame_gl_tests
} // namespace renderlooptest
