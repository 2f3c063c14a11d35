/*
 * Turns one camera's finished query into a filled shadow cull buffer. PrepareShadowCullBuffer
 * constructs the buffer in the caller's memory and Prepare fills it in a fixed order: caster
 * planes, then the receiver bounds that the light projection is fitted to, then the raster, then
 * the far plane and the object bits. The raster steps share the projection rows stored in the
 * buffer, so the camera depth goes in before the receiver boxes. A stage that stops early leaves
 * the results of the earlier stages in place.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"

// The directional shadow-caster query: after a camera's query, the volume in
// which casters can throw shadows into the view (the frustum swept against
// the light), a light-space raster of how far the camera sees along the
// light, and the camera-visible baked objects, so that the buffer's caster
// tests can cull casters whose shadows fall on nothing the camera sees.
// The light projection is fitted to the receivers: the camera-visible baked
// objects and the caller's boxes.

void ComputeReceiverBounds(const OcclusionData* data, const VisIndexList* objects, const VisIndexList* receiverList,
                           const ReceiverBox* receivers, int32_t receiverCount, float outMin[3], float outMax[3])
{
    // Starts from an inverted box, so that the first box grown replaces both ends. If nothing is
    // grown the box stays inverted, which is how Prepare recognises that there are no receivers.
    for (int a = 0; a < 3; ++a)
    {
        outMin[a] = kVisibilityFloatMax;
        outMax[a] = -kVisibilityFloatMax;
    }
    auto grow = [&](const float* lo, const float* hi) {
        for (int a = 0; a < 3; ++a)
        {
            outMin[a] = lo[a] < outMin[a] ? lo[a] : outMin[a];
            outMax[a] = hi[a] > outMax[a] ? hi[a] : outMax[a];
        }
    };
    int32_t objectCount = objects != nullptr ? objects->StoredCount() : 0;
    int32_t receiverListed = receiverList != nullptr ? receiverList->StoredCount() : 0;
    const float(*boxes)[6] = OcclusionTable<float[6]>(data, data->m_ObjectBoundsOffset);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int32_t o = objects->m_Data[i];
        if (o >= 0 && uint32_t(o) < data->m_ObjectCount)
            grow(boxes[o], boxes[o] + 3);
    }
    // The caller's boxes count only through the list of indices: without a list none of them is
    // grown, whatever receiverCount says.
    for (int32_t i = 0; i < receiverListed; ++i)
    {
        int32_t r = receiverList->m_Data[i];
        if (receivers != nullptr && r >= 0 && r < receiverCount)
            grow(receivers[r].m_Min, receivers[r].m_Max);
    }
}

int32_t ShadowCullBuffer::Prepare(const OcclusionData* data, void* cameraResult, const float lightDirection[3],
                                  const ReceiverBox* receivers, int32_t receiverCount, const void* receiverListHandle,
                                  const float* maximumDistance)
{
    ShadowCullBuffer& buffer = *this;
    if (data == nullptr)
        return kQueryNoData;
    VisibilityResult* result = cameraResult != nullptr ? GetVisibilityResult(cameraResult) : nullptr;
    if (result == nullptr || result->m_DepthOutput == nullptr)
        return kQueryTileDataMissing;
    const OcclusionDepthBuffer& depth = *GetOcclusionDepthBuffer(result->m_DepthOutput);
    float light[3] = {lightDirection[0], lightDirection[1], lightDirection[2]};
    Normalise3(light);
    // Casters lie back along the light, so the sweep and the light-space axes use the reversed
    // direction.
    const float toLight[3] = {-light[0], -light[1], -light[2]};
    const float* clip = depth.m_Frustum.m_ClipMatrix;
    const float* camera = depth.m_Frustum.m_CameraPosition;
    float inverse[16];
    Invert(inverse, clip);

    float planes[6][4];
    bool farValid;
    PlanesFromClip(clip, planes, farValid);
    if (maximumDistance != nullptr)
    {
        // The far plane through the point the distance in front of the camera.
        float* far = planes[5];
        // The far plane's normal points back at the camera, so stepping against it goes forward.
        // With the camera at the origin, a normal of (0, 0, -1) and a distance of 100, the point
        // is (0, 0, 100) and the offset becomes 100. Because the offset is replaced, farValid
        // matters only when no distance is given.
        float d = *maximumDistance;
        float point[3] = {camera[0] - d * far[0], camera[1] - d * far[1], camera[2] - d * far[2]};
        far[3] = -Dot3(far, point);
    }
    else if (!farValid)
        return kQueryInvalidArguments;

    float casterPlanes[kMaxCasterPlanes][4];
    uint32_t count = ExtrudedPlanes(clip, toLight, planes, casterPlanes, kMaxCasterPlanes);
    LoadPlaneSet(buffer, casterPlanes, count);

    const VisIndexList* objects = result->m_Objects != nullptr ? GetVisIndexList(result->m_Objects) : nullptr;
    const VisIndexList* receiverList = receiverListHandle != nullptr ? GetVisIndexList(receiverListHandle) : nullptr;
    float boundsMin[3], boundsMax[3];
    ComputeReceiverBounds(data, objects, receiverList, receivers, receiverCount, boundsMin, boundsMax);
    // No receiver. The raster and the projection rows keep the zeros of construction, so a finite
    // box projects to 0 on all axes, lands on texel (64, 64) with depth 0 and passes; the caster
    // planes alone then decide.
    if (!(boundsMin[0] <= boundsMax[0] && boundsMin[1] <= boundsMax[1] && boundsMin[2] <= boundsMax[2]))
        return kQueryOk;

    float rotation[16], lightMin[3], lightMax[3], ortho[16], projection[16];
    LightSpaceRotation(rotation, clip, toLight);
    TransformBoxBounds(lightMin, lightMax, rotation, boundsMin, boundsMax);
    OrthoFromBox(ortho, lightMin, lightMax);
    CopyMultiply(projection, rotation, ortho);
    // Stores the projection rows before it rasterises. RasteriseReceiverBox reads them, so it must
    // follow.
    RasteriseViewDepth(buffer, camera, clip, inverse, projection, depth);
    for (int32_t i = 0; receiverList != nullptr && i < receiverList->StoredCount(); ++i)
    {
        int32_t r = receiverList->m_Data[i];
        if (receivers != nullptr && r >= 0 && r < receiverCount)
            RasteriseReceiverBox(buffer, receivers[r].m_Min, receivers[r].m_Max);
    }
    // The far plane, moved to the caller's distance if one is given, is the one test left for
    // objects the camera already sees.
    MakeSinglePlane(buffer.m_TestPlane, planes[5]);
    if (objects != nullptr)
    {
        uint32_t words = WordsForBits(data->m_ObjectCount);
        uint32_t* bits = buffer.m_Arena.AllocateCounted(words);
        // If the arena has no room the pointer stays null, and TestDataObjects puts the objects
        // through the full caster test instead.
        if (bits != nullptr)
        {
            memset(bits, 0, size_t(words) * 4);
            for (int32_t i = 0; i < objects->StoredCount(); ++i)
            {
                int32_t o = objects->m_Data[i];
                if (o >= 0 && uint32_t(o) < data->m_ObjectCount)
                    SetBit(bits, uint32_t(o));
            }
            buffer.m_VisibleObjects = bits;
        }
    }
    return kQueryOk;
}

void* PrepareShadowCullBuffer(void* handle, const OcclusionData* data, void* cameraResult, const float lightDirection[3],
                              const ReceiverBox* receivers, int32_t receiverCount, const void* receiverList,
                              const float* maximumDistance)
{
    if (ConstructShadowCullBuffer(handle) == nullptr)
        return nullptr;
    ScopedExceptionMask masked;
    // The status is dropped, so a non-null return tells only that the handle was not null.
    GetShadowCullBuffer(handle)->Prepare(data, cameraResult, lightDirection, receivers, receiverCount, receiverList,
                                         maximumDistance);
    return handle;
}
