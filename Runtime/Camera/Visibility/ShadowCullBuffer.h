#pragma once

// The light-space buffer that decides which shadow casters of a directional
// light matter: after a camera's query, the depth up to which the camera sees
// anything is rasterised as seen along the light; a caster whose box lies
// wholly behind that depth wherever it projects casts no shadow the camera
// can see. The buffer is a fixed layout of 40960 bytes from the first 16-byte
// boundary of the caller's buffer (kShadowCullBufferBytes), owned by the
// caller; nothing here allocates. One thread at a time per buffer.
//
// Float-to-integer conversions of projected bounds clamp first: bounds may
// be NaN or far outside the raster (a degenerate light projection), and a
// NaN always widens the answer (more texels filled, more casters kept).

#include <cstdint>

#include "Runtime/Camera/Visibility/ScratchArena.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"

struct OcclusionData;
struct OcclusionDepthBuffer;
struct ReceiverBox;

enum : uint32_t
{
    kShadowRasterSize = 128,
    kShadowCullLayoutBytes = 40960,
    kShadowCullArenaBytes = 6816,
    kMaxCasterPlanes = 16,
};

struct alignas(16) ShadowCullBuffer
{
    float m_LightProjection[16];
    float m_HalfResolution[4]; // 64
    float m_Resolution[4];     // 128
    float m_DepthScale[4];     // 65535
    uint16_t m_Raster[kShadowRasterSize * kShadowRasterSize]; // row after row; 0 = nothing seen behind
    float m_ProjectionRows[3][4];
    uint32_t m_LaneMaskYZW[4]; // (0, ones, ones, ones)
    uint32_t m_LaneMaskZW[4];  // (0, 0, ones, ones)
    SinglePlane m_TestPlane;
    PlaneSet m_CasterPlanes;
    ScratchArena m_Arena; // over the last 6816 bytes of the layout
    int32_t m_ScopeCounter;
    uint32_t* m_VisibleObjects; // camera-visible object bits, or null

    // The preparation of PrepareShadowCullBuffer (VisibilityQuery.h) on a
    // constructed buffer: 0 done, 3 no usable far limit, 6 no occlusion
    // data, 7 no camera depth output.
    int32_t Prepare(const OcclusionData* data, void* cameraResult, const float lightDirection[3],
                    const ReceiverBox* receivers, int32_t receiverCount, const void* receiverList,
                    const float* maximumDistance);
};
static_assert(sizeof(ShadowCullBuffer) <= kShadowCullLayoutBytes - kShadowCullArenaBytes,
              "the fields end before the buffer's arena");

void* ConstructShadowCullBuffer(void* buffer);
ShadowCullBuffer* GetShadowCullBuffer(void* handle);

// The caster volume of a frustum swept along direction: the frustum planes
// facing against it and the planes through its silhouette edges. Returns the
// number of planes written, at most maxPlanes.
uint32_t ExtrudedPlanes(const float clip[16], const float direction[3], const float frustumPlanes[6][4],
                        float (*out)[4], uint32_t maxPlanes);
// Rows U, S, L: world directions into light space, U the camera's depth axis
// projected across the light.
void LightSpaceRotation(float out[16], const float clip[16], const float lightDirection[3]);
void LoadPlaneSet(ShadowCullBuffer& buffer, const float (*planes)[4], uint32_t count);
// 16 x 16 blocks of 8 x 8 samples (block rows first): the largest sample not
// exactly 1.0, from 0.
void DownsampleViewDepth(const OcclusionDepthBuffer& depth, float out[256]);
void RasteriseViewDepth(ShadowCullBuffer& buffer, const float cameraPosition[3], const float clip[16],
                        const float inverseClip[16], const float lightProjection[16], const OcclusionDepthBuffer& depth);
// Light clip bounds of a box through the stored rows 0-2.
void ProjectBoxBounds(const ShadowCullBuffer& buffer, const float boxMin[3], const float boxMax[3], float lower[3],
                      float upper[3]);
void ProjectBoxInterval(const ShadowCullBuffer& buffer, __m128 boxMin, __m128 boxMax, float lower[3], float upper[3]);
void RasteriseReceiverBox(ShadowCullBuffer& buffer, const float boxMin[3], const float boxMax[3]);
void MaxFillRect(ShadowCullBuffer& buffer, const float lower[3], const float upper[3]);

// Appends the index of every box (24-byte min/max records) that passes the
// caster test: 0, or 3 when the list holds fewer than count.
int32_t TestCasterBoxes(void* buffer, void* list, const float (*boxes)[6], int32_t count);
// The same over the occlusion data's own objects, slice by slice: 6 without
// data, 3 for a slice outside [0, sliceCount) or a list smaller than the slice.
int32_t TestDataObjects(void* query, void* buffer, void* list, int32_t slice, int32_t sliceCount);
