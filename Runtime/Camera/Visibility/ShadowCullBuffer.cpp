/*
 * Builds the light-space buffer in the caller's memory and tests caster boxes against it.
 * ConstructShadowCullBuffer comes first, because the later steps count on a zeroed raster and
 * object pointer. RasteriseViewDepth stores the light projection, then it and RasteriseReceiverBox
 * send light-space bounds to MaxFillRect, which only raises texels. TestCasterBoxes and
 * TestDataObjects share PassesCasterTest, which reads the planes, the projection rows and the
 * raster without changing them. Fill and test must keep matching texel and depth rounding, or
 * casters at the edge of a receiver drop out.
 */
#include "Runtime/Camera/Visibility/ShadowCullBuffer.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityHandles.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"

// The raster holds, per texel seen along the light, the light depth up to
// which the camera sees the scene (0: nothing). Receiver filling walks the
// camera's depth in 8 x 8 pixel blocks: each block's far depth is pulled back
// to the near plane as four segments, cut into four slices whose light-space
// bounds each raise a rectangle of texels. A caster passes when some texel
// under its projected rectangle reaches at least its nearest light depth.

namespace
{
// trunc(v) clamped to [lo, hi]; a NaN answers nanValue.
int32_t TruncClamp(float v, int32_t lo, int32_t hi, int32_t nanValue)
{
    // NaN is the one value unequal to itself. It has to go first: both clamps compare false for
    // it, and converting it to an integer is undefined.
    if (v != v)
        return nanValue;
    if (v <= float(lo))
        return lo;
    if (v >= float(hi))
        return hi;
    return int32_t(v);
}

void Extend(float lower[3], float upper[3], const float p[3])
{
    for (int i = 0; i < 3; ++i)
    {
        lower[i] = p[i] < lower[i] ? p[i] : lower[i];
        upper[i] = p[i] > upper[i] ? p[i] : upper[i];
    }
}

void ProjectRows(const ShadowCullBuffer& buffer, const float p[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
    {
        const float* row = buffer.m_ProjectionRows[r];
        out[r] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
    }
}
} // namespace

void* ConstructShadowCullBuffer(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    ShadowCullBuffer* buffer = GetShadowCullBuffer(handle);
    memset(buffer, 0, sizeof(*buffer));
    for (int i = 0; i < 4; ++i)
    {
        buffer->m_LightProjection[5 * i] = 1.0f;
        buffer->m_HalfResolution[i] = 64.0f;
        buffer->m_Resolution[i] = 128.0f;
        buffer->m_DepthScale[i] = 65535.0f;
    }
    uint8_t* layout = reinterpret_cast<uint8_t*>(buffer);
    // The arena takes bytes 34144 to 40960 of the layout, behind the fields. It holds the object
    // bits, so the buffer's memory must not be moved once prepared: m_VisibleObjects points into
    // it.
    buffer->m_Arena.Init(layout + kShadowCullLayoutBytes - kShadowCullArenaBytes, layout + kShadowCullLayoutBytes,
                         nullptr);
    buffer->m_ScopeCounter = 1;
    return handle;
}

ShadowCullBuffer* GetShadowCullBuffer(void* handle) { return AlignHandle<ShadowCullBuffer>(handle, 16); }

uint32_t ExtrudedPlanes(const float clip[16], const float direction[3], const float frustumPlanes[6][4],
                        float (*out)[4], uint32_t maxPlanes)
{
    uint32_t count = 0;
    for (int p = 0; p < 6 && count < maxPlanes; ++p)
        if (Dot3(frustumPlanes[p], direction) < 0.0f)
        {
            memcpy(out[count], frustumPlanes[p], 4 * sizeof(float));
            ++count;
        }

    // A kEdges entry holds two corners and then the two faces sharing that edge: {2, 6, 4, 3} is
    // the edge from corner 2 to corner 6 between faces 4 and 3. The faces are wound alike, so
    // their normals agree on which side is out. Reordering one table without the other breaks the
    // silhouette search below.
    static const uint8_t kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                         {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}};
    static const uint8_t kEdges[12][4] = {{0, 1, 0, 2}, {1, 2, 0, 3}, {2, 3, 0, 4}, {3, 0, 0, 5},
                                          {7, 6, 1, 4}, {6, 5, 1, 3}, {5, 4, 1, 2}, {4, 7, 1, 5},
                                          {7, 3, 4, 5}, {5, 1, 2, 3}, {2, 6, 4, 3}, {0, 4, 2, 5}};
    float corners[8][3];
    CornersFromClip(clip, corners);
    float facing[6];
    for (int f = 0; f < 6; ++f)
    {
        const float* c1 = corners[kFaces[f][1]];
        const float* c2 = corners[kFaces[f][2]];
        const float* c3 = corners[kFaces[f][3]];
        float u[3] = {c3[0] - c2[0], c3[1] - c2[1], c3[2] - c2[2]};
        float v[3] = {c1[0] - c2[0], c1[1] - c2[1], c1[2] - c2[2]};
        float n[3];
        Cross3(u, v, n);
        Normalise3(n);
        facing[f] = Dot3(n, direction);
    }
    float centroid[3] = {0, 0, 0};
    for (const float* c : corners)
        for (int i = 0; i < 3; ++i)
            centroid[i] += c[i] * 0.125f;
    for (const uint8_t* edge : kEdges)
    {
        // An edge is on the silhouette when one of its faces looks along the direction and the
        // other does not. Only the difference of signs matters, so it makes no odds whether the
        // normals point in or out.
        if ((facing[edge[2]] > 0.0f) == (facing[edge[3]] > 0.0f))
            continue;
        // Leaving out planes loosens the volume, so a full array keeps more casters rather than
        // fewer.
        if (count >= maxPlanes)
            break;
        const float* start = corners[edge[0]];
        const float* end = corners[edge[1]];
        float along[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        float n[3];
        // The plane holds both the edge and the sweep direction, so the swept edge slides within
        // it. The centroid then tells which way the normal has to face.
        Cross3(along, direction, n);
        Normalise3(n);
        float toCentroid[3] = {centroid[0] - start[0], centroid[1] - start[1], centroid[2] - start[2]};
        if (Dot3(n, toCentroid) < 0.0f)
            for (float& v : n)
                v = -v;
        float plane[4] = {n[0], n[1], n[2], -Dot3(n, start)};
        float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2] + plane[3] * plane[3]);
        // Divides by the length of all four components, not just the normal: (1, 0, 0, -3) becomes
        // about (0.316, 0, 0, -0.949). The sign of a distance survives, its scale does not.
        for (int i = 0; i < 4; ++i)
            out[count][i] = length != 0.0f ? plane[i] / length : plane[i];
        ++count;
    }
    return count;
}

void LightSpaceRotation(float out[16], const float clip[16], const float lightDirection[3])
{
    float f[3];
    RowDirection(clip, f);
    float basis[16];
    BasisFromDirection(basis, lightDirection);
    float s[3] = {basis[0], basis[4], basis[8]};
    float p[3] = {basis[1], basis[5], basis[9]};
    float l[3] = {basis[2], basis[6], basis[10]};
    float fp = Dot3(f, p), fs = Dot3(f, s);
    // Drops the part of the camera's depth axis that runs along the light. With s = (1, 0, 0), p =
    // (0, 0, 1) and f = (0, 0.6, 0.8), u is (0, 0, 0.8), then (0, 0, 1) once normalised.
    float u[3] = {fp * p[0] + fs * s[0], fp * p[1] + fs * s[1], fp * p[2] + fs * s[2]};
    float result[16];
    // When the camera looks almost straight along the light, u is too short to give a stable axis,
    // and the plain light basis serves.
    if (std::sqrt(Dot3(u, u)) > 0.001f)
    {
        Normalise3(u);
        float side[3];
        Cross3(l, u, side);
        Normalise3(side);
        MatrixFromColumns(result, u, side, l);
    }
    else
        memcpy(result, basis, sizeof(basis));
    Transpose(result);
    memcpy(out, result, sizeof(result));
}

void LoadPlaneSet(ShadowCullBuffer& buffer, const float (*planes)[4], uint32_t count)
{
    uint32_t n = count < 32 ? count : 32;
    for (uint32_t i = 0; i < n; ++i)
        MakeMaskedPlane(buffer.m_CasterPlanes.m_Planes[i], planes[i]);
    buffer.m_CasterPlanes.m_Count = n;
}

void DownsampleViewDepth(const OcclusionDepthBuffer& depth, float out[256])
{
    for (uint32_t by = 0; by < 16; ++by)
        for (uint32_t bx = 0; bx < 16; ++bx)
        {
            float largest = 0.0f;
            for (uint32_t y = 8 * by; y < 8 * by + 8; ++y)
                for (uint32_t x = 8 * bx; x < 8 * bx + 8; ++x)
                {
                    float s = depth.m_Samples[DepthSampleIndex(x, y)];
                    // A sample of exactly 1.0 is ignored, since one such pixel would stretch the
                    // whole block to the far end: samples of 0.4, 0.9 and 1.0 give 0.9. A block of
                    // nothing but 1.0 stays 0 and is skipped by RasteriseViewDepth.
                    if (s != 1.0f && s > largest)
                        largest = s;
                }
            out[16 * by + bx] = largest;
        }
}

void RasteriseViewDepth(ShadowCullBuffer& buffer, const float cameraPosition[3], const float clip[16],
                        const float inverseClip[16], const float lightProjection[16], const OcclusionDepthBuffer& depth)
{
    memcpy(buffer.m_LightProjection, lightProjection, sizeof(buffer.m_LightProjection));
    // Copies the first twelve floats, rows 0 to 2, for the fills and the caster tests. This
    // precedes the check for samples, so receiver boxes can still be rasterised without any depth.
    memcpy(buffer.m_ProjectionRows, lightProjection, sizeof(buffer.m_ProjectionRows));
    for (int i = 0; i < 4; ++i)
    {
        buffer.m_LaneMaskYZW[i] = i >= 1 ? 0xFFFFFFFFu : 0u;
        buffer.m_LaneMaskZW[i] = i >= 2 ? 0xFFFFFFFFu : 0u;
    }
    if (depth.m_Samples == nullptr)
        return;
    float blocks[256];
    DownsampleViewDepth(depth, blocks);
    float corners[8][3];
    CornersFromClip(clip, corners);
    // Near corners 0 (-1, 1), 1 (-1, -1), 2 (1, -1), 3 (1, 1).
    auto nearPoint = [&](float u, float v, float out[3]) {
        for (int i = 0; i < 3; ++i)
        {
            float bottom = corners[1][i] + (corners[2][i] - corners[1][i]) * u;
            float top = corners[0][i] + (corners[3][i] - corners[0][i]) * u;
            out[i] = bottom + (top - bottom) * v;
        }
    };
    for (int by = 0; by < 16; ++by)
        for (int bx = 0; bx < 16; ++bx)
        {
            float d = blocks[16 * by + bx];
            if (!(d > 0.0f))
                continue;
            float nearEnds[4][3], farEnds[4][3];
            for (int k = 0; k < 4; ++k)
            {
                // Bit 0 of k steps in x and bit 1 in y. Column 4 is -0.5 in clip space (4 / 8 - 1)
                // and 0.25 across the near face (4 / 16), the same place in both scales.
                int cx = bx + (k & 1), cy = by + (k >> 1);
                float clipPoint[3] = {float(cx) / 8.0f - 1.0f, float(cy) / 8.0f - 1.0f, d};
                TransformPoint(inverseClip, clipPoint, farEnds[k]);
                nearPoint(float(cx) / 16.0f, float(cy) / 16.0f, nearEnds[k]);
            }
            // A block's volume can run slantwise across the raster, where four short bounds cover
            // fewer unseen texels than one long one. Neighbouring slices share an end (slice 1
            // spans 0.25 to 0.5), which leaves no gap.
            for (int slice = 0; slice < 4; ++slice)
            {
                float lower[3] = {kVisibilityFloatMax, kVisibilityFloatMax, kVisibilityFloatMax};
                float upper[3] = {-kVisibilityFloatMax, -kVisibilityFloatMax, -kVisibilityFloatMax};
                for (int end = 0; end < 2; ++end)
                {
                    float t = float(slice + end) * 0.25f;
                    for (int k = 0; k < 4; ++k)
                    {
                        float p[3], light[3];
                        for (int i = 0; i < 3; ++i)
                            p[i] = nearEnds[k][i] + (farEnds[k][i] - nearEnds[k][i]) * t;
                        ProjectRows(buffer, p, light);
                        Extend(lower, upper, light);
                    }
                }
                MaxFillRect(buffer, lower, upper);
            }
        }
}

void ProjectBoxBounds(const ShadowCullBuffer& buffer, const float boxMin[3], const float boxMax[3], float lower[3],
                      float upper[3])
{
    for (int r = 0; r < 3; ++r)
    {
        const float* row = buffer.m_ProjectionRows[r];
        float lo = row[3], hi = row[3];
        for (int a = 0; a < 3; ++a)
        {
            // Picking the smaller and larger product per axis handles coefficients of either sign
            // without projecting eight corners. For row (2, -1, 0, 0.5) and a box from 0 to 1 on
            // all axes, lo is -0.5 and hi is 2.5.
            float p = row[a] * boxMin[a], q = row[a] * boxMax[a];
            lo += p < q ? p : q;
            hi += p < q ? q : p;
        }
        lower[r] = lo;
        upper[r] = hi;
    }
}

void ProjectBoxInterval(const ShadowCullBuffer& buffer, __m128 boxMin, __m128 boxMax, float lower[3], float upper[3])
{
    // Lane 3 of a box point is 1, so its products are row[3] on both sides;
    // the smaller and larger products sum to the interval.
    for (int r = 0; r < 3; ++r)
    {
        __m128 row = _mm_loadu_ps(buffer.m_ProjectionRows[r]);
        __m128 p = _mm_mul_ps(row, boxMin), q = _mm_mul_ps(row, boxMax);
        alignas(16) float lo[4], hi[4];
        _mm_store_ps(lo, _mm_min_ps(p, q));
        _mm_store_ps(hi, _mm_max_ps(p, q));
        lower[r] = ((lo[0] + lo[1]) + lo[2]) + lo[3];
        upper[r] = ((hi[0] + hi[1]) + hi[2]) + hi[3];
    }
}

void RasteriseReceiverBox(ShadowCullBuffer& buffer, const float boxMin[3], const float boxMax[3])
{
    float lower[3], upper[3];
    ProjectBoxBounds(buffer, boxMin, boxMax, lower, upper);
    MaxFillRect(buffer, lower, upper);
}

void MaxFillRect(ShadowCullBuffer& buffer, const float lower[3], const float upper[3])
{
    int32_t x0 = TruncClamp((lower[0] + 1.0f) * 0.5f * 128.0f, 0, 128, 0);
    int32_t y0 = TruncClamp((lower[1] + 1.0f) * 0.5f * 128.0f, 0, 128, 0);
    // The exclusive end is one past the texel holding the upper bound. Bounds 0.1 to 0.2 scale to
    // 70.4 and 76.8, so x0 is 70, x1 is 77 and texels 70 to 76 are filled. A NaN bound opens its
    // side to the raster's edge.
    int32_t x1 = 1 - TruncClamp((upper[0] + 1.0f) * -0.5f * 128.0f, -127, 1, -127);
    int32_t y1 = 1 - TruncClamp((upper[1] + 1.0f) * -0.5f * 128.0f, -127, 1, -127);
    // Scaled by 65536 here but by 65535 in PassesCasterTest, so truncation cannot put a texel
    // below a caster at the same depth: 0.5 stores 32768 and tests as 32767.
    uint16_t depth = uint16_t(TruncClamp(upper[2] * 65536.0f, 0, 65535, 65535));
    if (x0 == x1 || x0 == 128 || y0 == y1 || y0 == 128)
        return;
    for (int32_t y = y0; y < y1; ++y)
    {
        uint16_t* row = buffer.m_Raster + y * kShadowRasterSize;
        for (int32_t x = x0; x < x1; ++x)
            row[x] = row[x] > depth ? row[x] : depth;
    }
}

namespace
{
bool PassesCasterTest(const ShadowCullBuffer& buffer, const float box[6], bool cameraVisible)
{
    __m128 boxMin = LoadPoint(box), boxMax = LoadPoint(box + 3);
    // The camera already sees this object, so the sweep and the raster are left out and the far
    // plane alone decides.
    if (cameraVisible)
        return BoxTouchesPlane(buffer.m_TestPlane, boxMin, boxMax);
    if (!BoxTouchesPlaneSet(buffer.m_CasterPlanes, boxMin, boxMax))
        return false;
    float lower[3], upper[3];
    ProjectBoxInterval(buffer, boxMin, boxMax, lower, upper);
    int32_t x0 = TruncClamp(64.0f * lower[0] + 64.0f, 0, 128, 0);
    // Matches the fill's rounding: 0.2 gives 77.8, truncated to the exclusive end 77. A box wholly
    // beside the raster gets an empty span and fails.
    int32_t x1 = TruncClamp(64.0f * upper[0] + 65.0f, 0, 128, 128);
    int32_t y0 = TruncClamp(64.0f * lower[1] + 64.0f, 0, 128, 0);
    int32_t y1 = TruncClamp(64.0f * upper[1] + 65.0f, 0, 128, 128);
    // A box nearer to the light than the fitted range clamps to 0 and passes over any texel it
    // covers, even an unfilled one, as 0 >= 0.
    uint16_t depth = uint16_t(TruncClamp(lower[2] * 65535.0f, 0, 65535, 0));
    for (int32_t y = y0; y < y1; ++y)
    {
        const uint16_t* row = buffer.m_Raster + y * kShadowRasterSize;
        for (int32_t x = x0; x < x1; ++x)
            if (row[x] >= depth)
                return true;
    }
    return false;
}
} // namespace

int32_t TestCasterBoxes(void* handle, void* listHandle, const float (*boxes)[6], int32_t count)
{
    if (count <= 0)
        return kQueryOk;
    VisIndexList* list = GetVisIndexList(listHandle);
    // Room for the worst case is checked up front, so the loop writes unchecked. Results start at
    // the list's first slot and replace what it held.
    if (list->m_Capacity < count)
        return kQueryInvalidArguments;
    const ShadowCullBuffer& buffer = *GetShadowCullBuffer(handle);
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
        if (PassesCasterTest(buffer, boxes[i], false))
            list->m_Data[written++] = i;
    list->m_Count = written;
    return kQueryOk;
}

int32_t TestDataObjects(void* queryHandle, void* handle, void* listHandle, int32_t slice, int32_t sliceCount)
{
    QueryContext context;
    // Every path below falls through to End, so errors go into result instead of returning early.
    context.Begin(GetOcclusionQuery(queryHandle), 0);
    const OcclusionData* block = context.m_Query->m_Data;
    int32_t result = kQueryOk;
    if (block == nullptr)
        result = kQueryNoData;
    else if (sliceCount <= 0 || slice < 0 || slice >= sliceCount)
        result = kQueryInvalidArguments;
    else
    {
        uint32_t count = block->m_ObjectCount;
        uint32_t perSlice = ((count / uint32_t(sliceCount)) + 3) & ~3u;
        perSlice = perSlice < count ? perSlice : count;
        uint64_t start = uint64_t(slice) * perSlice;
        VisIndexList* list = GetVisIndexList(listHandle);
        if (start < count)
        {
            uint32_t n = uint32_t(count - start) < perSlice ? uint32_t(count - start) : perSlice;
            // The sign is tested before the cast, since a capacity of -1 would otherwise read as
            // 4294967295.
            if (list->m_Capacity < 0 || uint32_t(list->m_Capacity) < n)
                result = kQueryInvalidArguments;
            else
            {
                const ShadowCullBuffer& buffer = *GetShadowCullBuffer(handle);
                const float(*boxes)[6] = OcclusionTable<float[6]>(block, block->m_ObjectBoundsOffset);
                int32_t written = 0;
                for (uint32_t i = uint32_t(start); i < uint32_t(start) + n; ++i)
                {
                    // Object 37 is bit 5 of word 1. The bits are indexed by object, so the query
                    // must hold the same data that Prepare was given.
                    bool visible = buffer.m_VisibleObjects != nullptr && ((buffer.m_VisibleObjects[i >> 5] >> (i & 31)) & 1) != 0;
                    if (PassesCasterTest(buffer, boxes[i], visible))
                        list->m_Data[written++] = int32_t(i);
                }
                list->m_Count = written;
            }
        }
    }
    context.End();
    return result;
}
