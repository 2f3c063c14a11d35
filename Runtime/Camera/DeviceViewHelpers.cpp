/*
 * Computes pixel projections and viewports, and puts device view state back after a temporary
 * change. Callers work in bottom-left pixel rectangles: the rectangle becomes an orthographic
 * projection, gets the half-texel shift, and its integer copy is mirrored to the device's origin
 * before it reaches SetViewport. The save functions read state into a caller's record, and the
 * matching restore writes it back, refreshing the world clip planes last. Mirroring and the
 * half-texel shift both depend on the active render texture, so the target must be set before a
 * viewport or pixel matrix is computed.
 */
#include "Runtime/Camera/DeviceViewHelpers.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Textures/RenderTexture.h"

void GetHalfTexelOffset(const GfxDevice& device, float& hx, float& hy)
{
    hx = hy = 0.0f;
    if (!device.UsesHalfTexelOffset())
        return;
    hx = hy = device.GetActiveRenderTexture() ? 0.5f : -0.5f;
}

void GetPixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out)
{
    out.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void ApplyHalfTexelOffset(const GfxDevice& device, bool invert, Matrix4x4f& matrix)
{
    float hx, hy;
    GetHalfTexelOffset(device, hx, hy);
    // Same as moving the input by (-hx, -hy) before projecting, which holds because the matrix is
    // a plain orthographic one. For a rectangle 200 wide, element (0, 0) is 0.01, so hx = 0.5
    // lowers the translation by 0.005, half a pixel.
    matrix.Get(0, 3) -= matrix.Get(0, 0) * hx;
    matrix.Get(1, 3) -= matrix.Get(1, 1) * (invert ? -hy : hy);
}

void LoadPixelMatrixForRect(const Rectf& rect, GfxDevice& device, bool resetView, bool invert)
{
    Matrix4x4f projection;
    GetPixelOrthoMatrix(rect, projection);
    ApplyHalfTexelOffset(device, invert, projection);
    device.SetProjectionMatrix(projection);
    if (resetView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity.GetPtr());
    }
}

void LoadScreenPixelMatrix()
{
    GfxDevice& device = GetGfxDevice();
    Rectf r;
    GetCameraRegistryInterface().GetWindowRect(r.x, r.y, r.width, r.height);
    // Only this rounded copy is flipped; the projection below is built from the unrounded,
    // bottom-left rectangle.
    RectInt viewport = RoundRectToInt(r);
    FlipRectToDeviceOrigin(device, viewport);
    device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    Matrix4x4f projection;
    GetPixelOrthoMatrix(r, projection);
    // Unlike the pixel matrix for a rectangle, the screen's is never inverted.
    ApplyHalfTexelOffset(device, false, projection);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
}

void SaveDeviceViewProjection(DeviceViewProjection& record)
{
    const GfxDevice& device = GetGfxDevice();
    record.view = Matrix4x4f(device.GetViewMatrix());
    record.projection = Matrix4x4f(device.GetProjectionMatrix());
}

void RestoreDeviceViewProjection(const DeviceViewProjection& record)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(record.view.GetPtr());
    device.SetProjectionMatrix(record.projection);
    SetCameraWorldClipPlanes();
}

void FlipRectToDeviceOrigin(const GfxDevice& device, RectInt& rect)
{
    if ((device.UsesOpenGLConventions() && !device.IsProjectionFlipped()) || device.GetActiveRenderTexture())
        return;
    const GfxDeviceRenderer kind = device.GetRenderer();
    const int height = (kind == kGfxRendererD3D9 || kind == kGfxRendererD3D11)
                           ? device.GetRenderTargetHeight()
                           : GetScreenManagerInterface().GetHeight();
    // With a target height of 600, y = 100 and height 200 give edges 500 and 300, so the result is
    // y = 300, height 200. With y = 500 the edges are 100 and -100: y is clamped to 0 and the
    // height shrinks to 100, keeping the upper edge in place.
    const int a = height - rect.y;
    const int b = a - rect.height;
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    rect.y = lo < 0 ? 0 : lo;
    rect.height = hi - rect.y;
}

void SetViewportFromRect(const Rectf& rect)
{
    // Position uses floor because it may be negative, where a plain cast would round towards zero.
    // The size is rounded apart from the position: x = 10.5 with width 99.6 becomes 11 and 100.
    RectInt r(int(std::floor(rect.x + 0.5f)), int(std::floor(rect.y + 0.5f)), int(rect.width + 0.5f),
              int(rect.height + 0.5f));
    GfxDevice& device = GetGfxDevice();
    FlipRectToDeviceOrigin(device, r);
    device.SetViewport(r.x, r.y, r.width, r.height);
}

void SaveCameraRenderState(CameraRenderState& record)
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(record.viewport);
    RenderTexture* active = RenderTexture::GetActive();
    // Instance ids are kept instead of pointers, so an object destroyed before the restore is
    // looked up and not dereferenced.
    record.renderTextureID = active ? active->GetInstanceID() : 0;
    Object* camera = GetCameraRegistryInterface().GetCurrentCamera();
    record.cameraID = camera ? camera->GetInstanceID() : 0;
    SaveDeviceMatrices(record.matrices);
}

void RestoreCameraRenderState(const CameraRenderState& record)
{
    CameraRegistryInterface& registry = GetCameraRegistryInterface();
    Object* saved = record.cameraID ? Object::FindByInstanceID(record.cameraID) : nullptr;
    Camera* camera = saved && saved->IsDerivedFrom(int(ClassID::Camera)) ? static_cast<Camera*>(saved) : nullptr;
    registry.SetCurrentCamera(camera);
    // Camera setup and the target change come first, so that the recorded viewport and matrices
    // written below have the last word.
    if (camera)
        camera->SetupRender(0);
    Object* texture = record.renderTextureID ? Object::FindByInstanceID(record.renderTextureID) : nullptr;
    RenderTexture::SetActive(texture && texture->IsDerivedFrom(int(ClassID::RenderTexture))
                                 ? static_cast<RenderTexture*>(texture)
                                 : nullptr,
                             0, -1, 0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(record.viewport[0], record.viewport[1], record.viewport[2], record.viewport[3]);
    device.SetViewMatrix(record.matrices.view.GetPtr());
    device.SetWorldMatrix(record.matrices.world.GetPtr());
    device.SetProjectionMatrix(record.matrices.projection);
    SetCameraWorldClipPlanes();
}
