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

    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
};

// The scene of the numbers above, rendered once by the registry.
GLFrame ForwardFrameGLTest::RenderScene(const std::vector<Vector3f>& cubes, bool pointLight)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(kForwardShader)) << GetCollectedErrorDetails();
    Material* material = Material::CreateMaterial(shader, 0);

    m_Settings->SetAmbientLight(kAmbient);
    for (const Vector3f& position : cubes)
        NewCube(position, material);
    NewLight(kLightTypeDirectional, Vector3f::zero,
             AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f),
             ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), kSunIntensity, 10.0f);
    if (pointLight)
        NewLight(kLightTypePoint, kPointPosition, Quaternionf::identity(), kPointColor, 1.0f, kPointRange);
    Kavio::GameObject& cameraObject = NewObject("Camera", Vector3f::zero);
    Camera& camera = *static_cast<Camera*>(AddComponent(cameraObject, int(ClassID::Camera)));
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetFov(kFov);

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
} // namespace renderlooptest
