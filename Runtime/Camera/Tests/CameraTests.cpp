/*
 * Checks the camera from the outside: each test sets fields through the public setters and
 * compares the results with numbers worked out by hand or with matrices built separately. Tests
 * that need a window, a transform or the registry use NewCamera, while those about fields alone
 * use a loose camera from ProduceCamera. The fake registry supplies the window rectangle and
 * records when a camera is removed and added again. The last tests read a camera from typed bytes,
 * compare every stored value and write it back, then read the same bytes through a type tree with
 * an older field name.
 */
#include <cmath>

#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace cameratest;
using namespace HandTypedBytes;

// The camera component: defaults and consistency, the lazily computed
// matrices, the rectangles against the game window, the coordinate
// conversions (expected values worked out from fov, aspect and the window by
// hand), explicit projections, rendering path and HDR rules, target buffers,
// the copy, and the stored form typed byte by byte.

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The tolerance is absolute for all 16 elements. Matrices whose near plane was moved are compared
// with 1e-4 instead of the default.
void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], tolerance) << "element " << i;
}

// The camera has no game object, so it is not listed in the registry, as the first test checks.
// Reset gives it the default values that the tests start from.
Camera& ProduceCamera()
{
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID::Camera, 0, kMemBaseObject, kCreateObjectDefault));
    camera->Reset();
    return *camera;
}
} // namespace

TEST_F(CameraTest, DefaultsAfterResetAndRegistration)
{
    Camera& loose = ProduceCamera();
    EXPECT_FALSE(loose.GetOrthographic());
    EXPECT_EQ(loose.GetFov(), 60.0f);
    EXPECT_EQ(loose.GetNear(), 0.3f);
    EXPECT_EQ(loose.GetFar(), 1000.0f);
    // The loose camera reports 1 although a window is set; the attached camera below reports 640 /
    // 480 instead.
    EXPECT_EQ(loose.GetAspect(), 1.0f);
    EXPECT_EQ(loose.GetClearFlags(), 1);
    EXPECT_EQ(loose.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(loose.GetRenderingPathRequested(), -1);
    EXPECT_EQ(loose.GetDepth(), 0.0f);
    EXPECT_TRUE(loose.GetUseOcclusionCulling());
    EXPECT_EQ(loose.GetStereoSeparation(), 0.022f);
    EXPECT_EQ(loose.GetStereoConvergence(), 10.0f);
    EXPECT_EQ(loose.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(loose.GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(loose.GetBackgroundColor(), ColorRGBA(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f));
    EXPECT_TRUE(m_Registry.cameras.empty());

    // Enabled in an active game object the camera is listed, and its
    // implicit aspect follows the 640 x 480 window.
    Camera& camera = NewCamera();
    ASSERT_EQ(m_Registry.cameras.size(), 1u);
    EXPECT_EQ(m_Registry.cameras[0], &camera);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 640.0f / 480.0f);
    camera.SetEnabled(false);
    EXPECT_TRUE(m_Registry.cameras.empty());
}

TEST_F(CameraTest, CheckConsistencyRaisesThePlanes)
{
    Camera& perspective = ProduceCamera();
    perspective.SetNear(0.0f);
    perspective.SetFar(0.0f);
    perspective.SetRenderingPath(7);
    // Near is raised to 0.01 first and far then to at least near + 0.01, which gives 0.02. In the
    // other order far would end at 0.01, equal to near. Path 7 is clamped to the highest value, 2.
    perspective.CheckConsistency();
    EXPECT_FLOAT_EQ(perspective.GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(perspective.GetFar(), 0.02f);
    EXPECT_EQ(perspective.GetRenderingPathRequested(), 2);

    Camera& ortho = ProduceCamera();
    ortho.SetOrthographic(true);
    ortho.SetNear(0.0f);
    ortho.SetFar(0.0f);
    ortho.SetRenderingPath(-5);
    // An orthographic camera may keep its near plane at 0, so far becomes 0 + 0.01. Path -5 is
    // clamped to the lowest value, -1.
    ortho.CheckConsistency();
    EXPECT_EQ(ortho.GetNear(), 0.0f);
    EXPECT_FLOAT_EQ(ortho.GetFar(), 0.01f);
    EXPECT_EQ(ortho.GetRenderingPathRequested(), -1);
}

TEST_F(CameraTest, MatricesFollowTheTransformAndTheProjectionInputs)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    // The view looks down the transform's +z: the world point 5 units ahead
    // is at camera-space z = -5.
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 8)), Vector3f(0, 0, -5));
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 640.0f / 480.0f, 0.3f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), perspective);
    // The view stands on the right because it is applied to a point first, and the projection
    // second.
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), perspective * camera.GetWorldToCameraMatrix());

    // A transform change reaches the view through "OnTransformChanged".
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, 0));
    // The checks above have already made the camera compute its view for (1, 2, 3). If that view
    // were still in use, the point (0, 0, 5) would come out as (-1, -2, -2).
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 5)), Vector3f(0, 0, -5));
    ExpectNear(camera.GetCameraToWorldMatrix().MultiplyPoint3(Vector3f(0, 0, -5)), Vector3f(0, 0, 5));

    // Orthographic: left/right = -+size x aspect.
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2.0f);
    // The half height is the size, 2, and the half width 2 x 2 = 4. Setting an aspect also
    // detaches it from the window until ResetAspect.
    camera.SetAspect(2.0f);
    EXPECT_FALSE(camera.IsImplicitAspect());
    Matrix4x4f ortho;
    ortho.SetOrtho(-4, 4, -2, 2, 0.3f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrix(), ortho);
    camera.ResetAspect();
    EXPECT_TRUE(camera.IsImplicitAspect());
    EXPECT_FLOAT_EQ(camera.GetAspect(), 640.0f / 480.0f);

    // An explicit view stays as set until reset.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -7));
    camera.SetWorldToCameraMatrix(view);
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(9, 9, 9));
    ExpectMatrixNear(camera.GetWorldToCameraMatrix(), view);
    camera.ResetWorldToCameraMatrix();
    // The move to (9, 9, 9) happened while the explicit view was in force. After the reset it must
    // still count: the point lies 1 unit ahead, hence z = -1.
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(9, 9, 10)), Vector3f(0, 0, -1));
}

TEST_F(CameraTest, ExplicitProjectionsAndTheCullingProjection)
{
    Camera& camera = NewCamera();
    // A plain projection: near and far from its rows.
    Matrix4x4f plain;
    plain.SetPerspective(90.0f, 1.0f, 2.0f, 50.0f);
    camera.SetProjectionMatrix(plain);
    EXPECT_FALSE(camera.IsImplicitProjectionMatrix());
    EXPECT_FALSE(camera.IsImplicitCullingMatrix());
    // With clip z running from -w to w, row 2 holds -(50 + 2) / 48 = -1.0833 and -2 x 50 x 2 / 48
    // = -4.1667. Near is -4.1667 / (-1.0833 - 1) = 2 and far is -4.1667 / (-1.0833 + 1) = 50. The
    // small divisor for far magnifies rounding, so its tolerance is wider.
    EXPECT_NEAR(camera.GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera.GetProjectionFar(), 50.0f, 1e-2f);
    ExpectMatrixNear(camera.GetCullingProjection(), plain);

    // An off-centre frustum at the camera's near plane: an off-diagonal
    // element, so near and far are the fields. Moving its near plane from
    // 0.3 to 0.6 scales left, right, bottom and top by 2.
    Matrix4x4f offCentre;
    // Left and right add up to 0.3 over a width of 0.9, so the off-centre element is 1/3. The
    // vertical pair cancels out to 0.
    offCentre.SetFrustum(-0.3f, 0.6f, 0.3f, -0.3f, 0.3f, 1000.0f);
    camera.SetProjectionMatrix(offCentre);
    // An exact comparison works here because the values are the camera's own fields and are not
    // computed back from the matrix.
    EXPECT_EQ(camera.GetProjectionNear(), 0.3f);
    EXPECT_EQ(camera.GetProjectionFar(), 1000.0f);
    Matrix4x4f moved;
    moved.SetFrustum(-0.6f, 1.2f, 0.6f, -0.6f, 0.6f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrixWithNear(0.6f), moved, 1e-4f);

    // An oblique near plane (row 2, columns 0 and 1): culling keeps the
    // off-centre frustum.
    Matrix4x4f oblique = offCentre;
    oblique.Get(2, 0) = 0.25f;
    camera.SetProjectionMatrix(oblique);
    ExpectMatrixNear(camera.GetProjectionMatrix(), oblique);
    // offCentre was built with 0.3 and 1000, which are also the camera's planes. Replacing the
    // tilted row 2 by one made from those planes therefore gives offCentre back, while
    // GetProjectionMatrix still returns the tilted matrix as set.
    ExpectMatrixNear(camera.GetCullingProjection(), offCentre);

    camera.ResetProjectionMatrix();
    EXPECT_TRUE(camera.IsImplicitProjectionMatrix());
    EXPECT_TRUE(camera.IsImplicitCullingMatrix());
    Matrix4x4f withNear;
    // With the implicit projection only the near plane is exchanged; the field of view, the
    // window's aspect and the far plane stay.
    withNear.SetPerspective(60.0f, 640.0f / 480.0f, 0.6f, 1000.0f);
    ExpectMatrixNear(camera.GetProjectionMatrixWithNear(0.6f), withNear, 1e-4f);
}

TEST_F(CameraTest, RectanglesAgainstTheWindow)
{
    Camera& camera = NewCamera();
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(10, 20, 640, 480));
    // With true the result drops the window's offset of (10, 20) and keeps its size.
    EXPECT_EQ(camera.GetScreenViewportRect(true), Rectf(0, 0, 640, 480));
    EXPECT_EQ(GetCameraRect(&camera), Rectf(0, 0, 640, 480));
    EXPECT_EQ(GetCameraRect(nullptr), Rectf(0, 0, 640, 480));

    // A viewport beyond the right edge is clipped: x = 0.5 x 640 + 10 = 330,
    // width = 650 - 330.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.75f, 1.0f));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(330, 20, 320, 480));
    EXPECT_EQ(camera.GetPixelWidth(), 320);
    // The implicit aspect comes from the clipped rectangle. The unclipped width of 0.75 x 640 =
    // 480 would give 1 instead of 2/3.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 320.0f / 480.0f);

    // The reverse conversion takes the window's offset away first: (170 - 10) / 640 = 0.25 and
    // (140 - 20) / 480 = 0.25, then 320 / 640 and 240 / 480 give 0.5 each.
    camera.SetScreenViewportRect(Rectf(170, 140, 320, 240));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.25f, 0.25f, 0.5f, 0.5f));

    // A target of zero width gives the empty normalized rectangle.
    m_Registry.window = Rectf(0, 0, 0, 480);
    // Dividing by the width of 0 would give infinities. The whole rectangle becomes empty, its
    // height too although the window is 480 high, and IsValid then refuses the camera.
    camera.SetScreenViewportRect(Rectf(1, 2, 3, 4));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 0, 0));
    EXPECT_FALSE(camera.IsValid());
}

TEST_F(CameraTest, ConversionsInPerspective)
{
    Camera& camera = NewCamera();
    camera.SetFov(90.0f);
    // Aspect 4/3 and tan(45) = 1: (5, 0, 5) lands at ndc x = 5 / (5 x 4/3)
    // = 0.75, screen x = 1.75 x 320 + 10 = 570; (0, 5, 5) at the top.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(0, 0, 5)), Vector3f(330, 260, 5));
    ExpectNear(camera.WorldToScreenPoint(Vector3f(5, 0, 5)), Vector3f(570, 260, 5));
    ExpectNear(camera.WorldToScreenPoint(Vector3f(0, 5, 5)), Vector3f(330, 500, 5));
    // Viewport coordinates run from 0 to 1, so ndc x = 0.75 becomes (0.75 + 1) / 2 = 0.875. The
    // third component stays the distance in front of the camera.
    ExpectNear(camera.WorldToViewportPoint(Vector3f(5, 0, 5)), Vector3f(0.875f, 0.5f, 5));
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(570, 260, 5)), Vector3f(5, 0, 5));
    ExpectNear(camera.ViewportToWorldPoint(Vector3f(0.5f, 1.0f, 5)), Vector3f(0, 5, 5));
    ExpectNear(camera.ScreenToViewportPoint(Vector3f(330, 260, 2)), Vector3f(0.5f, 0.5f, 2));
    ExpectNear(camera.ViewportToScreenPoint(Vector3f(0, 1, 2)), Vector3f(10, 500, 2));

    // A point in the camera's plane cannot be projected.
    bool ok = true;
    // The point is at distance 0, so the perspective divide has nothing to divide by. The call
    // returns zero and clears the flag, which starts as true so that the change shows.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(1, 0, 0), &ok), Vector3f(0, 0, 0));
    EXPECT_FALSE(ok);

    const Ray centre = camera.ScreenPointToRay(Vector2f(330, 260));
    // A ray starts on the near plane, 0.3 ahead of the camera, and not at the camera's position.
    ExpectNear(centre.m_Origin, Vector3f(0, 0, 0.3f));
    ExpectNear(centre.m_Direction, Vector3f(0, 0, 1));
    const Ray corner = camera.ViewportPointToRay(Vector2f(1, 1));
    ExpectNear(corner.m_Direction, Normalize(Vector3f(4.0f / 3.0f, 1, 1)));

    // The far plane at 1000 is 2 x 1000 x 4/3 wide.
    EXPECT_NEAR(camera.GetFarPlaneWidth(), 2000.0f * 4.0f / 3.0f, 0.5f);
    // ViewportToCameraPoint keeps the given z.
    EXPECT_EQ(camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7.0f)).z, 7.0f);
}

TEST_F(CameraTest, ConversionsInOrthographic)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    // ndc x = 2 / (5 x 4/3) = 0.3, y = 1 / 5 = 0.2: screen (426, 308).
    ExpectNear(camera.WorldToScreenPoint(Vector3f(2, 1, 3)), Vector3f(426, 308, 13));
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(426, 308, 13)), Vector3f(2, 1, 3));
    const Ray ray = camera.ScreenPointToRay(Vector2f(426, 308));
    // Orthographic rays are parallel, so the pixel moves the origin and leaves the direction
    // alone. The origin's z is the near plane, -10 + 0.3 = -9.7.
    ExpectNear(ray.m_Origin, Vector3f(2, 1, -9.7f));
    ExpectNear(ray.m_Direction, Vector3f(0, 0, 1));
}

TEST_F(CameraTest, ValidityTable)
{
    struct Case
    {
        Rectf rect;
        float nearPlane, farPlane, fov, size;
        bool orthographic, valid;
    };
    // A rectangle must have some size and overlap the unit square: x = 1 begins at the right edge
    // and x = -1 with width 1 ends at the left one, so both fail, while y = -0.5 with height 1
    // still covers the lower half. Equal planes leave no depth. A near plane or field of view of 0
    // is refused in perspective only, and a size of 0 is refused in the orthographic row.
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), 0.3f, 1000, 60, 5, false, true},
        {Rectf(0, 0, 0.00001f, 1), 0.3f, 1000, 60, 5, false, false},
        {Rectf(0, 0, 1, 0), 0.3f, 1000, 60, 5, false, false},
        {Rectf(1, 0, 1, 1), 0.3f, 1000, 60, 5, false, false},
        {Rectf(-1, 0, 1, 1), 0.3f, 1000, 60, 5, false, false},
        {Rectf(0, 1, 1, 1), 0.3f, 1000, 60, 5, false, false},
        {Rectf(0, -0.5f, 1, 1), 0.3f, 1000, 60, 5, false, true},
        {Rectf(0, 0, 1, 1), 5, 5, 60, 5, false, false},
        {Rectf(0, 0, 1, 1), 0, 1000, 60, 5, false, false},
        {Rectf(0, 0, 1, 1), 0, 1000, 60, 5, true, true},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, 0, 5, false, false},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, 0, 5, true, true},
        {Rectf(0, 0, 1, 1), 0.3f, 1000, 60, 0, true, false},
    };
    Camera& camera = ProduceCamera();
    for (const Case& c : cases)
    {
        // Each row sets all six inputs, so nothing carries over from the row before.
        // CheckConsistency is left out on purpose of the table: it would raise a perspective near
        // plane of 0 to 0.01 before IsValid could see it.
        camera.SetNormalizedViewportRect(c.rect);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetFov(c.fov);
        camera.SetOrthographicSize(c.size);
        camera.SetOrthographic(c.orthographic);
        EXPECT_EQ(camera.IsValid(), c.valid) << c.rect.x << " " << c.rect.y << " " << c.rect.width << " "
                                             << c.rect.height << " near " << c.nearPlane << " fov " << c.fov;
    }
}

namespace
{
class PathSettings : public PlayerSettingsInterface
{
public:
    int GetRenderingPath() const override { return path; }
    // The test changes this after the object is installed, and the camera's next query must return
    // the new value.
    int path = 2;
};
} // namespace

TEST_F(CameraTest, RenderingPathRules)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCaps = 30;
    caps.hasPrePassRenderLoop = true;
    Camera& camera = ProduceCamera();
    // The request is a wish that conditions can lower. Path 2 drops to 1 for an orthographic
    // camera or without the pre-pass loop, and to 0 at shaderCaps 10. Path 1 also drops to 0 at 10
    // but holds at 20.
    camera.SetRenderingPath(2);
    EXPECT_EQ(camera.GetRenderingPath(), 2);
    camera.SetOrthographic(true);
    EXPECT_EQ(camera.GetRenderingPath(), 1);
    camera.SetOrthographic(false);
    caps.hasPrePassRenderLoop = false;
    EXPECT_EQ(camera.GetRenderingPath(), 1);
    caps.shaderCaps = 10;
    EXPECT_EQ(camera.GetRenderingPath(), 0);
    camera.SetRenderingPath(1);
    EXPECT_EQ(camera.GetRenderingPath(), 0);
    caps.shaderCaps = 20;
    EXPECT_EQ(camera.GetRenderingPath(), 1);

    // -1 asks the player settings.
    PathSettings settings;
    SetPlayerSettingsInterface(&settings);
    caps.hasPrePassRenderLoop = true;
    camera.SetRenderingPath(-1);
    // shaderCaps is still 20 here, which is enough for path 2 once the pre-pass loop is back.
    EXPECT_EQ(camera.GetRenderingPath(), 2);
    settings.path = 0;
    EXPECT_EQ(camera.GetRenderingPath(), 0);
    // settings is a local variable, so the interface must let go of it before the test returns.
    SetPlayerSettingsInterface(nullptr);

    // Without a device there is no HDR format: HDR is requested, not used,
    // and the load warns.
    camera.SetHDR(true);
    EXPECT_FALSE(camera.UsesHDR());
    camera.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_EQ(Logged("HDR RenderTexture format is not supported on this platform. This camera will render without "
                     "HDR buffers."),
              1u);
}

TEST_F(CameraTest, TargetBuffersMustAgreeInKindAndSize)
{
    Camera& camera = NewCamera();
    // NewCamera has already caused an "add"; clearing it leaves only what SetTargetBuffers causes.
    m_Registry.events.clear();
    RenderSurfaceBase color0, color1, depth, small;
    color0.width = color1.width = depth.width = 256;
    color0.height = color1.height = depth.height = 128;
    small.width = 64;
    small.height = 64;
    // The textures only say which buffers come from a render texture.
    alignas(16) static const char storage[2] = {};
    // The address serves only as a non-null marker. No Texture lives there, so reading one through
    // the pointer would be undefined behaviour.
    const Texture* texture = reinterpret_cast<const Texture*>(&storage[0]);

    const RenderSurfaceHandle colors[2] = {RenderSurfaceHandle(&color0), RenderSurfaceHandle(&color1)};
    const Texture* mixed[2] = {texture, nullptr};
    camera.SetTargetBuffers(2, colors, mixed, RenderSurfaceHandle(&depth), texture);
    EXPECT_EQ(Logged("You're trying to mix color buffers from RenderTexture and from screen."), 1u);

    const Texture* both[2] = {texture, texture};
    // The colour buffers now agree with each other, so the check moves on to the depth buffer,
    // whose null texture marks it as the screen's.
    camera.SetTargetBuffers(2, colors, both, RenderSurfaceHandle(&depth), nullptr);
    EXPECT_EQ(Logged("You're trying to mix color and depth buffers from RenderTexture and from screen."), 1u);

    camera.SetTargetBuffers(2, colors, both, RenderSurfaceHandle(&small), texture);
    EXPECT_EQ(Logged("Camera.SetTargetBuffers can only accept RenderBuffers with same size."), 1u);
    // Three calls have been refused by now. The camera still has its single colour buffer, and the
    // registry has seen neither a removal nor an addition.
    EXPECT_EQ(camera.GetColorBufferCount(), 1);
    EXPECT_TRUE(m_Registry.events.empty());

    camera.SetTargetBuffers(2, colors, both, RenderSurfaceHandle(&depth), texture);
    EXPECT_EQ(camera.GetColorBufferCount(), 2);
    EXPECT_EQ(camera.GetColorBuffer(1), colors[1]);
    EXPECT_EQ(camera.GetDepthBuffer(), RenderSurfaceHandle(&depth));
    EXPECT_EQ(camera.GetRenderTargetRect(false), Rectf(0, 0, 256, 128));
    // With buffers of its own the camera takes its rectangle from their 256 x 128 size, and the
    // window's offset no longer enters.
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(0, 0, 256, 128));
    // The registry lists the camera again (its off-screen list).
    EXPECT_EQ(m_Registry.events, (std::vector<std::string> {"remove", "add"}));
    // The same buffers again change nothing.
    camera.SetTargetBuffers(2, colors, both, RenderSurfaceHandle(&depth), texture);
    EXPECT_EQ(m_Registry.events.size(), 2u);
}

TEST_F(CameraTest, DepthChangesReorderTheRegistry)
{
    Camera& camera = NewCamera();
    m_Registry.events.clear();
    camera.SetDepth(3.0f);
    // Taking the camera out and adding it again gives a registry that sorts by depth the chance to
    // place it anew.
    EXPECT_EQ(m_Registry.events, (std::vector<std::string> {"remove", "add"}));
    camera.SetEnabled(false);
    m_Registry.events.clear();
    // A disabled camera is not listed, and adding it again here would bring it back while it is
    // switched off.
    camera.SetDepth(4.0f);
    EXPECT_TRUE(m_Registry.events.empty());
}

TEST_F(CameraTest, CopyFromTakesAllButHDR)
{
    Camera& source = NewCamera(Vector3f(4, 5, 6));
    // The layer and the transform belong to the game object and not to the camera, yet CopyFrom
    // carries them over too.
    source.GetGameObject().SetLayer(7);
    source.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2, 2, 2));
    source.SetFov(33.0f);
    source.SetNear(1.5f);
    source.SetOrthographicSize(9.0f);
    source.SetClearFlags(3);
    source.SetCullingMask(0x0F);
    source.SetRenderingPath(0);
    source.SetDepthTextureMode(kDepthTextureModeDepth);
    source.SetStereoSeparation(0.5f);
    source.SetHDR(true);

    Camera& copy = NewCamera();
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetFov(), 33.0f);
    EXPECT_EQ(copy.GetNear(), 1.5f);
    EXPECT_EQ(copy.GetOrthographicSize(), 9.0f);
    EXPECT_EQ(copy.GetClearFlags(), 3);
    EXPECT_EQ(copy.GetCullingMask(), 0x0Fu);
    EXPECT_EQ(copy.GetRenderingPathRequested(), 0);
    EXPECT_EQ(copy.GetDepthTextureMode(), kDepthTextureModeDepth);
    EXPECT_EQ(copy.GetStereoSeparation(), 0.5f);
    // The copy keeps its own setting, false, although the source has HDR switched on.
    EXPECT_FALSE(copy.GetHDR());
    EXPECT_EQ(copy.GetGameObject().GetLayer(), 7u);
    ExpectNear(copy.GetPosition(), Vector3f(4, 5, 6));
    ExpectNear(copy.GetGameObject().QueryTransform()->GetLocalScale(), Vector3f(2, 2, 2));
}

// --- Stored form ---------------------------------------------------------------------------------

namespace
{
Bytes U8s(std::initializer_list<uint8_t> values)
{
    return Bytes(values);
}

// A camera as stored: no game object, enabled, then the fields in order.
Bytes StoredCamera(bool big)
{
    // The order here must match the order in which the camera transfers its fields, because the
    // stored form holds no names. The argument big turns the bytes of each four-byte value around;
    // single bytes and their zero padding stay alike. m_HDR = 1 and m_OcclusionCulling = 0 share
    // one aligned group of four. In all this makes 104 bytes.
    return Join({
        I32(0, big), I32(0, big),          // m_GameObject
        U8s({1, 0, 0, 0}),                 // m_Enabled, aligned
        U32(2, big),                       // m_ClearFlags
        Floats({0.25f, 0.5f, 0.75f, 1.0f}, big), // m_BackGroundColor
        Floats({0.1f, 0.2f, 0.3f, 0.4f}, big),   // m_NormalizedViewPortRect
        F32(0.5f, big), F32(200.0f, big), F32(45.0f, big), // near, far, field of view
        U8s({1, 0, 0, 0}),                 // orthographic, aligned
        F32(7.0f, big), F32(-2.0f, big),   // orthographic size, m_Depth
        U32(0x00FF00FFu, big),             // m_CullingMask.m_Bits
        I32(2, big),                       // m_RenderingPath
        I32(0, big), I32(0, big),          // m_TargetTexture
        U32(3, big),                       // m_TargetDisplay
        U8s({1, 0, 0, 0}),                 // m_HDR, m_OcclusionCulling, aligned
        F32(12.0f, big), F32(0.05f, big),  // m_StereoConvergence, m_StereoSeparation
    });
}

void ExpectStoredValues(const Camera& camera)
{
    // Most of these values differ from the defaults, so a field that was skipped while reading
    // shows up. Floats are compared exactly because their bits pass through unchanged.
    EXPECT_TRUE(camera.GetEnabled());
    EXPECT_EQ(camera.GetClearFlags(), 2);
    EXPECT_EQ(camera.GetBackgroundColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(camera.GetNear(), 0.5f);
    EXPECT_EQ(camera.GetFar(), 200.0f);
    EXPECT_EQ(camera.GetFov(), 45.0f);
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetOrthographicSize(), 7.0f);
    EXPECT_EQ(camera.GetDepth(), -2.0f);
    EXPECT_EQ(camera.GetCullingMask(), 0x00FF00FFu);
    EXPECT_EQ(camera.GetRenderingPathRequested(), 2);
    EXPECT_EQ(camera.GetTargetDisplay(), 3u);
    EXPECT_TRUE(camera.GetHDR());
    EXPECT_FALSE(camera.GetUseOcclusionCulling());
    EXPECT_EQ(camera.GetStereoConvergence(), 12.0f);
    EXPECT_EQ(camera.GetStereoSeparation(), 0.05f);
}

// Looks at direct children only and returns null when the name is absent.
const TypeTree* Child(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}
} // namespace

TEST_F(CameraTest, StoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = StoredCamera(big);
        // A new camera for each byte order keeps values read in the first round from passing for
        // those of the second.
        Camera& camera = ProduceCamera();
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, camera) : ReadFromBytes<false>(bytes, camera), bytes.size());
        ExpectStoredValues(camera);
        // Writing must reproduce the input exactly, including the zero padding after the bools, so
        // reading and writing are held to the same layout.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(camera) : WriteToBytesInOrder<false>(camera), bytes);
    }
}

TEST_F(CameraTest, TypeTreeVersionFlagsAndTheOrthographicRename)
{
    Camera& camera = ProduceCamera();
    TypeTree tree;
    BuildTypeTree(camera, tree);
    EXPECT_EQ(tree.m_Version, 2);
    for (const char* name : {"m_ClearFlags", "m_BackGroundColor", "field of view"})
    {
        const TypeTree* node = Child(tree, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_TRUE(node->m_MetaFlag & 0x800) << name;
    }
    const TypeTree* mask = Child(tree, "m_CullingMask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->m_Type, "BitField");
    EXPECT_EQ(mask->m_Version, 2);
    // This has to stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(mask->m_Children.size(), 1u);
    // The mask picks out two bits and requires both; other flags on the node do not matter.
    EXPECT_EQ(mask->m_Children.front().m_MetaFlag & 0x400001u, 0x400001u);
    EXPECT_EQ(Child(tree, "m_TargetTexture")->m_Type, "PPtr<RenderTexture>");
    EXPECT_EQ(Child(tree, "m_CullingMask")->m_Children.front().m_Type, "unsigned int");
    EXPECT_EQ(Child(tree, "m_RenderingPath")->m_Type, "int");
    EXPECT_EQ(Child(tree, "orthographic")->m_Type, "bool");

    // Data stored with the old field name reads into "orthographic".
    TypeTree old = tree;
    for (TypeTree& child : old.m_Children)
        if (child.m_Name == "orthographic")
            child.m_Name = "is ortho graphic";
    const Bytes bytes = StoredCamera(false);
    Camera& loaded = ProduceCamera();
    // Only the name in the tree differs, so the bytes are the same as before. Were the old name
    // not recognised, orthographic would keep its default of false and ExpectStoredValues would
    // fail.
    EXPECT_EQ(SafeReadFromBytes(bytes, old, loaded), bytes.size());
    ExpectStoredValues(loaded);
}
