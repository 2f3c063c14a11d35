#pragma once

// Saving and restoring the device's matrices around a full-screen draw, the
// unit orthographic projection such draws use, and the camera's world clip
// planes every restore stores again. Main thread only, on the main-thread
// device; the save records belong to their callers.

#include "Runtime/Core/Math/Matrix4x4.h"

struct DeviceMatrices
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};

// Copies the device's world, view and projection matrices.
void SaveDeviceMatrices(DeviceMatrices& record);
// Sets view, world, then projection from the record, then the clip planes.
void RestoreDeviceMatrices(const DeviceMatrices& record);

// Projection = an orthographic view of 0..1 by 0..1 between the planes;
// view = identity. On a device that draws with half-texel offsets (and
// unless noOffset is set) the view is moved by half a pixel of the current
// viewport, downwards too when drawing to the back buffer.
void LoadUnitOrthoMatrix(float zNear, float zFar, bool noOffset = false);

// The six planes of the matrix (left, right, bottom, top, near, far), each
// scaled to a unit normal.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, float outPlanes[6][4]);
// The planes of the device's API projection times its view become the
// built-in "kavio_CameraWorldClipPlanes0" .. "5".
void SetCameraWorldClipPlanes();
