// The lit frame on llvmpipe: the camera registry renders a camera through
// the forward loop on the desktop OpenGL device into a 64 x 64 window
// context. Two cubes with a forward material (a base pass: ambient from the
// spherical-harmonics constants plus the main light's N.L x "_LightColor0";
// an additive pass: the light's N.L x "_LightColor0" x the normalised
// attenuation), one directional light over both, one point light that
// reaches only the right cube, an ambient colour.
//
// The expected pixels are computed here from the scene's numbers: the
// projection of a 60-degree perspective camera at the origin looking down
// +z, ambient = coefficient 0 (ambient x 3.5449078) x 1 / (2 sqrt(pi)), the
// directional light's colour x intensity x N.L, and for the point light
// 1 / (1 + 25 d) at the squared distance d normalised by its range. Bytes
// are compared within 3 (8-bit rounding of each term).

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/RenderTexture.h"

namespace renderlooptest
{
namespace
{
// The scene's numbers.
const float kFov = 60.0f;
const Vector3f kLeftCube(-1.2f, 0.0f, 4.0f);
const Vector3f kRightCube(0.9f, 0.0f, 4.0f);
const ColorRGBA kAmbient(0.2f, 0.1f, 0.05f, 1.0f);
const float kSunIntensity = 0.5f;
// The sun shines along (0, -0.6, 0.8): a pitch of asin(0.6) down about x.
const float kSunPitchDegrees = 36.8698976f;
const Vector3f kPointPosition(0.9f, 0.0f, 2.9f);
const ColorRGBA kPointColor(0.2f, 0.9f, 0.4f, 1.0f);
const float kPointRange = 1.5f;

// Window pixel of a world point seen by the camera at the origin (the
// camera's view looks down +z; x to the right, y up).
void Project(const Vector3f& p, float& x, float& y, int size)
{
    ProjectToWindow(p.x, p.y, p.z, kFov, size, size, x, y);
}

int Byte(float v) { return ToByte(v); }
} // namespace

class ForwardFrameGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // Programs read their values through the sheets' access, which the
        // recording client installs in the player.
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Cube = NewFaceNormalCube();
    }
    void TearDown() override
    {
        RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }

    Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                                 const Quaternionf& rotation = Quaternionf::identity())
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPositionAndRotation(position, rotation);
        return *go;
    }
    void NewCube(const Vector3f& position, Material* material)
    {
        Kavio::GameObject& go = NewObject("Cube", position);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        filter->SetSharedMesh(PPtr<Mesh>(m_Cube));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(material), 0);
    }
    Light& NewLight(int type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBA& color,
                    float intensity, float range)
    {
        Kavio::GameObject& go = NewObject("Light", position, rotation);
        Light& light = *static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetRange(range);
        return light;
    }

    GLFrame RenderScene(const std::vector<Vector3f>& cubes = {kLeftCube, kRightCube}, bool pointLight = true);
    Material* NewMaterial(const std::string& script)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(script)) << GetCollectedErrorDetails();
        return Material::CreateMaterial(shader, 0);
    }
    Camera& NewCamera(const Vector3f& position, const ColorRGBA& background)
    {
        Kavio::GameObject& cameraObject = NewObject("Camera", position);
        Camera& camera = *static_cast<Camera*>(AddComponent(cameraObject, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(background);
        camera.SetFov(kFov);
        return camera;
    }

    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
};

// The scene of the numbers above, rendered once by the registry.
GLFrame ForwardFrameGLTest::RenderScene(const std::vector<Vector3f>& cubes, bool pointLight)
{
    Material* material = NewMaterial(kForwardShader);

    m_Settings->SetAmbientLight(kAmbient);
    for (const Vector3f& position : cubes)
        NewCube(position, material);
    NewLight(kLightTypeDirectional, Vector3f::zero,
             AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f),
             ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), kSunIntensity, 10.0f);
    if (pointLight)
        NewLight(kLightTypePoint, kPointPosition, Quaternionf::identity(), kPointColor, 1.0f, kPointRange);
    NewCamera(Vector3f::zero, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));

    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    return ReadGLFrame(kSize, kSize);
}

TEST_F(ForwardFrameGLTest, TheLitFrame)
{
    const GLFrame frame = RenderScene();

    // Both front faces look straight at the camera: N = (0, 0, -1).
    const float sunNdotL = 0.8f; // -(0, 0, -1) . (0, -0.6, 0.8)
    const ColorRGBA base(kAmbient.r + kSunIntensity * sunNdotL, kAmbient.g + kSunIntensity * sunNdotL,
                         kAmbient.b + kSunIntensity * sunNdotL, 1.0f);
    // The point light 0.6 in front of the right face's centre: N.L = 1,
    // d = (0.6 / 1.5)^2 = 0.16, attenuation 1 / (1 + 25 d) = 0.2.
    const float atten = PointLightAttenuation(0.6f, kPointRange);
    const ColorRGBA lit(base.r + kPointColor.r * atten, base.g + kPointColor.g * atten,
                        base.b + kPointColor.b * atten, 1.0f);

    struct Probe
    {
        const char* what;
        Vector3f point; // on the front face (z = 3.5)
        ColorRGBA expected;
    } probes[] = {
        {"left face centre", Vector3f(-1.2f, 0.0f, 3.5f), base},
        {"left face corner", Vector3f(-1.6f, 0.4f, 3.5f), base},
        {"right face centre", Vector3f(0.9f, 0.0f, 3.5f), lit},
    };
    for (const Probe& p : probes)
    {
        float x, y;
        Project(p.point, x, y, kSize);
        const uint8_t* pixel = frame.At(int(x), int(y));
        SCOPED_TRACE(p.what);
        EXPECT_NEAR(pixel[0], Byte(p.expected.r), 3);
        EXPECT_NEAR(pixel[1], Byte(p.expected.g), 3);
        EXPECT_NEAR(pixel[2], Byte(p.expected.b), 3);
    }

    // Silhouettes: the pixel rows just inside and outside the left front
    // face's top edge (y = 0.5 at z = 3.5), in the face's middle column;
    // the background between the cubes and above them is the clear colour.
    float x, top;
    Project(Vector3f(-1.2f, 0.5f, 3.5f), x, top, kSize);
    const int column = int(x);
    const int inside = int(std::floor(top - 0.5f)), outside = int(std::floor(top + 0.5f));
    EXPECT_NEAR(frame.At(column, inside)[0], Byte(base.r), 3) << "row " << inside;
    EXPECT_EQ(frame.At(column, outside)[0], 0) << "row " << outside;
    float gapX, gapY;
    Project(Vector3f(-0.2f, 0.0f, 4.5f), gapX, gapY, kSize);
    EXPECT_EQ(frame.At(int(gapX), int(gapY))[1], 0);
    EXPECT_EQ(frame.At(32, 60)[1], 0);
}

// Linear fog (mode 1) from 2 to 6: the patched programs fade towards the fog
// colour by clamp((end - z) / (end - start), 0, 1), z being the clip-space z
// of the camera's projection (near 0.3, far 1000): at the left front face
// (eye depth 3.5) z = 3.5 (f + n) / (f - n) - 2 f n / (f - n). The clear
// colour is not fogged.
TEST_F(ForwardFrameGLTest, TheLinearlyFoggedFrame)
{
    const ColorRGBA fogColor(0.0f, 0.0f, 1.0f, 1.0f);
    m_Settings->SetUseFog(true);
    m_Settings->SetFogMode(1);
    m_Settings->SetFogColor(fogColor);
    m_Settings->SetLinearFogStart(2.0f);
    m_Settings->SetLinearFogEnd(6.0f);
    const GLFrame frame = RenderScene();

    const float n = 0.3f, f = 1000.0f, depth = 3.5f;
    const float clipZ = depth * (f + n) / (f - n) - 2.0f * f * n / (f - n);
    const float fog = std::min(1.0f, std::max(0.0f, (6.0f - clipZ) / (6.0f - 2.0f)));
    const float lit = kSunIntensity * 0.8f;
    const ColorRGBA base(kAmbient.r + lit, kAmbient.g + lit, kAmbient.b + lit, 1.0f);
    float x, y;
    Project(Vector3f(-1.2f, 0.0f, 3.5f), x, y, kSize);
    const uint8_t* pixel = frame.At(int(x), int(y));
    EXPECT_NEAR(pixel[0], Byte(fogColor.r + (base.r - fogColor.r) * fog), 3);
    EXPECT_NEAR(pixel[1], Byte(fogColor.g + (base.g - fogColor.g) * fog), 3);
    EXPECT_NEAR(pixel[2], Byte(fogColor.b + (base.b - fogColor.b) * fog), 3);
    EXPECT_EQ(frame.At(32, 60)[2], 0);
}

// Three cubes of one material under the directional light alone: equal draw
// states, so the loop sets the pass up once and hands all three to one
// batch. Each cube is where its projection puts it, in the colour of the
// base pass, with the clear colour between them.
TEST_F(ForwardFrameGLTest, ThreeCubesBatched)
{
    const std::vector<Vector3f> cubes = {Vector3f(-1.5f, 0.0f, 5.0f), Vector3f(0.0f, 0.0f, 5.0f),
                                         Vector3f(1.5f, 0.0f, 5.0f)};
    const GLFrame frame = RenderScene(cubes, false);
    const float lit = kSunIntensity * 0.8f;
    const ColorRGBA base(kAmbient.r + lit, kAmbient.g + lit, kAmbient.b + lit, 1.0f);
    for (const Vector3f& c : cubes)
    {
        float x, y;
        Project(Vector3f(c.x, 0.0f, 4.5f), x, y, kSize);
        const uint8_t* pixel = frame.At(int(x), int(y));
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(pixel[0], Byte(base.r), 3);
        EXPECT_NEAR(pixel[1], Byte(base.g), 3);
        EXPECT_NEAR(pixel[2], Byte(base.b), 3);
        // Just beyond the front face's left and right edges at its height
        // (the side faces lie further out only on the far side from the
        // centre): the outer edge shows the clear colour.
        float edge, ey;
        const float outer = c.x < 0.0f ? c.x - 0.5f : c.x + 0.5f;
        Project(Vector3f(outer, 0.0f, 4.5f), edge, ey, kSize);
        const int beyond = c.x < 0.0f ? int(std::floor(edge - 1.0f)) : int(std::floor(edge + 1.0f));
        if (c.x != 0.0f)
        {
            EXPECT_EQ(frame.At(beyond, int(ey))[1], 0) << "x " << beyond;
        }
    }
    // Between the cubes.
    float gap, y;
    Project(Vector3f(-0.75f, 0.0f, 5.5f), gap, y, kSize);
    EXPECT_EQ(frame.At(int(gap), int(y))[1], 0);
}
// A camera with a render texture as its target draws into it before the
// on-screen camera draws a quad that samples it. The off-screen camera at
// (10, 0, 0) sees a lit cube above its axis (the front face from y = 0 to 1
// at z = 3.5) against its clear colour; the on-screen camera at the origin
// sees only a quad at z = 2 spanning -1..1 with uvs 0..1, drawn by a program
// that shows the texture. Each probe's expected colour follows the chain
// back: screen pixel -> point on the quad -> uv -> texel of the 32 x 32
// image -> the cube's face colour (ambient + the sun's N.L x intensity) or
// the clear colour. Probes keep a texel away from the face's projected
// edges, so bilinear filtering mixes nothing in; a flipped image would put
// the face below the middle row, where the probes expect the clear colour.
TEST_F(ForwardFrameGLTest, ARenderTextureCamerasImageIsSampledOnAQuad)
{
    const int kImage = 32;
    const ColorRGBA imageClear(0.8f, 0.2f, 0.4f, 1.0f);
    const Vector3f cameraPosition(10.0f, 0.0f, 0.0f);
    const Vector3f cubePosition(10.0f, 0.5f, 4.0f);
    const float quadZ = 2.0f;
    const char* const showTexture = R"(Shader "Tests/ShowTexture" {
Properties { _MainTex ("Image", 2D) = "white" {} }
SubShader {
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying vec2 uv;
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
}
Fallback Off
}
)";

    RenderTexture* image =
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    image->Reset();
    image->SetWidth(kImage);
    image->SetHeight(kImage);
    image->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);

    m_Settings->SetAmbientLight(kAmbient);
    NewCube(cubePosition, NewMaterial(kForwardShader));
    NewLight(kLightTypeDirectional, Vector3f::zero,
             AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f),
             ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), kSunIntensity, 10.0f);
    Camera& offscreen = NewCamera(cameraPosition, imageClear);
    offscreen.SetTargetTexture(image);

    const Vector3f corners[4] = {Vector3f(-1, -1, quadZ), Vector3f(1, -1, quadZ), Vector3f(-1, 1, quadZ),
                                 Vector3f(1, 1, quadZ)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
    const Vector3f normals[4] = {-Vector3f::zAxis, -Vector3f::zAxis, -Vector3f::zAxis, -Vector3f::zAxis};
    const uint32_t triangles[6] = {0, 2, 1, 1, 2, 3};
    Mesh* quad = CreateMeshFromCode();
    quad->SetVertices(corners, 4);
    quad->SetNormals(normals, 4);
    quad->SetUv(0, uvs, 4);
    quad->SetIndices32(triangles, 6, 0, kTopologyTriangles);
    Material* show = NewMaterial(showTexture);
    show->SetTexture(ShaderPropertyName("_MainTex"), image);
    Kavio::GameObject& quadObject = NewObject("Quad", Vector3f::zero);
    static_cast<MeshFilter*>(AddComponent(quadObject, int(ClassID::MeshFilter)))->SetSharedMesh(PPtr<Mesh>(quad));
    MeshRenderer& quadRenderer = *static_cast<MeshRenderer*>(AddComponent(quadObject, int(ClassID::MeshRenderer)));
    quadRenderer.SetMaterialCount(1);
    quadRenderer.SetMaterial(PPtr<Material>(show), 0);
    NewCamera(Vector3f::zero, ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));

    UpdateAllRenderers();
    GetCameraRegistry().RenderOffscreenCameras();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    // The cube's front face in the image, in texels from its lower left.
    float faceLeft, faceBottom, faceRight, faceTop;
    const Vector3f face = cubePosition - cameraPosition - Vector3f(0.0f, 0.0f, 0.5f);
    ProjectToWindow(face.x - 0.5f, face.y - 0.5f, face.z, kFov, kImage, kImage, faceLeft, faceBottom);
    ProjectToWindow(face.x + 0.5f, face.y + 0.5f, face.z, kFov, kImage, kImage, faceRight, faceTop);
    const float lit = kSunIntensity * 0.8f;
    const ColorRGBA faceColor(kAmbient.r + lit, kAmbient.g + lit, kAmbient.b + lit, 1.0f);
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    int faceProbes = 0, clearProbes = 0;
    for (int y = 6; y < 58; y += 4)
        for (int x = 6; x < 58; x += 4)
        {
            // The quad's point through the pixel's centre, its uv, the texel.
            const float px = ((float(x) + 0.5f) / float(kSize) * 2.0f - 1.0f) / f * quadZ;
            const float py = ((float(y) + 0.5f) / float(kSize) * 2.0f - 1.0f) / f * quadZ;
            ASSERT_LT(std::fabs(px), 1.0f);
            ASSERT_LT(std::fabs(py), 1.0f);
            const float tx = (px + 1.0f) * 0.5f * float(kImage), ty = (py + 1.0f) * 0.5f * float(kImage);
            const bool inside = tx > faceLeft + 1.0f && tx < faceRight - 1.0f && ty > faceBottom + 1.0f &&
                                ty < faceTop - 1.0f;
            const bool outside = tx < faceLeft - 1.0f || tx > faceRight + 1.0f || ty < faceBottom - 1.0f ||
                                 ty > faceTop + 1.0f;
            if (!inside && !outside)
                continue; // on the face's edge in the image
            const ColorRGBA& expected = inside ? faceColor : imageClear;
            (inside ? faceProbes : clearProbes) += 1;
            const uint8_t* pixel = frame.At(x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << ", texel " << tx << ", " << ty);
            EXPECT_NEAR(pixel[0], Byte(expected.r), 3);
            EXPECT_NEAR(pixel[1], Byte(expected.g), 3);
            EXPECT_NEAR(pixel[2], Byte(expected.b), 3);
        }
    EXPECT_GE(faceProbes, 4);
    EXPECT_GE(clearProbes, 80);
    // Beside the quad (it ends at x = 1 on the plane z = 2): the screen's
    // clear colour.
    float edge, row;
    ProjectToWindow(1.0f, 0.0f, quadZ, kFov, kSize, kSize, edge, row);
    EXPECT_EQ(frame.At(int(edge) + 1, int(row))[0], 0);
    EXPECT_NEAR(frame.At(int(edge) - 1, int(row))[0], Byte(imageClear.r), 3);
}
} // namespace renderlooptest
