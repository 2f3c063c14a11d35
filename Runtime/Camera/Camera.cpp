/*
 * Turns a camera's settings and its object's transform into view, projection and clip matrices,
 * viewport rectangles, point conversions and culling planes. Matrices are computed lazily: setters
 * and transform messages raise dirty flags, and the const getters rebuild what is stale. Each
 * derived value also has an implicit flag, which an explicit setter clears and the matching reset
 * raises again. While registered, the camera is taken out of the camera registry and put back when
 * its depth or targets change.
 */
#include "Runtime/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/PlayerSettingsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderLoopInterface.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Meta flag of the fields the inspector shows first.
constexpr TransferMetaFlags kCameraFieldOrderFlag = TransferMetaFlags(0x800);

// Without a device this gives an invalid handle, which IsScreenSurface also counts as the screen,
// so a camera can be built before graphics start.
RenderSurfaceHandle ScreenColorSurface()
{
    return IsGfxDevice() ? GetGfxDevice().GetScreenColorSurface() : RenderSurfaceHandle();
}

RenderSurfaceHandle ScreenDepthSurface()
{
    return IsGfxDevice() ? GetGfxDevice().GetScreenDepthSurface() : RenderSurfaceHandle();
}

bool IsScreenSurface(RenderSurfaceHandle surface)
{
    // A false result therefore means the handle is valid and its object can be read, which
    // GetRenderTargetRect relies on.
    return !surface.IsValid() || (surface.object->flags & kSurfaceBackBuffer) != 0;
}

bool HDRFormatSupported()
{
    if (!IsGfxDevice())
        return false;
    const int format = GetGfxDevice().GetDefaultHDRRenderTextureFormat();
    // The range test guards the array index: a device may answer with a format outside the table,
    // which counts as unsupported.
    return format >= 0 && format < kRenderTextureFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

// The slower general product for points with a projective matrix.
bool IsProjective(const Matrix4x4f& m)
{
    // A bottom row of exactly 0, 0, 0, 1 leaves w at 1, as an orthographic projection does. A
    // perspective projection makes w depend on depth, so it fails this test.
    return m.Get(3, 0) != 0.0f || m.Get(3, 1) != 0.0f || m.Get(3, 2) != 0.0f || m.Get(3, 3) != 1.0f;
}
} // namespace

Camera::Camera(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_CullingProjection.SetIdentity();
    m_ColorBuffers[0] = ScreenColorSurface();
    m_DepthBuffer = ScreenDepthSurface();
    // All 32 bits set: every layer is drawn and receives events until a mask is assigned.
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_EventMask.m_Bits = 0xFFFFFFFFu;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
}

Camera::~Camera()
{
    // A camera destroyed by a script during its own render gives back what
    // the render took from the pool.
    ReleaseDepthTextures();
    if (m_RenderLoop)
    {
        // The temporary targets go back first, since the call needs the render loop that the next
        // line deletes.
        GetRenderLoopInterface().ReleaseTempTargets(*m_RenderLoop);
        GetRenderLoopInterface().DeleteCameraRenderLoop(m_RenderLoop);
    }
    m_ReplacementTag.clear();
}

// Restores the default settings and marks the matrices stale. The implicit flags are not touched,
// so a view or projection matrix set explicitly stays in force until its own reset method is
// called.
void Camera::Reset()
{
    Behaviour::Reset();
    m_TargetDisplay = 0;
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_TransparencySortMode = 0;
    m_Orthographic = false;
    m_HDR = false;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // -1 is a legal value: it means the path comes from the player settings.
    m_RenderingPath = std::clamp(m_RenderingPath, -1, int(kRenderPathCount) - 1);
    // A perspective frustum needs a near plane in front of the eye. An orthographic one does not,
    // so its near distance may be zero or negative.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is fixed, because it builds on the result. Perspective planes of
    // 0.001 and 0.005 become 0.01 and then 0.02.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // A camera already in the registry whose fields were rewritten in place is taken out and put
    // back, so that the registry meets it with its new depth and target.
    if ((int(awakeMode) & int(AwakeFromLoadMode::kDidLoadFromDisk)) == 0 && IsAddedToManager())
        ReaddToRegistry();
    // Loading writes the fields directly and bypasses the setters, so everything derived from them
    // is marked stale here.
    m_DirtyWorldToCameraMatrix = true;
    SetProjectionDirty();
    if (m_ImplicitAspect)
        m_Aspect = ComputeImplicitAspect();
    if (m_HDR)
        WarnAboutHDR();
}

void Camera::AddToManager()
{
    GetCameraRegistryInterface().AddCamera(this);
    // The window or target may have changed size while the camera was out of the registry, so an
    // implicit aspect is measured again.
    if (m_ImplicitAspect)
    {
        m_Aspect = ComputeImplicitAspect();
        SetProjectionDirty();
    }
    // Motion tracking restarts from the present position, so a move made while the camera was
    // unregistered leaves no old position or velocity behind.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

void Camera::RemoveFromManager()
{
    GetCameraRegistryInterface().RemoveCamera(this);
}

// Removing and adding again makes the registry place the camera anew. The callers here check
// IsAddedToManager first, as this would otherwise register a camera that was not in.
void Camera::ReaddToRegistry()
{
    CameraRegistryInterface& registry = GetCameraRegistryInterface();
    registry.RemoveCamera(this);
    registry.AddCamera(this);
}

// The strings are the field names in saved data and the call order is the binary layout. Changing
// either breaks existing files unless a rename is registered, as InitializeClass_Camera does for
// the orthographic flag.
template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kCameraFieldOrderFlag);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kCameraFieldOrderFlag);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kCameraFieldOrderFlag);
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads the stream after the flag so that the float behind it starts aligned. The two flags
    // further down share one such call.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

KAVIO_INSTANTIATE_TRANSFER(Camera)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Camera)

void Camera::TransformChanged()
{
    // The view follows the transform, and so does the clip matrix built from it. The projection
    // does not depend on the transform and keeps its cached value.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// --- Properties ---------------------------------------------------------------

void Camera::SetFov(float degrees)
{
    // Stored as given, like the other lens setters: the limits on the clip planes are applied in
    // CheckConsistency, and IsValid reports values that cannot form a frustum.
    m_FieldOfView = degrees;
    SetProjectionDirty();
}

void Camera::SetNear(float distance)
{
    m_NearClip = distance;
    SetProjectionDirty();
}

void Camera::SetFar(float distance)
{
    m_FarClip = distance;
    SetProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    SetProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    SetProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on viewport and target changes no longer touch the aspect, until ResetAspect makes
    // it implicit again.
    m_ImplicitAspect = false;
    SetProjectionDirty();
}

float Camera::ComputeImplicitAspect() const
{
    const Rectf rect = GetScreenViewportRect();
    // An empty viewport gives 1 instead of a division by zero. A viewport of 1920 by 1080 gives
    // about 1.78.
    return rect.height == 0.0f ? 1.0f : rect.width / rect.height;
}

void Camera::ResetAspect()
{
    m_Aspect = ComputeImplicitAspect();
    m_ImplicitAspect = true;
    SetProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A camera outside the registry needs nothing more: the new depth is in place when it is
    // added.
    if (IsAddedToManager())
        ReaddToRegistry();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // Half the width of a 1920 by 1080 window is 960 by 1080, so an implicit aspect drops from
    // about 1.78 to 0.89. An explicit aspect is kept, whatever the new shape.
    if (m_ImplicitAspect)
    {
        m_Aspect = ComputeImplicitAspect();
        SetProjectionDirty();
    }
}

void Camera::SetScreenViewportRect(const Rectf& pixelRect)
{
    // The window offset is kept here, because the pixel rectangle is measured in the same space as
    // GetScreenViewportRect.
    const Rectf target = GetRenderTargetRect(false);
    Rectf normalized;
    if (target.width > 0.0f && target.height > 0.0f)
    {
        // With a target at x 100 and 800 wide, a pixel rectangle at x 300 and 400 wide becomes x
        // 0.25 and width 0.5. An empty target skips the division.
        normalized.x = (pixelRect.x - target.x) / target.width;
        normalized.width = pixelRect.width / target.width;
        normalized.y = (pixelRect.y - target.y) / target.height;
        normalized.height = pixelRect.height / target.height;
    }
    SetNormalizedViewportRect(normalized);
}

void Camera::SetLayerCullDistances(const float distances[32])
{
    // Reads 32 floats, one per layer. The array parameter is only a pointer, so the compiler does
    // not check its length. With planar culling a distance of 0 means the far clip distance.
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

void Camera::SetReplacementShader(PPtr<Shader> shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

// --- Matrices -------------------------------------------------------------------

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // An explicit matrix is returned as stored, even with the dirty flag raised: TransformChanged
    // still raises it, and the flag takes effect once the matrix is implicit again.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f flip;
        // Objects face along their local +Z while camera space looks down -Z, so Z is mirrored: a
        // point 5 units ahead gets a camera z of -5. The object's scale is left out, and without a
        // transform the flip alone is the view.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const GameObject* gameObject = GetGameObjectPtr();
        const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
        m_WorldToCameraMatrix = transform ? flip * transform->GetWorldToLocalMatrixNoScale() : flip;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse = GetWorldToCameraMatrix();
    // The general inverse is used because an explicit view matrix need not be a plain rotation and
    // translation.
    inverse.Invert_Full();
    return inverse;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = GetProjectionMatrixWithPlanes(m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // This flag is tested on its own, without an implicit flag, so whatever changes the view or
    // the projection must raise it, explicit setters included. Otherwise projection and culling
    // would go on with the old product.
    if (m_DirtyWorldToClipMatrix)
    {
        // The view is applied first, then the projection. Both getters refresh their own matrix if
        // it is stale, so no earlier call is needed.
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitProjectionMatrix = false;
    // An oblique near plane shows in the third row's first two columns;
    // culling keeps the frustum it had then.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        // With an oblique matrix neither assignment happens: an implicit culling frustum stays
        // implicit, and an explicit one stays as last stored.
        m_CullingProjection = matrix;
        m_ImplicitCullingMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    SetProjectionDirty();
    m_ImplicitProjectionMatrix = true;
    // The stored culling projection is left as it was, since it is not read while this flag is
    // set.
    m_ImplicitCullingMatrix = true;
}

Matrix4x4f Camera::GetProjectionMatrixWithPlanes(float nearPlane, float farPlane) const
{
    Matrix4x4f m;
    // The orthographic size is half the height of the view: size 5 with aspect 1.6 spans -8 to 8
    // across and -5 to 5 vertically.
    if (m_Orthographic)
        m.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                   m_OrthographicSize, nearPlane, farPlane);
    else
        m.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return m;
}

Matrix4x4f Camera::GetProjectionMatrixWithNear(float nearPlane) const
{
    if (m_ImplicitCullingMatrix)
        return GetProjectionMatrixWithPlanes(nearPlane, m_FarClip);
    // The culling frustum's side planes kept, its near plane moved.
    const Matrix4x4f& c = m_CullingProjection;
    const float n = m_NearClip;
    // The side planes meet at the eye, so the extents grow in step with the near distance: moving
    // it from 0.3 to 0.6 doubles them. The camera's own near distance cancels out, because w is
    // proportional to n and s to 1 / n, so it need not match the matrix.
    const float s = nearPlane / n;
    const float w = 2.0f * n / c.Get(0, 0);
    const float h = 2.0f * n / c.Get(1, 1);
    // The right edge as a fraction of the width, taken from the frustum's sideways shift. A
    // centred frustum has 0 in that cell and gives 0.5, so the edges lie at minus and plus half
    // the width.
    const float d = (c.Get(0, 2) + 1.0f) * 0.5f;
    const float e = (c.Get(1, 2) + 1.0f) * 0.5f;
    Matrix4x4f m;
    m.SetFrustum(s * w * (d - 1.0f), s * w * d, s * h * e, s * h * (e - 1.0f), nearPlane, m_FarClip);
    return m;
}

namespace
{
// Finds skew or an off-centre shift in the upper-left 3x3 part. For such a matrix the two methods
// below do not derive a distance and answer with the clip setting.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}
} // namespace

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix)
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffDiagonal3x3(m))
        return m_NearClip;
    // The near plane is the sum of the third and fourth rows, and its offset divided by the length
    // of its normal is the distance. A perspective matrix with planes 1 and 3 has -2 and -3 in the
    // third row and -1 in the fourth, so 3 / 3 gives 1.
    const Vector3f normal(m.Get(2, 0) + m.Get(3, 0), m.Get(2, 1) + m.Get(3, 1), m.Get(2, 2) + m.Get(3, 2));
    return -(m.Get(2, 3) + m.Get(3, 3)) / Magnitude(normal);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix)
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    if (HasOffDiagonal3x3(m))
        return m_FarClip;
    // The far plane is the fourth row minus the third. With the same planes of 1 and 3 the normal
    // has length 1 and the offset is 3, which gives 3.
    const Vector3f normal(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(normal);
}

// --- Rectangles -------------------------------------------------------------------

Rectf Camera::GetRenderTargetRect(bool ignoreWindowOffset) const
{
    // A target texture takes precedence over the colour buffers. Texture and buffer rectangles
    // start at 0, 0, so ignoreWindowOffset matters only for the window.
    if (const Texture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    const RenderSurfaceHandle color = m_ColorBuffers[0];
    if (IsScreenSurface(color))
    {
        Rectf window;
        GetCameraRegistryInterface().GetWindowRect(window.x, window.y, window.width, window.height);
        if (ignoreWindowOffset)
            window.x = window.y = 0.0f;
        return window;
    }
    return Rectf(0.0f, 0.0f, float(color.object->width), float(color.object->height));
}

Rectf Camera::GetScreenViewportRect(bool ignoreWindowOffset) const
{
    const Rectf target = GetRenderTargetRect(ignoreWindowOffset);
    const Rectf& n = m_NormalizedViewPortRect;
    const float x = n.x * target.width + target.x;
    const float y = n.y * target.height + target.y;
    // The far edges are taken from the unclipped origin, so clipping one side does not shift the
    // other. With a target at x 100 and 800 wide, a normalized x of -0.25 and width of 0.5 span
    // -100 to 300, clipped to x 100 and width 200.
    const float right = x + n.width * target.width;
    const float top = y + n.height * target.height;
    Rectf clipped;
    clipped.x = std::max(x, target.x);
    // The outer maximum gives a viewport wholly outside the target a width of 0 instead of a
    // negative one.
    clipped.width = std::max(0.0f, std::min(right, target.GetXMax()) - clipped.x);
    clipped.y = std::max(y, target.y);
    clipped.height = std::max(0.0f, std::min(top, target.GetYMax()) - clipped.y);
    return clipped;
}

Rectf Camera::GetCameraTargetRect() const
{
    // While the current target is a texture other than the camera's own, its full area is used and
    // the viewport is ignored.
    if (m_CurrentTarget && m_CurrentTarget != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTarget->GetDataWidth()), float(m_CurrentTarget->GetDataHeight()));
    return GetScreenViewportRect(false);
}

Rectf GetCameraRect(const Camera* camera)
{
    // Both branches drop the window's position, so callers get the same coordinate space with a
    // camera and without one.
    if (camera)
        return camera->GetScreenViewportRect(true);
    Rectf window;
    GetCameraRegistryInterface().GetWindowRect(window.x, window.y, window.width, window.height);
    return Rectf(0.0f, 0.0f, window.width, window.height);
}

// --- Conversions ----------------------------------------------------------------------

Vector3f Camera::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    // A camera without a game object or transform counts as standing at the world origin.
    return transform ? transform->GetPosition() : Vector3f::zero;
}

namespace
{
// The camera looks down its own -Z. The result is not normalized: an explicit view matrix with
// scale gives a longer or shorter vector.
Vector3f ForwardOf(const Matrix4x4f& cameraToWorld)
{
    return -cameraToWorld.GetAxisZ();
}
} // namespace

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect();
    // For a viewport at x 100 and 800 wide, screen x 500 becomes 0.5. The depth in z passes
    // through unchanged, here and in the reverse conversion.
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect();
    return Vector3f(point.x * r.width + r.x, point.y * r.height + r.y, point.z);
}

// Returns pixels in x and y, and in z the distance along the view direction instead of a
// depth-buffer value. ScreenToWorldPoint takes the same kind of z, so the two undo each other.
Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    const Rectf r = GetScreenViewportRect();
    Vector3f ndc;
    const bool projected = GetWorldToClipMatrix().PerspectiveMultiplyPoint3(point, ndc);
    if (ok)
        *ok = projected;
    // A point that cannot be projected gives zero, which is also a possible position. Only the ok
    // flag tells the two apart.
    if (!projected)
        return Vector3f::zero;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f forward = ForwardOf(cameraToWorld);
    // Normalized device coordinates run from -1 to 1: in a viewport 800 wide starting at 0, -1
    // maps to 0, 0.5 to 600 and 1 to 800.
    return Vector3f((ndc.x + 1.0f) * r.width * 0.5f + r.x, (ndc.y + 1.0f) * r.height * 0.5f + r.y,
                    Dot(point - cameraToWorld.GetPosition(), forward));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    if (ok)
        *ok = false;
    const Rectf r = GetScreenViewportRect();
    Matrix4x4f clipToWorld = GetWorldToClipMatrix();
    clipToWorld.Invert_Full();
    // Unprojects the pixel at one fixed depth just to find a point on its line of sight. The
    // wanted distance is applied afterwards, so the choice of depth does not show in the result.
    const Vector3f ndc((point.x - r.x) * 2.0f / r.width - 1.0f, (point.y - r.y) * 2.0f / r.height - 1.0f, 0.95f);
    Vector3f q;
    clipToWorld.PerspectiveMultiplyPoint3(ndc, q);
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f forward = ForwardOf(cameraToWorld);
    const float t = Dot(q - position, forward);
    // A point level with the eye gives no usable depth to scale by, so the result is zero and ok
    // stays false.
    if (std::fabs(t) < 1.0e-6f)
        return Vector3f::zero;
    if (ok)
        *ok = true;
    // Perspective lines of sight fan out from the eye, so the offset is scaled: a point found at
    // depth 10 and wanted at 5 is moved halfway back to the eye.
    if (IsProjective(GetProjectionMatrix()))
        return position + (q - position) * (point.z / t);
    // Orthographic lines of sight are parallel, so the point slides along the view direction by
    // the difference in depth and keeps its sideways position.
    return q - forward * (t - point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    bool nearOk = false, farOk = false;
    const Vector3f nearPoint = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip), &nearOk);
    // A second point one unit deeper on the same line of sight gives the direction, which works
    // for perspective and orthographic cameras alike.
    const Vector3f farPoint = ScreenToWorldPoint(Vector3f(point.x, point.y, m_NearClip + 1.0f), &farOk);
    Ray ray;
    if (!nearOk || !farOk)
    {
        // When either point fails, the ray starts at the camera's position and runs along world
        // +Z, whichever way the camera faces.
        ray.m_Origin = GetPosition();
        ray.m_Direction = Vector3f(0.0f, 0.0f, 1.0f);
        return ray;
    }
    // The ray starts on the near plane, not at the eye, so distances along it are measured from
    // there.
    ray.m_Origin = nearPoint;
    ray.m_Direction = Normalize(farPoint - nearPoint);
    return ray;
}

Ray Camera::ViewportPointToRay(const Vector2f& point) const
{
    // The depth of 0 is a filler: only x and y are passed on, and ScreenPointToRay picks its own
    // depths.
    const Vector3f screen = ViewportToScreenPoint(Vector3f(point.x, point.y, 0.0f));
    return ScreenPointToRay(Vector2f(screen.x, screen.y));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverseProjection = GetProjectionMatrix();
    inverseProjection.Invert_Full();
    const float c = (point.z - m_NearClip) / m_FarClip;
    Vector3f result;
    inverseProjection.PerspectiveMultiplyPoint3(
        Vector3f(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * c - 1.0f), result);
    result.z = point.z;
    return result;
}

// Measures between two viewport corners of equal height, both unprojected at the far distance, so
// it follows explicit matrices and both kinds of projection.
float Camera::GetFarPlaneWidth() const
{
    const Rectf r = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(right - left);
}

// --- Targets ------------------------------------------------------------------------------

Texture* Camera::GetTargetTexture() const
{
    // Looked up by id on every call, so a destroyed texture comes back as null. The class test is
    // against Texture, wider than the declared pointer type, before the cast is made.
    Object* object = ResolveInstanceID(m_TargetTexture.GetInstanceID());
    if (!object || !object->IsDerivedFrom(ClassID::Texture))
        return nullptr;
    return static_cast<Texture*>(object);
}

void Camera::SetTargetTexture(Texture* texture)
{
    // The render texture's own surfaces come with the render-texture class;
    // until then a texture target draws through the screen surfaces and
    // only its size is taken.
    RenderSurfaceHandle color = ScreenColorSurface();
    // A null texture takes the same path and puts the camera back on the screen.
    SetTargetBuffersInternal(texture, 1, &color, ScreenDepthSurface(), nullptr);
}

// Checks everything before it stores anything, so a refused call leaves the camera's targets as
// they were. A null entry in the texture arguments marks the matching buffer as belonging to the
// screen.
void Camera::SetTargetBuffers(int count, const RenderSurfaceHandle* colorBuffers, const Texture* const* colorTextures,
                              RenderSurfaceHandle depthBuffer, const Texture* depthTexture)
{
    // A count of 0 is raised to 1, so the first entry of both arrays is read in any case.
    count = std::clamp(count, 1, int(kMaxColorBuffers));
    RenderSurfaceHandle colors[kMaxColorBuffers];
    for (int i = 0; i < count; ++i)
        colors[i] = colorBuffers[i].IsValid() ? colorBuffers[i] : ScreenColorSurface();
    const RenderSurfaceHandle depth = depthBuffer.IsValid() ? depthBuffer : ScreenDepthSurface();

    // The first colour buffer sets the rule: the other colour buffers and the depth buffer must
    // all come from textures or all from the screen.
    const bool firstIsTexture = colorTextures[0] != nullptr;
    for (int i = 1; i < count; ++i)
    {
        if ((colorTextures[i] != nullptr) != firstIsTexture)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return;
        }
    }
    if ((depthTexture != nullptr) != firstIsTexture)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return;
    }
    if (colors[0].IsValid())
    {
        const int width = colors[0].object->width, height = colors[0].object->height;
        auto sameSize = [&](RenderSurfaceHandle s) {
            // An invalid handle has no size to compare and passes. If the first colour handle is
            // itself invalid, as without a device, the size check is skipped altogether.
            return !s.IsValid() || (s.object->width == width && s.object->height == height);
        };
        bool same = sameSize(depth);
        for (int i = 1; i < count; ++i)
            same = same && sameSize(colors[i]);
        if (!same)
        {
            ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
            return;
        }
    }
    SetTargetBuffersInternal(nullptr, count, colors, depth, const_cast<Texture*>(colorTextures[0]));
}

void Camera::SetTargetBuffersInternal(Texture* targetTexture, int count, const RenderSurfaceHandle* colorBuffers,
                                      RenderSurfaceHandle depthBuffer, Texture* buffersTexture)
{
    // The ids are compared as well as the pointers. After the target texture is destroyed both
    // pointers are null for a null request, but the old id remains, so the call goes on and clears
    // it.
    const bool sameTexture = targetTexture == GetTargetTexture() &&
                             PPtr<Object>(targetTexture).GetInstanceID() == m_TargetTexture.GetInstanceID();
    if (sameTexture)
    {
        bool sameBuffers = count == m_ColorBufferCount && depthBuffer == m_DepthBuffer;
        for (int i = 0; sameBuffers && i < count; ++i)
            sameBuffers = colorBuffers[i] == m_ColorBuffers[i];
        // The same texture is enough to stop here, whatever the buffers. With no texture, count,
        // depth and each colour buffer must match too.
        if (targetTexture || sameBuffers)
            return;
    }

    CameraRegistryInterface& registry = GetCameraRegistryInterface();
    // Both answers are taken before the fields and the registration change, since the code below
    // overwrites what they are read from.
    const bool wasCurrent = registry.GetCurrentCamera() == this;
    const bool hadTexture = !m_TargetTexture.IsNull() || m_BuffersTexture;

    m_TargetTexture = PPtr<RenderTexture>(PPtr<Object>(targetTexture).GetInstanceID());
    m_ColorBufferCount = count;
    // Slots past the count are emptied, so no handle from an earlier, larger set remains.
    for (int i = 0; i < kMaxColorBuffers; ++i)
        m_ColorBuffers[i] = i < count ? colorBuffers[i] : RenderSurfaceHandle();
    m_DepthBuffer = depthBuffer;
    m_BuffersTexture = buffersTexture;

    if (IsAddedToManager())
    {
        ReaddToRegistry();
        // The current-camera role is given back only when the camera moves from one texture target
        // to another. A switch to or from the screen leaves the choice to the registry.
        if (wasCurrent && hadTexture && (targetTexture || buffersTexture))
            registry.SetCurrentCamera(this);
    }
}

bool Camera::GetStereoEnabled() const
{
    // A camera with a target texture is not in stereo, whatever mode the device is in. The device
    // is checked before it is asked.
    return m_TargetTexture.IsNull() && IsGfxDevice() && GetGfxDevice().GetStereoMode() != 0;
}

// --- Rendering path and HDR ---------------------------------------------------------------

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath == -1 ? GetPlayerSettingsInterface().GetRenderingPath() : m_RenderingPath;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The order of the two fallbacks matters, as the first can lead into the second: an
    // orthographic camera set to pre-pass becomes forward, and with shader caps below 20 it ends
    // up as vertex.
    if (path == kRenderPathPrePass && (!caps.hasPrePassRenderLoop || m_Orthographic))
        path = kRenderPathForward;
    if (path == kRenderPathForward && caps.shaderCaps < 20)
        path = kRenderPathVertex;
    return path;
}

bool Camera::UsesHDR() const
{
    if (!m_HDR || !HDRFormatSupported())
        return false;
    // With antialiasing on, only the pre-pass path keeps HDR. This asks for the resolved path, so
    // a pre-pass camera that fell back to forward loses it.
    return GetQualitySettingsInterface().GetAntiAliasing() == 0 || GetRenderingPath() == kRenderPathPrePass;
}

void Camera::WarnAboutHDR() const
{
    // The two causes are tested separately, so one call can log both warnings.
    if (GetQualitySettingsInterface().GetAntiAliasing() > 0 && GetRenderingPath() == kRenderPathForward)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                            "to use HDR.",
                            GetInstanceID());
    if (!HDRFormatSupported())
        WarningStringObject(
            "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.",
            GetInstanceID());
}

bool Camera::IsValid() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 0.00001f || r.height <= 0.00001f)
        return false;
    // A viewport that merely touches the target's edge has no pixels in it: x of 1, or x of -0.5
    // with width 0.5, is rejected.
    if (r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    // Perspective needs a positive near distance and a field of view that is not practically zero.
    // Orthographic needs only a size that is not practically zero; the sign of either value is
    // free.
    if (!m_Orthographic)
        return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1.0e-6f;
    return std::fabs(m_OrthographicSize) >= 1.0e-6f;
}

// --- Culling -------------------------------------------------------------------------------------

void Camera::CalculateSceneCullingParameters(SceneCullingParameters& parameters) const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    ExtractProjectionPlanes(worldToClip, parameters.planes);

    const Vector3f position = GetPosition();
    // The camera's position measured along the view direction from the world origin. It turns
    // distances from the camera into plane distances. With an explicit view matrix it is recovered
    // from the extracted far plane by taking off the far clip distance.
    float offset;
    if (m_ImplicitWorldToCameraMatrix)
    {
        // The near and far planes rebuilt from the view direction, free of
        // the projection's rounding.
        const Vector3f forward = Normalize(ForwardOf(GetCameraToWorldMatrix()));
        offset = Dot(forward, position);
        // The normals point into the frustum. A camera at z 10 looking along +Z with near 0.3 and
        // far 1000 gets distances -10.3 and 1010, so a point at z 20 lies 9.7 inside the near
        // plane.
        parameters.planes[kPlaneFrustumNear] = Plane(forward, -offset - m_NearClip);
        parameters.planes[kPlaneFrustumFar] = Plane(-forward, offset + m_FarClip);
    }
    else
        offset = parameters.planes[kPlaneFrustumFar].distance - m_FarClip;

    parameters.lodPosition = position;
    parameters.fieldOfView = m_FieldOfView;
    parameters.orthoSize = m_OrthographicSize;
    // The height after clipping to the target, so parts of the viewport outside it do not count.
    parameters.pixelHeight = int(GetScreenViewportRect(false).height);
    parameters.planeCount = 6;
    parameters.layerCullMode = kLayerCullNone;
    parameters.orthographic = m_Orthographic;
    parameters.cullingMask = m_CullingMask.m_Bits;
    parameters.worldToClip = worldToClip;
    parameters.cameraPosition = position;

    if (m_LayerCullSpherical)
    {
        // Spherical distances are handed over as set, measured from the camera, so a 0 is passed
        // on as 0.
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, parameters.layerCullDistances);
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < 32; ++layer)
        {
            // A layer left at 0 uses the far clip distance. Adding the offset gives each layer its
            // own far-plane distance: with the camera at 10 along its view direction, a layer
            // distance of 50 is stored as 60.
            const float distance = m_LayerCullDistances[layer] == 0.0f ? m_FarClip : m_LayerCullDistances[layer];
            parameters.layerCullDistances[layer] = distance + offset;
        }
        parameters.layerCullMode = kLayerCullPlanar;
    }
}

// --- Copy ----------------------------------------------------------------------------------------

void Camera::CopyFrom(const Camera& other)
{
    GameObject* gameObject = GetGameObjectPtr();
    const GameObject* otherObject = other.GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Transform* otherTransform = otherObject ? otherObject->QueryTransform() : nullptr;
    if (transform && otherTransform)
    {
        // The scale is copied as a local value, position and rotation as world values, so the pose
        // matches even under a different parent.
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    if (gameObject && otherObject)
        gameObject->SetLayer(otherObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    // Matrices, dirty flags and implicit flags are copied as a set: a cached matrix means
    // something only with the flags that say whether it is stale or explicit. This comes after the
    // transform changes, which can raise this camera's own flags.
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_ImplicitProjectionMatrix = other.m_ImplicitProjectionMatrix;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    // The targets are shared with the other camera: references and handles are copied, not the
    // surfaces.
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTarget = other.m_CurrentTarget;
    std::copy(other.m_ColorBuffers, other.m_ColorBuffers + kMaxColorBuffers, m_ColorBuffers);
    m_ColorBufferCount = other.m_ColorBufferCount;
    m_DepthBuffer = other.m_DepthBuffer;
    m_BuffersTexture = other.m_BuffersTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_TargetDisplay = other.m_TargetDisplay;
    m_RenderingPath = other.m_RenderingPath;
    std::copy(other.m_LayerCullDistances, other.m_LayerCullDistances + 32, m_LayerCullDistances);
    m_TransparencySortMode = other.m_TransparencySortMode;
}

// --- Class ------------------------------------------------------------------------------------------

namespace
{
// The handler is registered for the camera class, which is what makes the unchecked cast to Camera
// valid. The message data is not used.
void OnCameraTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

void RegisterClass_Camera()
{
    // The base class is named as the parent in the next call, so it has to be registered first.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Camera), int(ClassID::Behaviour), "Camera", int(sizeof(Camera)),
                          ProduceObjectOfClass<Camera>, false);
}

void InitializeClass_Camera()
{
    // Data saved under the older field name is read into the present one, so old scenes keep their
    // projection type.
    SafeBinaryRead::RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterMessageHandler(int(ClassID::Camera), kTransformChanged, OnCameraTransformChanged, kMessageInt);
}
} // namespace

void RegisterCameraClass()
{
    // Hands the two functions above to the class registry as callbacks, one for registration and
    // one for set-up. The other two slots are not used.
    RegisterClassImplementation(int(ClassID::Camera),
                                ClassCallbacks {RegisterClass_Camera, InitializeClass_Camera, nullptr, nullptr});
}
