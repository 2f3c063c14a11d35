#pragma once

// The queries of the occlusion-culling runtime, as the scene's culling calls
// them. Every query works on caller-owned handles (VisibilityHandles.h) and
// in its OcclusionQuery's scratch arena; none allocates, locks, logs or calls
// back into its caller (a debug sink set on the query is only drawn into).
// One query at a time per OcclusionQuery; floating-point exceptions are
// masked for each call's duration. Results are the int codes of
// QueryResultCode: 0 success, 2 out of scratch memory or an output list
// overflowed (outputs still usable and conservative), 3 invalid arguments,
// 5 no start cell (cull without occlusion data), 6 no data, 7 a tile's cell
// data missing (outputs from the other tiles stand).
//
// How the scene culling uses them, per camera:
// 1. An OcclusionCamera: SetCameraPlanes with the camera's planes beyond the
//    six frustum planes, then SetCameraMatrix with the engine's column-major
//    world-to-clip matrix (rowMajor 0), the camera position, and depth
//    kind 1: the engine's clip depth runs over [-w, w], which kind 1 maps to
//    the [0, w] the query reads (with kind 0 the query's near plane would
//    sit where clip z = 0, nearly twice the near distance, and cull boxes
//    just in front of the camera).
// 2. QueryVisibility (query, request flags | 0x2, the culling output's
//    VisibilityResult, the camera, margin 0, distance factor -1, no
//    reference, split 0 of 1). Result 5: cull that camera without occlusion
//    data. Otherwise GetIndexCount of the objects list is the number of
//    visible baked objects (indices into the data's objects), the cell list
//    holds the visible global cells, and the depth output the query's view
//    state and depth.
// 3. TestBoundsVisibility (the depth output, a box, flags 0) for renderers
//    outside the baked data and for lights' bounds: 0 hidden, 1 visible.
// 4. QuerySphereVisibility with the lights that passed 3 and the cell list
//    of 2: lights that can light a visible cell through open portals.
// Shadow casters of a directional light: PrepareShadowCullBuffer with the
// camera's VisibilityResult, the light direction and the dynamic caster
// boxes as receivers, then TestDataObjects (baked casters) and
// TestCasterBoxes (dynamic casters) of ShadowCullBuffer.h.
//
// Portal open states are the caller's bits: a PortalStateView over
// GetPortalStateBytes bytes handed to SetQueryPortalStates, one bit per
// dynamic portal (set = open), changed with SetPortalOpen between queries.

#include <cstdint>

#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/ShadowCullBuffer.h"

// The flags of a query (QueryContext flags) beyond QueryFlags.
enum QueryDebugFlags
{
    kQueryFlagDrawStartCells = 0x10,
    kQueryFlagDrawPortals = 0x20,
    kQueryFlagDrawRaysAndDepth = 0x40,
    kQueryFlagDrawVisibleObjects = 0x80,
    kQueryFlagDrawFrustum = 0x200,
};

// Which baked objects and cells one camera (or one split of its screen, of
// 1..64) sees; the depth output, when given, receives the view state and
// the 128 x 128 depth up to which each pixel sees. Flag 0x4 answers by one
// ray per pixel instead of portal traversal.
int32_t QueryVisibility(void* query, int32_t flags, void* result, void* camera, float margin, float distanceFactor,
                        const DistanceReference* reference, int32_t splitIndex, int32_t splitCount);

enum : int32_t
{
    kBoundsHidden = 0,
    kBoundsVisible = 1,
    kBoundsUnoccluded = 3, // only with flags bit 0
};
// Whether some part of a world box is seen in a query's depth output, and
// with flags bit 0 whether all of it is. Only reads the buffer: any number
// may run at once on a finished buffer.
int32_t TestBoundsVisibility(const void* depthBuffer, float minX, float minY, float minZ, float maxX, float maxY,
                             float maxZ, int32_t flags);

struct VisibilitySphere
{
    float m_Centre[3];
    float m_Radius;
};
// The spheres (or those the subset names) from whose centre cell a flood
// through open portals the sphere touches reaches a visible cell; output
// indices are sphere indices. Flags bit 0 draws the listed spheres.
int32_t QuerySphereVisibility(void* query, void* output, int32_t flags, const VisibilitySphere* spheres, int32_t count,
                              const void* visibleCells, const void* subset);

// Receiver boxes of the shadow-caster query: a minimum and the maximum it
// refers to.
struct ReceiverBox
{
    float m_Min[3];
    const float* m_Max;
};
// Constructs the buffer anew and fills it for one directional light after
// the camera's query; the buffer handle. A preparation that stops early
// (no data, no camera depth, no usable far limit) leaves it as constructed.
void* PrepareShadowCullBuffer(void* buffer, const OcclusionData* data, void* cameraResult, const float lightDirection[3],
                              const ReceiverBox* receivers, int32_t receiverCount, const void* receiverList,
                              const float* maximumDistance);
// The box around the camera-visible objects and the listed receivers; empty
// (minimum +3.4028235e38, maximum -3.4028235e38) when there are none.
void ComputeReceiverBounds(const OcclusionData* data, const VisIndexList* objects, const VisIndexList* receiverList,
                           const ReceiverBox* receivers, int32_t receiverCount, float outMin[3], float outMax[3]);
