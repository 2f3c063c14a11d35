// The scene effects drawn on llvmpipe through the camera registry, the
// forward loop and the desktop OpenGL device into a 64 x 64 window: one-
// frame meshes, lens flares, halos and a projector. The camera stands at
// the origin looking down +z (60 degrees); expected pixels come from the
// scene's numbers: positions projected with the camera's perspective, the
// materials' colours, the flare and halo draws' vertex colours (the documented
// fade and depth scaling) and the projector's texture-space matrix worked
// out by hand. Bytes within 2.

#include <cmath>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Lighting/Effects/Tests/EffectsTestFixture.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

using namespace effectstest;
using renderlooptest::ToByte;

namespace
{
const float kFov = 60.0f;

// Window pixel of a world point seen by the camera at the origin.
void Project(const Vector3f& p, int& x, int& y)
{
    float fx, fy;
    renderlooptest::ProjectToWindow(p.x, p.y, p.z, kFov, 64, 64, fx, fy);
    x = int(std::floor(fx));
    y = int(std::floor(fy));
}

// An unlit colour, both faces, in the geometry queue.
std::string SolidShader(const char* name, const ColorRGBA& c, const char* tags = "")
{
    char color[96];
    std::snprintf(color, sizeof(color), "Color (%g, %g, %g, %g)", double(c.r), double(c.g), double(c.b), double(c.a));
    return std::string("Shader \"") + name + "\" { SubShader { Tags { \"Queue\" = \"Geometry\" " + tags +
           "} Pass { Tags { \"LightMode\" = \"ForwardBase\" } Lighting Off Cull Off " + color + " } } }";
}

// Quads at z = 0 facing -z, one sub-mesh each: {x0, y0, x1, y1}.
Mesh* NewQuads(const std::vector<std::vector<float>>& quads)
{
    std::vector<Vector3f> positions, normals;
    for (const std::vector<float>& q : quads)
    {
        for (const Vector3f& p : {Vector3f(q[0], q[1], 0.0f), Vector3f(q[0], q[3], 0.0f), Vector3f(q[2], q[1], 0.0f),
                                  Vector3f(q[2], q[3], 0.0f)})
        {
            positions.push_back(p);
            normals.push_back(Vector3f(0.0f, 0.0f, -1.0f));
        }
    }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetSubMeshCount(unsigned(quads.size()));
    for (size_t i = 0; i < quads.size(); ++i)
    {
        const uint32_t b = uint32_t(i * 4);
        const uint32_t triangles[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        mesh->SetIndices32(triangles, 6, unsigned(i), kTopologyTriangles);
    }
    return mesh;
}

Matrix4x4f At(const Vector3f& position)
{
    Matrix4x4f m;
    m.SetTranslate(position);
    return m;
}

::testing::AssertionResult PixelIs(const GLFrame& frame, const Vector3f& world, const ColorRGBA& c)
{
    int x, y;
    Project(world, x, y);
    return PixelNear(frame, x, y, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a), 2);
}

const ColorRGBA kBackground(0.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBA kGreen(0.2f, 0.6f, 0.4f, 1.0f);

class EffectsFramesTest : public EffectsGLTest
{
protected:
    Camera& MainCamera()
    {
        Camera& camera = NewCamera(kBackground);
        camera.SetFov(kFov);
        return camera;
    }
};
} // namespace

// --- One-frame meshes -------------------------------------------------------------------------

TEST_F(EffectsFramesTest, AQueuedMeshCoversItsProjectedPixelsForOneFrame)
{
    MainCamera();
    Material* green = NewMaterial(SolidShader("Tests/Green", kGreen));
    // Sub-mesh 0 left of the centre, sub-mesh 1 right of it, 5 ahead.
    Mesh* halves = NewQuads({{-1.0f, -0.5f, 0.0f, 0.5f}, {0.0f, -0.5f, 1.0f, 0.5f}});
    const Vector3f left(-0.5f, 0.0f, 5.0f), right(0.5f, 0.0f, 5.0f), above(0.0f, 0.8f, 5.0f);

    AddMeshIntermediateRenderer(At(Vector3f(0.0f, 0.0f, 5.0f)), halves, green, 0, false, false, 1, nullptr);
    GLFrame frame = RenderFrame();
    EXPECT_TRUE(PixelIs(frame, right, kGreen));
    EXPECT_TRUE(PixelIs(frame, left, kBackground));
    EXPECT_TRUE(PixelIs(frame, above, kBackground));
    // The quad's top edge at y = 0.5: the row inside is covered, the one
    // above it is not.
    int x, top;
    Project(Vector3f(0.5f, 0.5f, 5.0f), x, top);
    EXPECT_TRUE(PixelNear(frame, x, top - 1, ToByte(kGreen.r), ToByte(kGreen.g), ToByte(kGreen.b), 255, 2));
    EXPECT_TRUE(PixelNear(frame, x, top + 1, 0, 0, 0, 255, 0));

    // The frame's end deletes it: the next frame is empty.
    GetCameraInterface().EndOfFrameSceneNodes();
    frame = RenderFrame();
    EXPECT_TRUE(PixelIs(frame, right, kBackground));

    // Sub-mesh 5 of 2, and -1, draw sub-mesh 0.
    for (int subMesh : {5, -1})
    {
        SCOPED_TRACE(subMesh);
        AddMeshIntermediateRenderer(At(Vector3f(0.0f, 0.0f, 5.0f)), halves, green, 0, false, false, subMesh, nullptr);
        frame = RenderFrame();
        GetCameraInterface().EndOfFrameSceneNodes();
        EXPECT_TRUE(PixelIs(frame, left, kGreen));
        EXPECT_TRUE(PixelIs(frame, right, kBackground));
    }
}

TEST_F(EffectsFramesTest, Layer40IsCulledAndLitAsLayer0)
{
    Camera& camera = MainCamera();
    camera.SetCullingMask(1u << 0);
    m_Settings->SetAmbientLight(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    Material* lit = NewMaterial(renderlooptest::kForwardShader);
    Mesh* quad = NewQuads({{-1.0f, -1.0f, 1.0f, 1.0f}});
    // A directional light along +z (straight at the quad's front face,
    // N.L = 1) that lights layer 0 only.
    Light& light = AddTo<Light>(NewObject("Sun", Vector3f::zero));
    light.SetType(kLightTypeDirectional);
    light.SetColor(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    light.SetIntensity(0.5f);
    light.SetCullingMask(1u << 0);
    const Vector3f centre(0.0f, 0.0f, 5.0f);

    AddMeshIntermediateRenderer(At(centre), quad, lit, 40, false, false, 0, nullptr);
    GLFrame frame = RenderFrame();
    GetCameraInterface().EndOfFrameSceneNodes();
    EXPECT_TRUE(PixelIs(frame, centre, ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f))) << "seen and lit as layer 0";

    AddMeshIntermediateRenderer(At(centre), quad, lit, 3, false, false, 0, nullptr);
    frame = RenderFrame();
    GetCameraInterface().EndOfFrameSceneNodes();
    EXPECT_TRUE(PixelIs(frame, centre, kBackground)) << "layer 3 is not in the culling mask";
}

TEST_F(EffectsFramesTest, AMeshDestroyedBeforeTheRenderDrawsNothing)
{
    MainCamera();
    Material* green = NewMaterial(SolidShader("Tests/Green", kGreen));
    Mesh* quad = NewQuads({{-1.0f, -1.0f, 1.0f, 1.0f}});
    AddMeshIntermediateRenderer(At(Vector3f(0.0f, 0.0f, 5.0f)), quad, green, 0, false, false, 0, nullptr);
    DestroyObjectChecked(quad);
    EXPECT_EQ(GetSceneNodeRegistry().GetIntermediateRenderers().Size(), 1u) << "the renderer stays in its list";
    const GLFrame frame = RenderFrame();
    EXPECT_TRUE(PixelIs(frame, Vector3f(0.0f, 0.0f, 5.0f), kBackground));
}

TEST_F(EffectsFramesTest, ACamerasOwnQueueDrawsInThatCameraOnly)
{
    // Two cameras side by side, each over half of the window.
    Camera& left = MainCamera();
    left.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera& right = MainCamera();
    right.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    right.SetDepth(1.0f);
    Material* green = NewMaterial(SolidShader("Tests/Green", kGreen));
    Mesh* quad = NewQuads({{-0.5f, -0.5f, 0.5f, 0.5f}});
    AddMeshIntermediateRenderer(At(Vector3f(0.0f, 0.0f, 5.0f)), quad, green, 0, false, false, 0, &left);
    const GLFrame frame = RenderFrame();
    // Each camera's centre: (16, 32) and (48, 32).
    EXPECT_TRUE(PixelNear(frame, 16, 32, ToByte(kGreen.r), ToByte(kGreen.g), ToByte(kGreen.b), 255, 2));
    EXPECT_TRUE(PixelNear(frame, 48, 32, 0, 0, 0, 255, 0));
    EXPECT_EQ(left.GetIntermediateRenderers().Size(), 0u) << "the camera's render deletes its queue";
}

// --- Flares -------------------------------------------------------------------------------------

TEST_F(EffectsFramesTest, AFlaresPixelsScaleWithItsFade)
{
    Camera& camera = MainCamera();
    AddTo<FlareLayer>(camera.GetGameObject());
    // One element, large enough to cover the window, white atlas, its own
    // colour (not the source's), no zoom and no fog: every pixel of it is
    // the element colour x fade x brightness added to the clear colour.
    Flare& flare = *static_cast<Flare*>(Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault));
    flare.Reset();
    flare.SetUseFog(false);
    flare.SetTexture(GetBuiltinWhiteTexture());
    FlareElement& element = flare.GetElements()[0];
    element.m_Size = 400.0f;
    element.m_UseLightColor = false;
    element.m_Zoom = false;
    element.m_Color = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    LensFlare& source = AddTo<LensFlare>(NewObject("Source", Vector3f(0.0f, 0.0f, 5.0f)));
    source.SetFlare(&flare);
    source.SetBrightness(0.8f);
    m_Clock.deltaTime = 0.1f;

    for (float fade : {0.3f, 0.6f, 0.9f, 1.0f})
    {
        SCOPED_TRACE(fade);
        const GLFrame frame = RenderFrame();
        const float b = fade * 0.8f;
        EXPECT_TRUE(PixelNear(frame, 32, 32, ToByte(1.0f * b), ToByte(0.5f * b), ToByte(0.25f * b), 255, 2));
        EXPECT_TRUE(PixelNear(frame, 4, 60, ToByte(1.0f * b), ToByte(0.5f * b), ToByte(0.25f * b), 255, 2));
    }
    // Hidden by geometry (a raycast hit) it fades out at half the speed.
    struct Hit : RaycastInterface
    {
        bool Raycast(const Ray&, float, int, RaycastHitRecord&) override { return true; }
    } hit;
    SetRaycastInterface(&hit);
    const GLFrame frame = RenderFrame();
    SetRaycastInterface(nullptr);
    const float b = 0.85f * 0.8f;
    EXPECT_TRUE(PixelNear(frame, 32, 32, ToByte(1.0f * b), ToByte(0.5f * b), ToByte(0.25f * b), 255, 2));

    // A camera without a flare layer draws none.
    camera.GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(false);
    EXPECT_TRUE(PixelNear(RenderFrame(), 32, 32, 0, 0, 0, 255, 0));
}

// --- Halos --------------------------------------------------------------------------------------

TEST_F(EffectsFramesTest, HalosFadeInOverTheirSecondSizeLength)
{
    MainCamera();
    // The built-in falloff is 255 around its centre (1 - d^2 with d^2 at
    // most 2/1024 at texels 31 and 32): the centre pixel is the vertex colour.
    GetGlobalProperties().SetTexture(ShaderPropertyName("_HaloFalloff"), GetBuiltinHaloTexture());
    const PackedColorRGBA color(200, 100, 50, 255);
    struct Case
    {
        float depth;
        int k; // -1: not drawn; 256: unscaled
    } cases[] = {{1.5f, 128}, {2.0f, 256}, {3.0f, 256}, {0.9f, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth);
        Halo& halo = AddTo<Halo>(NewObject("Halo", Vector3f(0.0f, 0.0f, c.depth)));
        halo.SetColor(color);
        halo.SetSize(1.0f);
        const GLFrame frame = RenderFrame();
        // u = -z x 255 / s - 255 = 127.5 at depth 1.5: k = 128, bytes x 129 / 256.
        auto scaled = [&](int byte) { return c.k == 256 ? byte : (c.k < 0 ? 0 : byte * (c.k + 1) / 256); };
        EXPECT_TRUE(PixelNear(frame, 32, 32, scaled(200), scaled(100), scaled(50), 255, 2));
        DestroyObjectChecked(&halo.GetGameObject());
    }
}

// --- Projector ------------------------------------------------------------------------------------

namespace
{
// A 4 x 4 checker over the projector's texture space: red cells where
// floor(4u) + floor(4v) is odd, blue where even; nothing outside 0..1.
const char* const kCheckerProgram = R"(uniform mat4 _Projector;
varying vec4 projected;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    projected = _Projector * LIT_POSITION;
}
#endif
#ifdef FRAGMENT
varying vec4 projected;
void main() {
    vec2 uv = projected.xy / projected.w;
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) discard;
    float c = mod(floor(uv.x * 4.0) + floor(uv.y * 4.0), 2.0);
    gl_FragColor = vec4(c, 0.0, 1.0 - c, 1.0);
}
#endif
)";

std::string CheckerShader()
{
    return "Shader \"Tests/Checker\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { ZWrite Off Cull Off\n" +
           renderlooptest::LitPassPrograms(kCheckerProgram) + "} } Fallback Off }";
}

// The checker's colour at world (x, y, 5) for the projector at the origin
// looking down +z, orthographic with size 1 and aspect 1: translate(0.5,
// 0.5) x ortho x scale(1, 1, -1) x scale(0.5, 0.5, 1) takes (x, y) to
// u = x / 2 + 0.5, v = y / 2 + 0.5.
ColorRGBA CheckerAt(float x, float y)
{
    const float u = x / 2.0f + 0.5f, v = y / 2.0f + 0.5f;
    const bool odd = int(std::floor(u * 4.0f) + std::floor(v * 4.0f)) % 2 != 0;
    return odd ? ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f) : ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f);
}
} // namespace

TEST_F(EffectsFramesTest, ACheckerLandsWhereTheProjectorMatrixPutsIt)
{
    MainCamera();
    const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    Material* plain = NewMaterial(SolidShader("Tests/White", white));
    Material* ignoring = NewMaterial(SolidShader("Tests/Ignoring", white, "\"IgnoreProjector\" = \"True\" "));
    Mesh* plane = NewQuads({{-3.0f, -3.0f, 3.0f, 3.0f}});
    Kavio::GameObject& surface = NewObject("Plane", Vector3f(0.0f, 0.0f, 5.0f));
    AddTo<MeshFilter>(surface).SetSharedMesh(PPtr<Mesh>(plane));
    MeshRenderer& renderer = AddTo<MeshRenderer>(surface);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(plain), 0);

    Projector& projector = AddTo<Projector>(NewObject("Projector", Vector3f::zero));
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(1.0f);
    projector.SetAspectRatio(1.0f);
    projector.SetNearClipPlane(0.1f);
    projector.SetFarClipPlane(10.0f);
    projector.SetMaterial(NewMaterial(CheckerShader()));
    projector.AddToManager();

    // Cell centres (u, v at 0.125 + 0.25 k: x, y at -0.75, -0.25, 0.25, 0.75).
    const Vector3f probes[] = {Vector3f(0.25f, 0.25f, 5.0f), Vector3f(-0.25f, 0.25f, 5.0f),
                               Vector3f(0.75f, -0.25f, 5.0f), Vector3f(-0.75f, -0.75f, 5.0f),
                               Vector3f(0.75f, 0.75f, 5.0f)};
    GLFrame frame = RenderFrame();
    for (const Vector3f& p : probes)
    {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        EXPECT_TRUE(PixelIs(frame, p, CheckerAt(p.x, p.y)));
    }
    // Outside the projector's square (|x| or |y| above 1) the plane keeps
    // its own colour.
    EXPECT_TRUE(PixelIs(frame, Vector3f(1.5f, 0.0f, 5.0f), white));
    EXPECT_TRUE(PixelIs(frame, Vector3f(0.0f, -2.0f, 5.0f), white));

    // An ignored layer, or a slot whose shader ignores projectors, is left
    // unprojected.
    surface.SetLayer(3);
    projector.SetIgnoreLayers(1u << 3);
    frame = RenderFrame();
    EXPECT_TRUE(PixelIs(frame, probes[0], white));
    surface.SetLayer(0);
    renderer.SetMaterial(PPtr<Material>(ignoring), 0);
    frame = RenderFrame();
    EXPECT_TRUE(PixelIs(frame, probes[0], white));
    EXPECT_TRUE(PixelIs(frame, probes[1], white));
}

