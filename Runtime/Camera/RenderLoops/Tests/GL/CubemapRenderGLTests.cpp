// A camera's cube-map renders on llvmpipe: into a cube render texture and,
// through a temporary render texture, into a Cubemap's faces.
//
// The scene is a room, a box of half-size 4 about the origin whose walls
// face inward (seen from inside they are wound as front faces once the
// cube render reverses the winding; without that the walls are culled and
// the faces keep the clear colour). Its shader colours a fragment by its
// world position p as 0.5 + 0.5 p / max(|p.x|, |p.y|, |p.z|): the wall
// ahead of each axis has its own colour, and each texel of a face has one
// that depends on where on the wall it looks, so a flipped, turned or
// swapped face shows the wrong colours.
//
// The expected texels come from the usual cube-map addressing: face f's
// texel (column, row) of N looks along the direction of the face's major
// axis with s = (column + 0.5) / N x 2 - 1 and t = (row + 0.5) / N x 2 - 1
// (row 0 the first row read back, the top of the face): +X (1, -t, -s),
// -X (-1, -t, s), +Y (s, 1, t), -Y (s, -1, -t), +Z (s, -t, 1),
// -Z (-s, -t, -1). The ray from the camera's position along it meets the
// room's wall at p. Bytes are compared within 3 (8-bit rounding and the
// interpolated position).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace renderlooptest
{
namespace
{
const int kFace = 32;
const float kRoomHalfSize = 4.0f;
const Vector3f kCameraPosition(0.5f, -0.25f, 1.0f);
const ColorRGBA kClear(0.1f, 0.1f, 0.1f, 1.0f);

const char* const kRoomShader = R"(Shader "Tests/Room" {
SubShader {
    Pass {
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec3 p;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    p = gl_Vertex.xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 p;
void main() {
    float m = max(max(abs(p.x), abs(p.y)), abs(p.z));
    gl_FragColor = vec4(0.5 + 0.5 * p / m, 1.0);
}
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

// A box about the origin with its faces wound clockwise seen from inside.
Mesh* NewRoom(float h)
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Vector3f faces[6][3] = {{-z, x, y}, {z, y, x}, {-x, y, z}, {x, z, y}, {-y, z, x}, {y, x, z}};
    Vector3f positions[24];
    uint32_t triangles[36];
    for (int f = 0; f < 6; ++f)
    {
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int c = 0; c < 4; ++c)
            positions[f * 4 + c] = (faces[f][0] + faces[f][1] * corners[c][0] + faces[f][2] * corners[c][1]) * h;
        // The outward cube's order {0, 1, 2, 2, 1, 3} reversed.
        const uint32_t order[6] = {0, 2, 1, 2, 3, 1};
        for (int k = 0; k < 6; ++k)
            triangles[f * 6 + k] = uint32_t(f * 4) + order[k];
    }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 24);
    mesh->SetIndices32(triangles, 36, 0, kTopologyTriangles);
    return mesh;
}

// The colour face `face` shows at its texel (column, row).
void ExpectedTexel(int face, int column, int row, int out[3])
{
    const float s = (float(column) + 0.5f) / float(kFace) * 2.0f - 1.0f;
    const float t = (float(row) + 0.5f) / float(kFace) * 2.0f - 1.0f;
    const Vector3f directions[6] = {Vector3f(1, -t, -s), Vector3f(-1, -t, s), Vector3f(s, 1, t),
                                    Vector3f(s, -1, -t), Vector3f(s, -t, 1),  Vector3f(-s, -t, -1)};
    const Vector3f d = directions[face];
    const float c[3] = {kCameraPosition.x, kCameraPosition.y, kCameraPosition.z};
    const float dv[3] = {d.x, d.y, d.z};
    float distance = 1e30f;
    for (int k = 0; k < 3; ++k)
        if (dv[k] != 0.0f)
            distance = std::min(distance, ((dv[k] > 0.0f ? kRoomHalfSize : -kRoomHalfSize) - c[k]) / dv[k]);
    for (int k = 0; k < 3; ++k)
    {
        const float p = c[k] + distance * dv[k];
        out[k] = ToByte(0.5f + 0.5f * p / kRoomHalfSize);
    }
}

// Texels of one face (RGB at `pixel(column, row)`) that differ from the
// expected colours by more than 3.
template <class PixelAt>
int WrongTexels(int face, PixelAt pixel)
{
    int wrong = 0;
    for (int row = 0; row < kFace; ++row)
        for (int column = 0; column < kFace; ++column)
        {
            int expected[3];
            ExpectedTexel(face, column, row, expected);
            const uint8_t* rgb = pixel(column, row);
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(rgb[k]) - expected[k]) > 3)
                {
                    if (wrong == 0)
                        ADD_FAILURE() << "face " << face << " texel " << column << ", " << row << " channel " << k
                                      << ": " << int(rgb[k]) << " for " << expected[k];
                    ++wrong;
                    break;
                }
        }
    return wrong;
}

// An ARGB32 texel's r, g, b.
const uint8_t* ArgbToRgb(const uint8_t* argb) { return argb + 1; }
} // namespace

class CubemapRenderGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
    }
    void TearDown() override
    {
        SetRenderTextureInterface(nullptr);
        RemoveRenderLoopOwners();
        GetRenderBufferManager().Cleanup();
        GLDeviceTest::TearDown();
    }
    Camera& NewRoomAndCamera()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(kRoomShader)) << GetCollectedErrorDetails();
        Kavio::GameObject* room = CreateGameObject("Room", "Transform", nullptr);
        static_cast<MeshFilter*>(AddComponent(*room, int(ClassID::MeshFilter)))
            ->SetSharedMesh(PPtr<Mesh>(NewRoom(kRoomHalfSize)));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*room, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(Material::CreateMaterial(shader, 0)), 0);

        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
        go->QueryTransform()->SetPosition(kCameraPosition);
        Camera& camera = *static_cast<Camera*>(AddComponent(*go, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(kClear);
        camera.SetFov(60.0f);
        return camera;
    }
    static RenderTexture* NewRenderTexture(int dimension)
    {
        RenderTexture* rt = static_cast<RenderTexture*>(
            Object::Produce(ClassID::RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
        rt->Reset();
        rt->SetWidth(kFace);
        rt->SetHeight(kFace);
        rt->SetDimension(dimension);
        rt->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return rt;
    }
    static Cubemap* NewCubemap(TextureFormat format)
    {
        Cubemap* cube =
            static_cast<Cubemap*>(Object::Produce(ClassID::Cubemap, 0, kMemTexture, kCreateObjectDefault));
        cube->Reset();
        EXPECT_TRUE(cube->InitTexture(kFace, kFace, format, 0));
        return cube;
    }
    // The camera is as it was, and front faces are clockwise again.
    static void ExpectCameraRestored(const Camera& camera)
    {
        EXPECT_EQ(camera.GetFov(), 60.0f);
        EXPECT_TRUE(camera.IsImplicitAspect());
        EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
        EXPECT_EQ(camera.GetTargetTexture(), nullptr);
        GLint frontFace = 0;
        gGL.GetIntegerv(GL_FRONT_FACE, &frontFace);
        EXPECT_EQ(frontFace, GL_CW) << "the back-face reversal is off again";
    }
};

TEST_F(CubemapRenderGLTest, WrongTargetsAreReportedAndRenderNothing)
{
    Camera& camera = NewRoomAndCamera();
    EXPECT_FALSE(camera.RenderToCubemapTarget(NewRenderTexture(kTexDim2D), 63));
    EXPECT_EQ(GfxLog::CountContaining("Render texture must be a cubemap"), 1);
    EXPECT_FALSE(camera.RenderToCubemap(nullptr, 63));
    EXPECT_EQ(GfxLog::CountContaining("Cubemap is null"), 1);
    EXPECT_FALSE(camera.RenderToCubemap(NewCubemap(kTexFormatRGBA32), 63));
    EXPECT_EQ(GfxLog::CountContaining("Unsupported cubemap format - needs to be ARGB32 or RGB24"), 1);
    // No pool of temporary render textures is installed yet.
    EXPECT_FALSE(camera.RenderToCubemap(NewCubemap(kTexFormatARGB32), 63));
    EXPECT_EQ(GfxLog::CountContaining("Error while rendering to cubemap - failed to get temporary render texture"),
              1);
    // A device without cube render targets answers false silently.
    const size_t before = GfxLog::Lines().size();
    gGraphicsCaps.hasRenderToCubemap = false;
    EXPECT_FALSE(camera.RenderToCubemapTarget(NewRenderTexture(kTexDimCube), 63));
    EXPECT_EQ(GfxLog::Lines().size(), before);
    ExpectCameraRestored(camera);
}

TEST_F(CubemapRenderGLTest, EachFaceOfACubeRenderTextureShowsItsDirection)
{
    Camera& camera = NewRoomAndCamera();
    RenderTexture* cube = NewRenderTexture(kTexDimCube);
    UpdateAllRenderers();
    ASSERT_TRUE(camera.RenderToCubemapTarget(cube, 63)) << GetCollectedErrorDetails();
    ExpectCameraRestored(camera);

    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0);
        const GLFrame frame = ReadGLFrame(kFace, kFace);
        EXPECT_EQ(WrongTexels(face, [&](int x, int y) { return frame.At(x, y); }), 0) << "face " << face;
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

TEST_F(CubemapRenderGLTest, ACubemapGetsTheMaskedFacesReadBack)
{
    InstallRenderBufferManagerInterface();
    Camera& camera = NewRoomAndCamera();
    Cubemap* cubemap = NewCubemap(kTexFormatARGB32);
    const int faceBytes = kFace * kFace * 4;
    for (int face = 0; face < 6; ++face)
        std::fill_n(cubemap->GetRawImageData(face), faceBytes, uint8_t(7));

    // Faces 0 and 5 only: the others keep what they held.
    ASSERT_TRUE(camera.RenderToCubemap(cubemap, 0x21)) << GetCollectedErrorDetails();
    ExpectCameraRestored(camera);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* data = cubemap->GetRawImageData(face);
        if (face == 0 || face == 5)
            EXPECT_EQ(WrongTexels(face, [&](int x, int y) { return ArgbToRgb(data + (y * kFace + x) * 4); }), 0)
                << "face " << face;
        else
            EXPECT_TRUE(std::all_of(data, data + faceBytes, [](uint8_t b) { return b == 7; })) << "face " << face;
    }

    ASSERT_TRUE(camera.RenderToCubemap(cubemap, 63));
    ExpectCameraRestored(camera);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* data = cubemap->GetRawImageData(face);
        EXPECT_EQ(WrongTexels(face, [&](int x, int y) { return ArgbToRgb(data + (y * kFace + x) * 4); }), 0)
            << "face " << face;
    }
    EXPECT_TRUE(cubemap->IsTextureUploaded());
}
} // namespace renderlooptest
