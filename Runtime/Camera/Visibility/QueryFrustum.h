#pragma once

// The view state of one visibility query: the camera's clip matrix, its
// planes (near, far, right, left, top, bottom, then up to 16 extra planes),
// the plane copies with their sign masks for the 4-wide box tests, the
// frustum's bounds, and the split rectangle of the screen that the query
// covers. A query builds it on its stack; its copy in the head of an
// OcclusionDepthBuffer describes that buffer to later bounds tests.

#include <cstdint>

struct OcclusionCamera;

enum : uint32_t
{
    kMaxExtraPlanes = 16,
    kMaxQueryPlanes = 6 + kMaxExtraPlanes,
    kScreenSize = 128,
};

enum QueryPlane
{
    kQueryPlaneNear = 0,
    kQueryPlaneFar = 1,
    kQueryPlaneRight = 2,
    kQueryPlaneLeft = 3,
    kQueryPlaneTop = 4,
    kQueryPlaneBottom = 5,
};

// A plane with a lane mask: all bits set in each lane whose plane component
// is greater than 0 (the lanes where a box's maximum lies farthest along it).
struct alignas(16) MaskedPlane
{
    float m_Plane[4];
    uint32_t m_Mask[4];
};

// Plane indices to test, as a count and the indices.
struct PlaneIndexList
{
    uint32_t m_Count;
    int32_t m_Indices[kMaxQueryPlanes];
};

struct alignas(16) QueryFrustum
{
    float m_ClipMatrix[16]; // world to clip, by rows
    float m_Planes[kMaxQueryPlanes][4];
    uint32_t m_PlaneCount;
    float m_CameraPlane[4];
    MaskedPlane m_MaskedPlanes[kMaxQueryPlanes];
    PlaneIndexList m_PlaneList;
    alignas(16) float m_BoundsMin[4];
    float m_BoundsMax[4];
    float m_NearFarDistance;
    float m_CameraPosition[3];
    int32_t m_DepthKind;
    int32_t m_Mirrored;
    alignas(16) float m_Margin[4]; // (margin, margin, margin, 0): the expansion vector
    uint8_t m_HasMargin;
    alignas(16) float m_Rows[4][4];
    float m_Columns[4][4];
    int32_t m_SplitRect[4]; // x0, y0, x1, y1 in screen units
    alignas(16) float m_SplitMin[4]; // (x0, y0, x0, y0)
    float m_SplitMax[4];             // (x1, y1, x1, y1)
    // The six main planes' masked forms turned for tests of the whole list,
    // one plane per lane: each plane's x, y, z and w, then its masks for x,
    // y and z, over eight lanes (two groups of four for 4-wide tests, one
    // register for 8-wide ones). Lanes 6 and 7 hold no plane (all zero).
    // m_GroupedPlanes is 6 once Setup made them, 0 in a frustum typed by hand.
    alignas(16) float m_GroupPlanes[4][8];
    uint32_t m_GroupMasks[3][8];
    uint32_t m_GroupedPlanes;
    // The box corner nearest along the view (bit 0 maximum x, bit 1 maximum
    // y, bit 2 maximum z), the one whose depth a box is tested at; set with
    // the groups.
    uint32_t m_NearestCorner;

    // An identity clip matrix and everything else zero, as a fresh depth
    // buffer holds it.
    void Reset();
    // The view state of split splitIndex of splitCount (both checked by the
    // caller) of the camera's screen; resolves a pending perspective form.
    void Setup(OcclusionCamera& camera, float margin, int32_t splitIndex, int32_t splitCount);
    // Side planes of the split matrix whose clip range is the rect.
    void SetSplitRect(const int32_t rect[4]);
};

// The grid of columns and rows a screen is cut into for n splits (1..64),
// and split s's rectangle in screen units (x0, y0, x1, y1).
void SplitGrid(int32_t n, int32_t& columns, int32_t& rows);
void SplitRect(int32_t s, int32_t n, int32_t rect[4]);
