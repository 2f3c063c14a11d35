// Frames on llvmpipe: a tight sprite of an alpha-masked texture, a line band
// and a trail behind a moving object, drawn by their renderers through the
// OpenGL device with matrices the test sets (a solid white colour, vertex
// colours unbound), against the pixels the test computes: the mesh's
// triangles projected by the test's own matrices, and the band and trail
// quads worked out from the points and widths. Pixel centres within 0.05
// pixels of a projected edge are not judged (either answer is right there).

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/Tests/GLSceneSupport.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct Vec2
{
    float x, y;
};

// Signed distance-like edge value: positive left of a -> b.
float Edge(const Vec2& a, const Vec2& b, float x, float y)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 0.0f ? (dx * (y - a.y) - dy * (x - a.x)) / length : 0.0f;
}

// 1 inside a triangle of the list, 0 outside all, -1 within 0.05 of an edge.
int Classify(const std::vector<Vec2>& triangles, float x, float y)
{
    bool near = false;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const float e[3] = {Edge(triangles[t], triangles[t + 1], x, y), Edge(triangles[t + 1], triangles[t + 2], x, y),
                            Edge(triangles[t + 2], triangles[t], x, y)};
        const bool positive = e[0] > 0.05f && e[1] > 0.05f && e[2] > 0.05f;
        const bool negative = e[0] < -0.05f && e[1] < -0.05f && e[2] < -0.05f;
        if (positive || negative)
            return 1;
        const bool allNonNegative = e[0] >= -0.05f && e[1] >= -0.05f && e[2] >= -0.05f;
        const bool allNonPositive = e[0] <= 0.05f && e[1] <= 0.05f && e[2] <= 0.05f;
        near |= allNonNegative || allNonPositive;
    }
    return near ? -1 : 0;
}

class CurrentCamera : public CameraRegistryInterface
{
public:
    Object* GetCurrentCamera() override { return camera; }
    Object* camera = nullptr;
};

class SpriteFrameTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterCameraClass();
                RegisterLODGroupClass();
                RegisterRendererClasses();
                RegisterSpriteClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
        m_Bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    void TearDown() override
    {
        SetCameraRegistryInterface(nullptr);
        GLDeviceTest::TearDown();
        ResetManagerContext();
    }

    // White geometry on black, depth test off in effect (cleared to far),
    // no lighting.
    void BeginFrame(const SceneMatrix& projection, const SceneMatrix& view)
    {
        ClearTo(0, 0, 0, 0);
        SetOpaqueState(Device());
        Device().SetFFLighting(false, false, kColorMatDisabled);
        const float white[4] = {1, 1, 1, 1};
        Device().SetColor(white);
        Device().SetProjectionMatrix(Matrix4x4f(projection.m));
        Device().SetViewMatrix(view.m);
        const SceneMatrix identity;
        Device().SetWorldMatrix(identity.m);
    }

    // Compares the frame with the triangles (window pixels); answers the
    // pixels judged inside.
    int ExpectCoverage(const GLFrame& frame, const std::vector<Vec2>& triangles, const char* what)
    {
        int inside = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const int want = Classify(triangles, float(x) + 0.5f, float(y) + 0.5f);
                if (want < 0)
                    continue;
                inside += want;
                const uint8_t* p = frame.At(x, y);
                const bool lit = p[0] == 255 && p[1] == 255 && p[2] == 255;
                if (lit != (want == 1) && ++wrong <= 5)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << int(p[0]) << " want " << want;
            }
        EXPECT_EQ(wrong, 0) << what;
        return inside;
    }

    static Kavio::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        Kavio::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->QueryTransform()->SetPosition(position);
        return *go;
    }

    // A camera at the origin looking along +z, current for the strips; the
    // view the test sets is its world-to-camera matrix, worked out here.
    void UseCameraAtOrigin()
    {
        Kavio::GameObject& go = NewObject("Camera", Vector3f(0, 0, 0));
        m_Camera = static_cast<Camera*>(AddComponent(go, int(ClassID::Camera)));
        m_Registry.camera = m_Camera;
        SetCameraRegistryInterface(&m_Registry);
        m_View.m[10] = -1.0f;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(m_Camera->GetWorldToCameraMatrix().m_Data[i], m_View.m[i]) << i;
    }

    // A camera-space point through the perspective into window pixels.
    Vec2 ProjectEye(float x, float y, float z) const
    {
        const float in[4] = {x, y, z, 1};
        float clip[4];
        m_Perspective.Transform(in, clip);
        return Vec2{(clip[0] / clip[3] + 1) * 0.5f * kSize, (clip[1] / clip[3] + 1) * 0.5f * kSize};
    }
    // The quad between two camera-space points on one horizontal line,
    // widened by half widths along camera y, as two triangles.
    void AddBand(std::vector<Vec2>& out, float x0, float x1, float h0, float h1, float y, float eyeZ) const
    {
        const Vec2 a = ProjectEye(x0, y - h0, eyeZ), b = ProjectEye(x1, y - h1, eyeZ);
        const Vec2 c = ProjectEye(x1, y + h1, eyeZ), d = ProjectEye(x0, y + h0, eyeZ);
        out.insert(out.end(), {a, b, c, a, c, d});
    }

    VertexChannelBindings m_Bindings;
    Camera* m_Camera = nullptr;
    CurrentCamera m_Registry;
    SceneMatrix m_View;
    SceneMatrix m_Perspective = SceneMatrix::Perspective(60, 1, 10);
};

TEST_F(SpriteFrameTest, ATightSpriteCoversItsMeshesProjectedTriangles)
{
    // 64 x 64 with two opaque discs and a transparent rest.
    auto opaque = [](int x, int y)
    {
        const float ax = float(x) + 0.5f - 22, ay = float(y) + 0.5f - 26;
        const float bx = float(x) + 0.5f - 44, by = float(y) + 0.5f - 40;
        return ax * ax + ay * ay <= 12 * 12 || bx * bx + by * by <= 9 * 9;
    };
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0));
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = data + (y * 64 + x) * 4;
            p[0] = p[1] = p[2] = 200;
            p[3] = opaque(x, y) ? 255 : 0;
        }
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemSprites, kCreateObjectDefault));
    // 32 pixels a unit with the pivot at the centre: the sprite spans -1..1,
    // which the identity matrices map onto the 64 x 64 window pixel for pixel.
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 32.0f, 0, 1, Vector4f());
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_NE(rd.settingsRaw & kSpriteTightMesh, 0u);
    ASSERT_GT(rd.indices.size(), 6u);

    Kavio::GameObject& go = NewObject("Sprite", Vector3f(0, 0, 0));
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(go, int(ClassID::SpriteRenderer)));
    renderer->SetSprite(PPtr<Sprite>(sprite));
    BeginFrame(SceneMatrix(), SceneMatrix());
    renderer->Render(0, m_Bindings);
    const GLFrame frame = ReadGLFrame(kSize, kSize);

    std::vector<Vec2> triangles;
    for (uint16_t index : rd.indices)
    {
        const Vector3f& p = rd.vertices[index].pos;
        triangles.push_back(Vec2{(p.x + 1) * 0.5f * kSize, (p.y + 1) * 0.5f * kSize});
    }
    const int inside = ExpectCoverage(frame, triangles, "tight sprite");
    // Every opaque pixel of the mask is drawn, and the mesh is far from the
    // full quad.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (opaque(x, y))
            {
                EXPECT_EQ(frame.At(x, y)[0], 255) << x << "," << y;
            }
    EXPECT_LT(inside, 64 * 64 / 2);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteFrameTest, ALineBandOfWidthTwoCoversItsProjectedQuad)
{
    UseCameraAtOrigin();
    Kavio::GameObject& go = NewObject("Line", Vector3f(0, 0, 0));
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(go, int(ClassID::LineRenderer)));
    line->SetPosition(0, Vector3f(-1.5f, 0.25f, 5));
    line->SetPosition(1, Vector3f(1, 0.25f, 5));
    line->SetWidth(2, 2);
    BeginFrame(m_Perspective, m_View);
    line->Render(0, m_Bindings);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    std::vector<Vec2> quad;
    AddBand(quad, -1.5f, 1.0f, 1.0f, 1.0f, 0.25f, -5.0f);
    EXPECT_GT(ExpectCoverage(frame, quad, "band"), 200);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteFrameTest, ATrailBehindAMovingObjectCoversItsProjectedQuads)
{
    UseCameraAtOrigin();
    Kavio::GameObject& go = NewObject("Comet", Vector3f(-2, -0.5f, 6));
    TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(go, int(ClassID::TrailRenderer)));
    trail->SetStartWidth(1.5f);
    trail->SetEndWidth(0.5f);
    for (float x : {-2.0f, -1.0f, 0.0f, 1.0f})
    {
        go.QueryTransform()->SetPosition(Vector3f(x, -0.5f, 6));
        trail->UpdateRenderer();
    }
    ASSERT_EQ(trail->GetPoints().size(), 4u);
    // The object moves on after its last recorded point: the band starts at
    // the object, newest first, widths from 1.5 at the object to 0.5.
    go.QueryTransform()->SetPosition(Vector3f(1.4f, -0.5f, 6));
    BeginFrame(m_Perspective, m_View);
    trail->Render(0, m_Bindings);
    const GLFrame frame = ReadGLFrame(kSize, kSize);
    const float xs[4] = {1.4f, 0.0f, -1.0f, -2.0f};
    std::vector<Vec2> quads;
    for (int i = 0; i < 3; ++i)
    {
        const float t0 = float(i) / 3.0f, t1 = float(i + 1) / 3.0f;
        AddBand(quads, xs[i], xs[i + 1], (1.5f * (1 - t0) + 0.5f * t0) * 0.5f, (1.5f * (1 - t1) + 0.5f * t1) * 0.5f,
                -0.5f, -6.0f);
    }
    EXPECT_GT(ExpectCoverage(frame, quads, "trail"), 150);
    EXPECT_EQ(gGL.GetError(), GLenum(GL_NO_ERROR));
}
} // namespace
