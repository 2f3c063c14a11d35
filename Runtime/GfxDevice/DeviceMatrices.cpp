/*
 * Moves the device's transforms out to a caller's record and back, and derives clip planes from
 * them. A full-screen draw saves, loads the unit projection, draws and restores. Restoring ends by
 * recomputing the clip planes, which depend on the view and projection just set.
 */
#include "Runtime/GfxDevice/DeviceMatrices.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void SaveDeviceMatrices(DeviceMatrices& record)
{
    const GfxDevice& device = GetGfxDevice();
    record.world = Matrix4x4f(device.GetWorldMatrix());
    record.view = Matrix4x4f(device.GetViewMatrix());
    record.projection = Matrix4x4f(device.GetProjectionMatrix());
}

void RestoreDeviceMatrices(const DeviceMatrices& record)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(record.view.GetPtr());
    device.SetWorldMatrix(record.world.GetPtr());
    device.SetProjectionMatrix(record.projection);
    SetCameraWorldClipPlanes();
}

// The world matrix is left as it is, so a caller that needs identity there sets it itself.
void LoadUnitOrthoMatrix(float zNear, float zFar, bool noOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f, dy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // For a viewport 200 pixels wide dx is 0.5 / 200 = 0.0025, half a pixel in the 0..1 range.
        // An empty viewport gives no offset instead of a division by zero.
        dx = viewport[2] != 0 ? 0.5f / float(viewport[2]) : 0.0f;
        dy = viewport[3] != 0 ? 0.5f / float(viewport[3]) : 0.0f;
        if (!device.GetActiveRenderTexture())
            dy = -dy;
    }
    Matrix4x4f projection;
    projection.SetOrtho(dx, 1.0f + dx, dy, 1.0f + dy, zNear, zFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
}

void ExtractProjectionPlanes(const Matrix4x4f& m, float outPlanes[6][4])
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when -w <= x <= w in clip space, so w + x >= 0 and w - x >= 0 each give a
    // plane, likewise for y and z. The normals point inwards.
    const Vector4f planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
    {
        const Vector4f& p = planes[i];
        const float scale = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        outPlanes[i][0] = p.x * scale;
        outPlanes[i][1] = p.y * scale;
        outPlanes[i][2] = p.z * scale;
        // The distance is scaled along with the normal, or the plane would move.
        outPlanes[i][3] = p.w * scale;
    }
}

void SetCameraWorldClipPlanes()
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f worldToClip = Matrix4x4f(device.GetApiProjectionMatrix()) * Matrix4x4f(device.GetViewMatrix());
    float planes[6][4];
    ExtractProjectionPlanes(worldToClip, planes);
    // The six parameters have to stay consecutive in the enumeration, as they are addressed by
    // offset from the first.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(kShaderVecCameraWorldClipPlanes0 + i,
                              Vector4f(planes[i][0], planes[i][1], planes[i][2], planes[i][3]));
}
