// Shadowed frames on llvmpipe: a 2 x 2 x 2 cube over a 16 x 16 square on
// the plane y = 0 seen from a camera 8 above, looking straight
// down, under a directional, a spot or a point light that casts hard
// shadows. The camera registry renders the frame through the forward loop,
// the shadow map of the light and the receivers' passes on the desktop
// OpenGL device ("Tests/ShadowLit", ShadowScene.h).
//
// Each plane pixel's expected colour is computed here: the pixel's ray from
// the camera meets the plane at p; p is in shadow when the ray from p
// towards the light (along the negated light direction, or to the light's
// position) meets the cube. Lit: ambient + colour x intensity x N.L; in
// shadow: the ambient alone (strength 1). Pixels whose ray meets the cube,
// and pixels within two pixels of a shadow edge (where the map's texels
// decide), are skipped. Bytes within 3.

#include <cmath>
#include <functional>

#include "Runtime/Camera/RenderLoops/Tests/GL/ForwardLitScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/PrePassScene.h"
#include "Runtime/Camera/RenderLoops/Tests/GL/ShadowScene.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopTestFixture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLTestSupport.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

namespace renderlooptest
{
// This file's own part, named apart from the other test files of the binary,
// which may be compiled with it in one batch.
namespace shadow_frame_gl_tests
{
namespace
{
const float kFov = 60.0f;
const float kCameraHeight = 8.0f;
const Vector3f kCubeCentre(0.0f, 2.0f, 0.0f);
const float kCubeHalf = 1.0f;
const ColorRGBA kAmbient(0.2f, 0.1f, 0.05f, 1.0f);
const float kDegrees = 3.14159265f / 180.0f;

struct TestQuality : QualitySettingsInterface
{
    QualityRenderValues values;
    QualityRenderValues GetRenderValues() const override { return values; }
};

// Slab test of the ray o + t d, t in (tMin, tMax), against the cube.
bool RayMeetsCube(const Vector3f& o, const Vector3f& d, float tMin, float tMax)
{
    const float lo[3] = {kCubeCentre.x - kCubeHalf, kCubeCentre.y - kCubeHalf, kCubeCentre.z - kCubeHalf};
    const float hi[3] = {kCubeCentre.x + kCubeHalf, kCubeCentre.y + kCubeHalf, kCubeCentre.z + kCubeHalf};
    const float origin[3] = {o.x, o.y, o.z}, dir[3] = {d.x, d.y, d.z};
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(dir[a]) < 1e-9f)
        {
            if (origin[a] < lo[a] || origin[a] > hi[a])
                return false;
            continue;
        }
        float t0 = (lo[a] - origin[a]) / dir[a], t1 = (hi[a] - origin[a]) / dir[a];
        if (t0 > t1)
            std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax)
            return false;
    }
    return true;
}

// The camera's ray through a window position (x right, y up).
Vector3f CameraRay(float px, float py, int size)
{
    const float f = 1.0f / std::tan(kFov * 0.5f * kDegrees);
    const float cx = (px / float(size) * 2.0f - 1.0f) / f, cy = (py / float(size) * 2.0f - 1.0f) / f;
    // The camera looks down -y with +x to the right and +z up.
    return Vector3f(cx, -1.0f, cy);
}
} // namespace

class ShadowFrameGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        InstallSheetPropertyAccess();
        RunRenderLoopClassStartup();
        m_Settings = &InstallRenderLoopOwners();
        GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        m_Quality.values.shadows = 1;
        m_Quality.values.shadowResolution = 3;
        m_Quality.values.shadowProjection = 1;
        m_Quality.values.shadowCascades = 1;
        m_Quality.values.shadowDistance = 20.0f;
        SetQualitySettingsInterface(&m_Quality);
        m_Cube = NewFaceNormalCube();
        m_Plane = NewPlaneMesh(8.0f);
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        const bool parsed = shader->SetScript(ShadowLitShader());
        std::string log;
        for (const std::string& line : GfxLog::Lines())
            log += line + "\n";
        EXPECT_TRUE(parsed) << log << GfxLog::Plain();
        m_Material = Material::CreateMaterial(shader, 0);
        m_Settings->SetAmbientLight(kAmbient);
    }
    void TearDown() override
    {
        SetQualitySettingsInterface(nullptr);
        RemoveRenderLoopOwners();
        GetRenderBufferManager().Cleanup();
        GLDeviceTest::TearDown();
    }

    Kavio::GameObject& NewObject(const char* name, const Vector3f& position,
                                 const Quaternionf& rotation = Quaternionf::identity())
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPositionAndRotation(position, rotation);
        return *go;
    }
    MeshRenderer& NewBox(const Vector3f& position, const Vector3f& scale, Mesh* mesh = nullptr)
    {
        Kavio::GameObject& go = NewObject("Box", position);
        go.QueryTransform()->SetLocalScale(scale);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, int(ClassID::MeshFilter)));
        filter->SetSharedMesh(PPtr<Mesh>(mesh ? mesh : m_Cube));
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(go, int(ClassID::MeshRenderer)));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Material), 0);
        m_Renderers.push_back(&renderer);
        return renderer;
    }
    Light& NewLight(int type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBA& color,
                    float intensity)
    {
        Kavio::GameObject& go = NewObject("Light", position, rotation);
        Light& light = *static_cast<Light*>(AddComponent(go, int(ClassID::Light)));
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetRange(30.0f);
        light.SetSpotAngle(100.0f);
        light.SetShadowType(1);
        return light;
    }

    // The cube, the plane (receives, does not cast) and the camera; then one
    // frame.
    GLFrame Render()
    {
        BuildScene();
        GetCameraRegistry().RenderCameras();
        return ReadGLFrame(kSize, kSize);
    }
    void BuildScene()
    {
        NewBox(kCubeCentre, Vector3f(2.0f * kCubeHalf, 2.0f * kCubeHalf, 2.0f * kCubeHalf));
        NewBox(Vector3f::zero, Vector3f::one, m_Plane).SetCastShadows(false);
        Kavio::GameObject& cameraObject =
            NewObject("Camera", Vector3f(0.0f, kCameraHeight, 0.0f),
                      AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 90.0f * kDegrees));
        Camera& camera = *static_cast<Camera*>(AddComponent(cameraObject, int(ClassID::Camera)));
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
        camera.SetFov(kFov);
        m_Camera = &camera;
        UpdateAllRenderers();
    }
    // A script mapper holding the built-in resources' own shaders of those
    // names.
    void MapBuiltinShaders(std::initializer_list<const char*> names)
    {
        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(4, mapper);
        for (const char* name : names)
        {
            Shader* shader =
                static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
            shader->Reset();
            ASSERT_TRUE(shader->SetScript(GetBuiltinShaderText(name))) << name;
            mapper->AddShader(shader, shader->GetName());
        }
    }
    // A light at a position: lit = ambient + colour x N.L towards it.
    void CheckLocalLight(const GLFrame& frame, const Vector3f& position, const ColorRGBA& color)
    {
        int lit, shadow;
        CheckPlane(
            frame, [&](const Vector3f& p) { return RayMeetsCube(p, position - p, 0.0f, 1.0f); },
            [&](const Vector3f& p) {
                const float ndl = (position.y - p.y) / Magnitude(position - p);
                return ColorRGBA(kAmbient.r + color.r * ndl, kAmbient.g + color.g * ndl, kAmbient.b + color.b * ndl,
                                 1.0f);
            },
            lit, shadow);
        EXPECT_GT(lit, 1000);
        EXPECT_GT(shadow, 20);
    }

    // The deferred lighting of a local light (range 30): lit = ambient +
    // colour x N.L x 1 / (1 + 25 q), q = |p - light|^2 / 30^2; dark (the
    // ambient) in shadow and, for a spot light, outside the square of its
    // cone (the light looks along `direction` with +y up).
    void CheckDeferredLocalLight(const GLFrame& frame, const Vector3f& position, const ColorRGBA& color, bool spot,
                                 const Vector3f& direction, float spotAngle)
    {
        const Vector3f forward = Normalize(direction);
        const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
        const Vector3f up = Cross(forward, right);
        const float t = std::tan(spotAngle * 0.5f * kDegrees);
        auto outsideCone = [&](const Vector3f& p) {
            const Vector3f v = p - position;
            const float z = Dot(v, forward);
            return z <= 0.0f || std::fabs(Dot(v, right)) > z * t || std::fabs(Dot(v, up)) > z * t;
        };
        int lit, shadow;
        CheckPlane(
            frame,
            [&](const Vector3f& p) {
                return RayMeetsCube(p, position - p, 0.0f, 1.0f) || (spot && outsideCone(p));
            },
            [&](const Vector3f& p) {
                const float ndl = (position.y - p.y) / Magnitude(position - p);
                const float q = SqrMagnitude(position - p) / (30.0f * 30.0f);
                const float a = ndl / (1.0f + 25.0f * q);
                return ColorRGBA(kAmbient.r + color.r * a, kAmbient.g + color.g * a, kAmbient.b + color.b * a, 1.0f);
            },
            lit, shadow, 2.0f);
        EXPECT_GT(lit, 500);
        EXPECT_GT(shadow, 20);
    }

    // The camera's ray through a window position, reaching the plane at
    // t = kCameraHeight: from the eye for the perspective camera, straight
    // down from the pixel's place for an orthographic one.
    void PixelRay(float px, float py, Vector3f& origin, Vector3f& direction) const
    {
        if (m_OrthographicSize > 0.0f)
        {
            const float cx = px / float(kSize) * 2.0f - 1.0f, cy = py / float(kSize) * 2.0f - 1.0f;
            origin = Vector3f(cx * m_OrthographicSize, kCameraHeight, cy * m_OrthographicSize);
            direction = Vector3f(0.0f, -1.0f, 0.0f);
            return;
        }
        origin = Vector3f(0.0f, kCameraHeight, 0.0f);
        direction = CameraRay(px, py, kSize);
    }

    // Checks every plane pixel away from shadow edges: `shadowed` tells
    // whether a plane point is in shadow, `lit` its lit colour.
    void CheckPlane(const GLFrame& frame, const std::function<bool(const Vector3f&)>& shadowed,
                    const std::function<ColorRGBA(const Vector3f&)>& lit, int& litCount, int& shadowCount,
                    float margin = 2.0f)
    {
        litCount = shadowCount = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                bool classified = false, inShadow = false, mixed = false;
                for (float dy = -margin; dy <= margin && !mixed; dy += 1.0f)
                    for (float dx = -margin; dx <= margin && !mixed; dx += 1.0f)
                    {
                        Vector3f eye, ray;
                        PixelRay(float(x) + 0.5f + dx, float(y) + 0.5f + dy, eye, ray);
                        if (RayMeetsCube(eye, ray, 0.0f, 1e9f))
                        {
                            mixed = true;
                            break;
                        }
                        const Vector3f p = eye + ray * kCameraHeight;
                        const bool s = shadowed(p);
                        if (classified && s != inShadow)
                            mixed = true;
                        classified = true;
                        inShadow = s;
                    }
                if (mixed)
                    continue;
                Vector3f eye, ray;
                PixelRay(float(x) + 0.5f, float(y) + 0.5f, eye, ray);
                const Vector3f p = eye + ray * kCameraHeight;
                const ColorRGBA expected = inShadow ? kAmbient : lit(p);
                (inShadow ? shadowCount : litCount)++;
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << (inShadow ? " shadowed" : " lit"));
                ASSERT_TRUE(PixelNear(frame, x, y, ToByte(expected.r), ToByte(expected.g), ToByte(expected.b), 255, 3));
            }
    }

    void CheckSun(const GLFrame& frame, float margin = 2.0f, int minimumShadow = 20)
    {
        const Vector3f towardsLight(-0.6f, 0.8f, 0.0f);
        const float ndl = 0.8f * 0.6f;
        int lit, shadow;
        CheckPlane(
            frame, [&](const Vector3f& p) { return RayMeetsCube(p, towardsLight, 0.0f, 1e9f); },
            [&](const Vector3f&) { return ColorRGBA(kAmbient.r + ndl, kAmbient.g + ndl, kAmbient.b + ndl, 1.0f); },
            lit, shadow, margin);
        EXPECT_GT(lit, 1000);
        EXPECT_GT(shadow, minimumShadow);
    }

    TestQuality m_Quality;
    RenderSettings* m_Settings = nullptr;
    Mesh* m_Cube = nullptr;
    Mesh* m_Plane = nullptr;
    std::vector<MeshRenderer*> m_Renderers;
    Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    float m_OrthographicSize = 0.0f; // 0: the perspective camera
};

namespace
{
// The sun shines along (0.6, -0.8, 0): a yaw of 90 degrees after a pitch of
// asin(0.8) down.
const float kSunIntensity = 0.6f;
Quaternionf SunRotation()
{
    Quaternionf q;
    LookRotationToQuaternion(Vector3f(0.6f, -0.8f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), &q);
    return q;
}
} // namespace

TEST_F(ShadowFrameGLTest, DirectionalShadowOfTheCubeOnThePlane)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    CheckSun(Render());
}

// The device flag that collects directional shadows in screen space: the
// receivers' collector passes fill a screen-sized texture and the base pass
// reads it. The same pixels as sampling the map directly, away from the
// shadow's edges (a collecting device filters the map there).
TEST_F(ShadowFrameGLTest, CollectedInScreenSpaceLikeSampledDirectly)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    BuildScene();
    GetCameraRegistry().RenderCameras();
    const GLFrame direct = ReadGLFrame(kSize, kSize);
    gGraphicsCaps.hasShadowCollectorPass = true;
    GetCameraRegistry().RenderCameras();
    const GLFrame collected = ReadGLFrame(kSize, kSize);
    gGraphicsCaps.hasShadowCollectorPass = false;
    CheckSun(direct);
    CheckSun(collected);
}

// Two and four cascades: tiles of one map, each receiver sampling the
// cascade whose split sphere holds it.
TEST_F(ShadowFrameGLTest, CascadedDirectionalShadow)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    BuildScene();
    for (int cascades : {2, 4})
    {
        SCOPED_TRACE(cascades);
        m_Quality.values.shadowCascades = cascades;
        GetCameraRegistry().RenderCameras();
        CheckSun(ReadGLFrame(kSize, kSize));
    }
}

// An orthographic camera (half height 4) over the same scene, with stable
// and close fit: its shadow range and cascades come from the box it sees,
// not a perspective frustum.
TEST_F(ShadowFrameGLTest, OrthographicCameraDirectionalShadow)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    BuildScene();
    m_OrthographicSize = 4.0f;
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(m_OrthographicSize);
    for (int projection : {1, 0})
        for (int cascades : {1, 4})
        {
            SCOPED_TRACE(testing::Message() << "projection " << projection << ", cascades " << cascades);
            m_Quality.values.shadowProjection = projection;
            m_Quality.values.shadowCascades = cascades;
            GetCameraRegistry().RenderCameras();
            CheckSun(ReadGLFrame(kSize, kSize));
        }
}

// Close fit: each cascade covers its slice of the view clipped to the
// receivers, seen from behind the casters.
TEST_F(ShadowFrameGLTest, CloseFitDirectionalShadow)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    m_Quality.values.shadowProjection = 0;
    BuildScene();
    for (int cascades : {1, 2})
    {
        SCOPED_TRACE(cascades);
        m_Quality.values.shadowCascades = cascades;
        GetCameraRegistry().RenderCameras();
        CheckSun(ReadGLFrame(kSize, kSize));
    }
}

// No map: receivers that do not receive (empty receiver bounds), or a map
// that cannot fit the video-memory budget; every plane pixel is lit.
TEST_F(ShadowFrameGLTest, NoMapLeavesTheReceiversUnshadowed)
{
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    BuildScene();
    const float ndl = 0.8f * kSunIntensity;
    const ColorRGBA lit(kAmbient.r + ndl, kAmbient.g + ndl, kAmbient.b + ndl, 1.0f);
    int litCount, shadowCount;
    gGraphicsCaps.videoMemoryMB = 0.0f;
    GetCameraRegistry().RenderCameras();
    CheckPlane(
        ReadGLFrame(kSize, kSize), [](const Vector3f&) { return false; }, [&](const Vector3f&) { return lit; },
        litCount, shadowCount);
    EXPECT_GT(litCount, 1000);
    gGraphicsCaps.videoMemoryMB = 256.0f;
    for (MeshRenderer* renderer : m_Renderers)
        renderer->SetReceiveShadows(false);
    GetCameraRegistry().RenderCameras();
    CheckPlane(
        ReadGLFrame(kSize, kSize), [](const Vector3f&) { return false; }, [&](const Vector3f&) { return lit; },
        litCount, shadowCount);
    EXPECT_GT(litCount, 1000);
}

// Soft shadows on a collecting device: the collected texture is blurred in
// screen space with the built-in "Hidden/Shadow-ScreenBlur" (an average over
// nine samples a softness of 1 spreads over about a texel); away from the
// edges by more than the spread the pixels are those of hard shadows.
TEST_F(ShadowFrameGLTest, SoftShadowsCollectedAndBlurred)
{
    MapBuiltinShaders({"Shadow-ScreenBlur.shader", "Shadow-ScreenBlurRotated.shader"});
    m_Quality.values.shadows = 2;
    Light& sun = NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    sun.SetShadowType(2);
    sun.SetShadowSoftness(1.0f);
    gGraphicsCaps.hasShadowCollectorPass = true;
    const GLFrame frame = Render();
    gGraphicsCaps.hasShadowCollectorPass = false;
    CheckSun(frame, 3.0f, 4);
    // The blur ran: its target is a render texture of the window's size
    // besides the collected one.
    int screenSized = 0;
    for (RenderTexture* rt = RenderTexture::GetFirstInList(); rt; rt = rt->GetNextInList())
        screenSized += rt->GetDataWidth() == kSize && rt->GetColorFormat() == RenderTextureFormat(0);
    EXPECT_EQ(screenSized, 2);
}

// The deferred path: the light pre-pass renders the sun's map, collects it
// in screen space from the depth texture with the built-in
// "Hidden/Internal-PrePassCollectShadows" and the lighting pass multiplies
// its term by it; the final pass shows the forward frame's pixels.
TEST_F(ShadowFrameGLTest, DeferredDirectionalShadowLikeForward)
{
    gGraphicsCaps.InitDerivedCaps(0);
    MapBuiltinShaders(
        {"Internal-PrePassLighting.shader", "Internal-PrePassCollectShadows.shader", "Camera-DepthTexture.shader"});
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(WithPrePassPasses(ShadowLitShader())));
    m_Material = Material::CreateMaterial(shader, 0);
    NewLight(kLightTypeDirectional, Vector3f::zero, SunRotation(), ColorRGBA(1, 1, 1, 1), kSunIntensity);
    BuildScene();
    m_Camera->SetRenderingPath(kRenderPathPrePass);
    ASSERT_EQ(m_Camera->GetRenderingPath(), kRenderPathPrePass);
    GetCameraRegistry().RenderCameras();
    CheckSun(ReadGLFrame(kSize, kSize));
}

// Local lights on the deferred path: the spot light's map and the point
// light's cube map sampled by the lighting pass over their volumes.
TEST_F(ShadowFrameGLTest, DeferredSpotAndPointShadows)
{
    gGraphicsCaps.InitDerivedCaps(0);
    MapBuiltinShaders({"Internal-PrePassLighting.shader", "Camera-DepthTexture.shader"});
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(WithPrePassPasses(ShadowLitShader())));
    m_Material = Material::CreateMaterial(shader, 0);
    const Vector3f spotPosition(-3.0f, 7.0f, 0.0f), spotDirection(3.5f, -7.0f, 0.0f);
    Quaternionf rotation;
    LookRotationToQuaternion(spotDirection, Vector3f(0.0f, 1.0f, 0.0f), &rotation);
    const ColorRGBA color(0.7f, 0.6f, 0.5f, 1.0f);
    Light& light = NewLight(kLightTypeSpot, spotPosition, rotation, color, 1.0f);
    BuildScene();
    m_Camera->SetRenderingPath(kRenderPathPrePass);
    GetCameraRegistry().RenderCameras();
    {
        SCOPED_TRACE("spot");
        CheckDeferredLocalLight(ReadGLFrame(kSize, kSize), spotPosition, color, true, spotDirection, 100.0f);
    }
    const Vector3f pointPosition(-3.0f, 6.0f, 0.5f);
    light.SetType(kLightTypePoint);
    light.GetGameObject().QueryTransform()->SetPosition(pointPosition);
    GetCameraRegistry().RenderCameras();
    {
        SCOPED_TRACE("point");
        CheckDeferredLocalLight(ReadGLFrame(kSize, kSize), pointPosition, color, false, spotDirection, 100.0f);
    }
}

TEST_F(ShadowFrameGLTest, SpotShadowOfTheCubeOnThePlane)
{
    const Vector3f position(-3.0f, 7.0f, 0.0f);
    Quaternionf rotation;
    LookRotationToQuaternion(Vector3f(3.5f, -7.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), &rotation);
    const ColorRGBA color(0.7f, 0.6f, 0.5f, 1.0f);
    NewLight(kLightTypeSpot, position, rotation, color, 1.0f);
    // The device's statistics count the map's caster draws: the cube's one
    // (the plane casts nothing).
    GfxDevice& device = GetGfxDevice();
    device.ClearFrameStats();
    device.StartFrameStats();
    CheckLocalLight(Render(), position, color);
    device.StopFrameStats();
    EXPECT_EQ(device.GetFrameStats().draws.shadowCasters, 1);
}

TEST_F(ShadowFrameGLTest, PointShadowOfTheCubeOnThePlaneThroughTheCubeMap)
{
    const Vector3f position(-3.0f, 6.0f, 0.5f);
    const ColorRGBA color(0.5f, 0.7f, 0.6f, 1.0f);
    NewLight(kLightTypePoint, position, Quaternionf::identity(), color, 1.0f);
    CheckLocalLight(Render(), position, color);
}
} // namespace shadow_frame_gl_tests
} // namespace renderlooptest
