#include "Runtime/Camera/Visibility/VisibilityQuery.h"

#include "Runtime/Camera/Visibility/VisibilityDebug.h"

// The query's entry: its checks in a fixed order (no data, then bad splits,
// then a camera never given a matrix), the view state, the outputs' binding,
// and one of the two traversals in records taken from the query's arena.

namespace
{
// A camera whose upper-left 3 x 3 is a multiple of the identity is one the
// constructor left: its matrix was never set.
bool CameraMatrixUnset(const OcclusionCamera& camera)
{
    if (camera.m_PerspectivePending != 0)
        return false;
    const float* m = camera.m_WorldToClip;
    return m[0] == m[5] && m[5] == m[10] && m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f && m[6] == 0.0f &&
           m[8] == 0.0f && m[9] == 0.0f;
}
} // namespace

int32_t QueryVisibility(void* queryHandle, int32_t flags, void* resultHandle, void* cameraHandle, float margin,
                        float distanceFactor, const DistanceReference* reference, int32_t splitIndex,
                        int32_t splitCount)
{
    OcclusionQuery* query = GetOcclusionQuery(queryHandle);
    QueryContext context;
    context.Begin(query, flags);
    if (!query->HasData())
    {
        context.End();
        return kQueryNoData;
    }
    OcclusionCamera* camera = cameraHandle != nullptr ? GetOcclusionCamera(cameraHandle) : nullptr;
    if (splitCount < 1 || splitCount > 64 || splitIndex < 0 || splitIndex >= splitCount || camera == nullptr ||
        resultHandle == nullptr || CameraMatrixUnset(*camera))
    {
        context.End();
        return kQueryInvalidArguments;
    }
    QueryFrustum frustum;
    frustum.Setup(*camera, margin, splitIndex, splitCount);
    if ((flags & kQueryFlagDrawFrustum) != 0)
        DrawQueryFrustum(context, frustum);

    QueryOutputs outputs;
    outputs.Bind(context, resultHandle, frustum, true);
    if (context.m_Result != kQueryOk)
    {
        int32_t result = context.m_Result;
        outputs.Release();
        context.End();
        return result;
    }
    if ((flags & kQueryFlagRayCast) != 0)
    {
        RayTraversal* ray = RayTraversal::Construct(context, frustum.m_CameraPosition, reference, frustum);
        if (ray == nullptr)
        {
            outputs.Release();
            context.End();
            return kQueryOutOfMemory;
        }
        context.m_Result = ray->Run(outputs);
        ray->Release();
    }
    else
    {
        PortalTraversal* portal = PortalTraversal::Construct(context, frustum, distanceFactor, reference);
        if (portal == nullptr)
        {
            outputs.Release();
            context.End();
            return kQueryOutOfMemory;
        }
        if (context.m_Result == kQueryOk)
            portal->Run(outputs, (flags & kQueryFlagNearPlaneStart) != 0);
        portal->Release();
    }
    OcclusionDepthBuffer* depth = outputs.m_DepthOutput;
    outputs.Release();
    int32_t result = context.m_Result;
    if (result == kQueryOk && query->m_DebugSink != nullptr && (flags & kQueryFlagDrawRaysAndDepth) != 0 &&
        depth != nullptr)
        DrawDepthBuffer(*depth, context);
    context.End();
    return result;
}
