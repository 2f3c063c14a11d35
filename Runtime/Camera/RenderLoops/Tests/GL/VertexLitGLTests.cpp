// A vertex-lit sphere on llvmpipe: the camera's vertex-lit path draws a
// 24 x 16 sphere with a fixed-function pass ("Lighting On", material
// diffuse and ambient white) under one directional light. The device
// lights the vertices (Gouraud), so the pixel at a vertex is the
// fixed-function lighting there: scene ambient x material ambient +
// max(N.L, 0) x light colour x intensity x material diffuse, L towards the
// light. The sphere is placed so that its vertex facing the camera lands on
// a pixel centre; a second vertex 22.5 degrees up is checked at its nearest
// pixel. Bytes within 3.

#include <cmath>

#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

namespace renderlooptest
{
namespace
{
const float kPi = 3.14159265f;

// Ring i of 16 at polar angle i / 16 pi from +y, segment j of 24 around;
// segment 0 of the equator faces -z.
Vector3f SpherePoint(int ring, int segment)
{
    const float theta = float(ring) / 16.0f * kPi, phi = float(segment) / 24.0f * 2.0f * kPi;
    return Vector3f(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
}

Mesh* NewSphereMesh()
{
    std::vector<Vector3f> points;
    for (int ring = 0; ring <= 16; ++ring)
        for (int segment = 0; segment <= 24; ++segment)
            points.push_back(SpherePoint(ring, segment));
    std::vector<uint32_t> triangles;
    for (int ring = 0; ring < 16; ++ring)
        for (int segment = 0; segment < 24; ++segment)
        {
            const uint32_t a = uint32_t(ring * 25 + segment), b = a + 1, c = a + 25, d = c + 1;
            triangles.insert(triangles.end(), {a, b, c, c, b, d});
        }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(points.data(), int(points.size()));
    mesh->SetNormals(points.data(), int(points.size()));
    mesh->SetIndices32(triangles.data(), int(triangles.size()), 0, kTopologyTriangles);
    return mesh;
}

const char* const kVertexLitShader = "Shader \"Tests/FixedFunctionVertexLit\" { SubShader { Pass {\n"
                                     "    Tags { \"LightMode\" = \"Vertex\" }\n"
                                     "    Cull Off\n"
                                     "    Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) }\n"
                                     "    Lighting On\n"
                                     "} } Fallback Off }";
} // namespace

class VertexLitGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
    }
    void TearDown() override
    {
        RemoveRenderLoopOwners();
        GLDeviceTest::TearDown();
    }
    RenderSettings* m_Settings = nullptr;
};

TEST_F(VertexLitGLTest, APixelAtAVertexIsTheFixedFunctionLightingThere)
{
    const ColorRGBA ambient(0.15f, 0.1f, 0.05f, 1.0f);
    const ColorRGBA lightColor(0.9f, 0.8f, 0.6f, 1.0f);
    const float intensity = 0.7f;
    m_Settings->SetAmbientLight(ambient);

    // The front vertex at a pixel centre: window x = (p.x / p.z x f + 1) x 32
    // is 32.5 for p.x / p.z = 1 / (64 f).
    const float f = 1.0f / std::tan(30.0f * kPi / 180.0f);
    const float frontDepth = 3.0f;
    const float offset = frontDepth / (64.0f * f);
    const Vector3f centre(offset, offset, frontDepth + 1.0f);

    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(kVertexLitShader));
    Kavio::GameObject* sphere = CreateGameObject("Sphere", "Transform", nullptr);
    sphere->QueryTransform()->SetPosition(centre);
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*sphere, int(ClassID::MeshFilter)));
    filter->SetSharedMesh(PPtr<Mesh>(NewSphereMesh()));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*sphere, int(ClassID::MeshRenderer)));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(Material::CreateMaterial(shader, 0)), 0);

    // The light shines along (0.3, -0.5, 0.812404): towards it is the negation.
    const Vector3f shines = Normalize(Vector3f(0.3f, -0.5f, 0.812404f));
    Quaternionf rotation;
    LookRotationToQuaternion(shines, Vector3f(0, 1, 0), &rotation);
    Kavio::GameObject* lightObject = CreateGameObject("Light", "Transform", nullptr);
    lightObject->QueryTransform()->SetRotation(rotation);
    Light& light = *static_cast<Light*>(AddComponent(*lightObject, int(ClassID::Light)));
    light.SetType(kLightTypeDirectional);
    light.SetColor(lightColor);
    light.SetIntensity(intensity);

    Kavio::GameObject* cameraObject = CreateGameObject("Camera", "Transform", nullptr);
    Camera& camera = *static_cast<Camera*>(AddComponent(*cameraObject, int(ClassID::Camera)));
    camera.SetRenderingPath(kRenderPathVertex);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera.SetFov(60.0f);
    UpdateAllRenderers();
    GetCameraRegistry().RenderCameras();
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    for (int ring : {8, 7})
    {
        SCOPED_TRACE(ring);
        const Vector3f n = SpherePoint(ring, 0);
        const Vector3f p = centre + n;
        const float ndl = std::max(0.0f, Dot(n, -shines));
        float x, y;
        ProjectToWindow(p.x, p.y, p.z, 60.0f, kSize, kSize, x, y);
        const float r = ambient.r + ndl * lightColor.r * intensity, g = ambient.g + ndl * lightColor.g * intensity,
                    b = ambient.b + ndl * lightColor.b * intensity;
        EXPECT_TRUE(PixelNear(frame, int(x), int(y), ToByte(r), ToByte(g), ToByte(b), 255, 3));
    }
    EXPECT_TRUE(PixelNear(frame, 2, 2, 0, 0, 0, 255, 0));
}
} // namespace renderlooptest
