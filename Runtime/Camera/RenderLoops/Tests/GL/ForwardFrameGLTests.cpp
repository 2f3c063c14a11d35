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

#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

namespace renderlooptest
{
namespace
{
const char* const kForwardShader = R"(Shader "Tests/ForwardLit" {
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
varying vec3 worldNormal;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(ambient + _LightColor0.rgb * ndl, 1.0);
}
#endif
" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
    Pass {
        Tags { "LightMode" = "ForwardAdd" }
        Blend One One
        ZWrite Off
        Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    worldPosition = (_Object2World * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition);
    float ndl = max(0.0, dot(normalize(worldNormal), toLight));
    vec3 l = (_LightMatrix0 * vec4(worldPosition, 1.0)).xyz;
    float d = dot(l, l);
    float atten = 1.0 / (1.0 + 25.0 * d);
    if (d > 1.0) atten = 0.0;
    else if (d >= 0.64) atten *= 1.0 - (d - 0.64) / 0.36;
    gl_FragColor = vec4(_LightColor0.rgb * ndl * atten, 0.0);
}
#endif
" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";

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
    const float f = 1.0f / std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    x = (p.x / p.z * f + 1.0f) * 0.5f * float(size);
    y = (p.y / p.z * f + 1.0f) * 0.5f * float(size);
}

// A unit cube with a normal per face (24 vertices), front faces clockwise
// seen from outside: for each face the axes u and v satisfy u x v = -n.
Mesh* NewFaceNormalCube()
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Vector3f faces[6][3] = {{-z, x, y}, {z, y, x}, {-x, y, z}, {x, z, y}, {-y, z, x}, {y, x, z}};
    Vector3f positions[24], normals[24];
    uint32_t triangles[36];
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f& n = faces[f][0];
        const Vector3f& u = faces[f][1];
        const Vector3f& v = faces[f][2];
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            positions[f * 4 + c] = (n + u * corners[c][0] + v * corners[c][1]) * 0.5f;
            normals[f * 4 + c] = n;
        }
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            triangles[f * 6 + k] = uint32_t(f * 4) + order[k];
    }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 24);
    mesh->SetNormals(normals, 24);
    mesh->SetIndices32(triangles, 36, 0, kTopologyTriangles);
    return mesh;
}

int Byte(float v) { return int(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f)); }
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
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterTextureClasses();
                RegisterShaderClasses();
                RegisterLightingClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(ClassID::RenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetGameManagerAt(kRenderSettingsSlot, m_Settings);
        InstallCameraRegistry();
        InstallRenderLoops();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Cube = NewFaceNormalCube();
    }
    void TearDown() override
    {
        // The cameras, and with them their loops, go before the owners.
        ResetEngineStateForTests();
        RemoveRenderLoops();
        RemoveCameraRegistry();
        ResetManagerContext();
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

    GLFrame RenderScene();

    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
};

// The scene of the numbers above, rendered once by the registry.
GLFrame ForwardFrameGLTest::RenderScene()
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(kForwardShader)) << GetCollectedErrorDetails();
    Material* material = Material::CreateMaterial(shader, 0);

    m_Settings->SetAmbientLight(kAmbient);
    NewCube(kLeftCube, material);
    NewCube(kRightCube, material);
    NewLight(kLightTypeDirectional, Vector3f::zero,
             AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), kSunPitchDegrees * 3.14159265f / 180.0f),
             ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), kSunIntensity, 10.0f);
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
    const float d = (0.6f / kPointRange) * (0.6f / kPointRange);
    const float atten = 1.0f / (1.0f + 25.0f * d);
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
} // namespace renderlooptest
