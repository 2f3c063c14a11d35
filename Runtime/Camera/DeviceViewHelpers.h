#pragma once

// Setting, saving and restoring the device's view state around the camera's
// renders, full-screen and pixel draws: pixel orthographic projections with
// the half-texel shift of devices whose pixel centres lie on integer
// coordinates, the conversion of a bottom-left rectangle to the device's own
// window origin, and the record a camera keeps around a render that must
// leave the device as it found it. (The world-view-projection record, the
// unit orthographic projection and the world clip planes are the device
// layer's, DeviceMatrices.h.)
//
// Main thread only, on the main-thread device. The records belong to their
// callers, which pair every save with one restore.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"

class GfxDevice;

struct DeviceViewProjection
{
    Matrix4x4f view;
    Matrix4x4f projection;
};

struct CameraRenderState
{
    int viewport[4] = {};
    int cameraID = 0;        // the registry's current camera, 0 for none
    int renderTextureID = 0; // the active render texture, 0 for the back buffer
    DeviceMatrices matrices;
};

// The half-texel shift (hx, hy): 0.5 each on a half-texel device drawing
// into a render texture, -0.5 each when drawing to the back buffer, else 0.
void GetHalfTexelOffset(const GfxDevice& device, float& hx, float& hy);

void GetPixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out);
void ApplyHalfTexelOffset(const GfxDevice& device, bool invert, Matrix4x4f& matrix);
void LoadPixelMatrixForRect(const Rectf& rect, GfxDevice& device, bool resetView, bool invert);
// The camera registry's window rectangle as viewport and pixel projection.
void LoadScreenPixelMatrix();

void SaveDeviceViewProjection(DeviceViewProjection& record);
void RestoreDeviceViewProjection(const DeviceViewProjection& record);

// Bottom-left rectangle to the device's origin: unchanged on a device with
// a bottom-left origin and an unflipped projection, or while a render
// texture is active; else mirrored in the target height and clamped at 0.
void FlipRectToDeviceOrigin(const GfxDevice& device, RectInt& rect);
// Rounds each edge on its own, flips, and sets the device viewport.
void SetViewportFromRect(const Rectf& rect);

void SaveCameraRenderState(CameraRenderState& record);
// A destroyed camera leaves no current camera; target, viewport and
// matrices are restored all the same.
void RestoreCameraRenderState(const CameraRenderState& record);
