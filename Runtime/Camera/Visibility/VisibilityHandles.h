#pragma once

// The objects the visibility runtime works with, each in a raw buffer of a
// fixed size that the caller allocates and owns. A constructor takes the
// buffer and returns it as the object's handle (null for a null buffer);
// every other operation takes the same raw pointer and rounds it up to the
// object's alignment to find the object. Nothing here allocates: a query's
// working memory is the OcclusionQuery's scratch arena and the caller's
// handles. Every operation but a constructor requires a non-null handle.
//
// Records that hold pointers are aligned to 8 bytes where the buffers were
// laid out for 4-byte pointers; each still fits its buffer (static_asserts).
//
// One query at a time per OcclusionQuery (a query takes its whole free
// arena); no locks.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/QueryFrustum.h"
#include "Runtime/Camera/Visibility/ScratchArena.h"

class DebugSink;

enum : uint32_t
{
    kVisIndexListBytes = 32,
    kVisibilityResultBytes = 48,
    kOcclusionDepthBufferBytes = 67584,
    kOcclusionCameraBytes = 512,
    kOcclusionQueryBytes = 102400,
    // The light-space buffer needs 40960 bytes from its first 16-byte
    // boundary; a buffer of this size holds them wherever it starts.
    kShadowCullBufferBytes = 40960 + 15,
    kDepthSamples = 128 * 128,
};

template <typename T>
inline T* AlignHandle(void* handle, size_t alignment)
{
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(handle) + alignment - 1) & ~uintptr_t(alignment - 1));
}
template <typename T>
inline const T* AlignHandle(const void* handle, size_t alignment)
{
    return AlignHandle<T>(const_cast<void*>(handle), alignment);
}

// A caller-owned array of int32 indices. A producer writes an index only
// while count < capacity but always counts it, so count - capacity tells how
// many were lost.
struct VisIndexList
{
    int32_t* m_Data;
    int32_t m_Capacity;
    int32_t m_Count;

    void Append(int32_t index)
    {
        if (m_Count < m_Capacity)
            m_Data[m_Count] = index;
        ++m_Count;
    }
    int32_t StoredCount() const { return m_Count < m_Capacity ? m_Count : m_Capacity; }
    bool Overflowed() const { return m_Count > m_Capacity; }

    static constexpr size_t kAlignment = alignof(void*);
};
static_assert(sizeof(VisIndexList) + VisIndexList::kAlignment - 1 <= kVisIndexListBytes, "the list fits its 32 bytes");

// Raw handles of the caller's lists and depth buffers.
struct VisibilityResult
{
    void* m_Objects;     // output: visible object indices
    void* m_Cells;       // output: visible cell indices (optional)
    void* m_DepthOutput; // output: the query's view state and depth (optional)
    void* m_ObjectFilter; // input: the only objects that may be reported (optional)
    void* m_DepthInput;   // input: an earlier query's depth to test against (optional)

    static constexpr size_t kAlignment = alignof(void*);
};
static_assert(sizeof(VisibilityResult) + VisibilityResult::kAlignment - 1 <= kVisibilityResultBytes,
              "the result record fits its 48 bytes");

// A query's view state and its 128 x 128 depth samples, in 4 x 4 tiles, tiles
// row by row: sample (x, y) at (x & 3) + 4 (y & 3) + 16 (x >> 2) + 512 (y >> 2).
struct alignas(16) OcclusionDepthBuffer
{
    QueryFrustum m_Frustum;
    float* m_Samples; // null when the query did not keep its depth
    uint8_t m_Valid;  // 1 once a query wrote the view state
    alignas(16) float m_SampleStorage[kDepthSamples];

    // Bounds tests against the view state and samples (read only). Some
    // part of the box is seen / all of it is.
    bool TestBounds(const float boxMin[3], const float boxMax[3]) const;
    bool TestBoundsUnoccluded(const float boxMin[3], const float boxMax[3]) const;
    // Some pixel of the rect (clamped to the screen) has a sample >= d /
    // every pixel has; an empty rect answers false to both.
    bool AnyPixelReaches(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const;
    bool AllPixelsReach(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float d) const;
};
static_assert(sizeof(OcclusionDepthBuffer) + 15 <= kOcclusionDepthBufferBytes, "the depth buffer fits its 67584 bytes");
inline uint32_t DepthSampleIndex(uint32_t x, uint32_t y) { return (x & 3) + 4 * (y & 3) + 16 * (x >> 2) + 512 * (y >> 2); }

// The viewer of a query.
struct OcclusionCamera
{
    float m_WorldToClip[16]; // by rows
    float m_Planes[kMaxExtraPlanes][4];
    float m_Position[3];
    int32_t m_PlaneCount;
    int32_t m_DepthKind; // 0 clip depth as given; 1 clip z in [-w, w], converted at set time
    float m_ViewMatrix[16];
    float m_Perspective[6]; // left, right, top, bottom, near, far
    int32_t m_ViewLayout;   // 0: transpose on use
    uint8_t m_PerspectivePending;
};
static_assert(sizeof(OcclusionCamera) + 3 <= kOcclusionCameraBytes, "the camera fits its 512 bytes");

// A set of joined blocks (not used by this system: every query has one block).
struct OcclusionCollection
{
    uint32_t m_Words[2];
    const OcclusionData* m_Block;
};

// The link through which a query reads a tile's block; without a collection
// (0, null, block, block, 0, 0, 0).
struct TileLink
{
    int32_t m_LinkIndex;
    const uint32_t* m_LinkRecord;
    const OcclusionData* m_TargetBlock;
    const OcclusionData* m_SourceBlock;
    int32_t m_C;
    int32_t m_RangeStart;
    int32_t m_RangeCount;
};

struct OcclusionQuery
{
    const OcclusionData* m_Data;
    const OcclusionCollection* m_Collection;
    SectionView* m_TileOffsets; // block word 40, m_TreeBits >> 5 entries
    uint32_t* m_PortalStates;   // one bit per dynamic portal, set = open; or null
    SectionView* m_PathCodes;   // block word 38, (m_NodeCount x m_PathCodeBits + 31) >> 5 words
    uint32_t m_PathCodeBits;
    DebugSink* m_DebugSink;
    ScratchArena m_Arena; // the rest of the buffer, from the first 16-byte boundary behind the header
    int32_t m_ScopeCounter;
    TileLink m_LastLink;

    static constexpr size_t kAlignment = alignof(void*);
    bool HasData() const { return m_Data != nullptr; }
};

// A portal-state bit vector of GetPortalStateBytes bytes, owned by the scene code.
struct PortalStateView
{
    uint32_t* m_Words;

    void Init(uint32_t* words, uint32_t byteCount, bool fill);
    void SetPortalOpen(uint32_t bit, bool open)
    {
        uint32_t mask = 1u << (bit & 31);
        m_Words[bit >> 5] = open ? (m_Words[bit >> 5] | mask) : (m_Words[bit >> 5] & ~mask);
    }
    bool IsOpen(uint32_t bit) const { return ((m_Words[bit >> 5] >> (bit & 31)) & 1) != 0; }
};

// The statistics counters (11, -1 = not counted); these have names.
enum QueryStatistic
{
    kStatTilesVisited = 0,
    kStatPortalsProcessed = 1,
    kStatExternalPortalsProcessed = 2,
    kStatCellsProcessed = 3,
    kStatCellRevisits = 6,
    kQueryStatisticCount = 11,
};
const char* GetQueryStatisticName(int index); // null for a counter without a name

enum QueryResultCode
{
    kQueryOk = 0,
    kQueryOutOfMemory = 2,
    kQueryInvalidArguments = 3,
    kQueryNoStartCell = 5,
    kQueryNoData = 6,
    kQueryTileDataMissing = 7,
};

enum QueryFlags
{
    kQueryFlagNearPlaneStart = 0x2,
    kQueryFlagRayCast = 0x4,
    kQueryFlagReportStatistics = 0x400,
};

// One per query, on the caller's stack: everything taken from the query's
// arena during the query comes from its sub-arena and is given back at End.
// Floating-point exceptions are masked between Begin and End.
struct QueryContext
{
    OcclusionQuery* m_Query;
    ScratchArena m_Arena;
    int32_t m_Flags;
    int32_t m_Result;
    int32_t m_ScopeAtEntry;
    int32_t m_ScopeAtEntryCheck;
    uint32_t m_SavedExceptionMasks;
    int32_t* m_Statistics; // 11 counters in a counted block, or null when it did not fit

    void Begin(OcclusionQuery* query, int32_t flags);
    void End();
    // A counter at -1 becomes 1 on its first increment.
    void Count(int counter)
    {
        if (m_Statistics != nullptr)
            m_Statistics[counter] = m_Statistics[counter] < 0 ? 1 : m_Statistics[counter] + 1;
    }
    // The result stays the first failure set.
    void Fail(int32_t result)
    {
        if (m_Result == kQueryOk)
            m_Result = result;
    }
};

// VisIndexList
void* ConstructVisIndexList(void* buffer, int32_t* data, int32_t capacity, int32_t count);
inline VisIndexList* GetVisIndexList(void* handle) { return AlignHandle<VisIndexList>(handle, VisIndexList::kAlignment); }
inline const VisIndexList* GetVisIndexList(const void* handle)
{
    return AlignHandle<VisIndexList>(handle, VisIndexList::kAlignment);
}
int32_t GetIndexCount(const void* list);
int32_t* GetIndexData(const void* list);
void SetIndexCount(void* list, int32_t count);

// VisibilityResult
void* ConstructVisibilityResult(void* buffer, void* objects, void* depthOutput);
inline VisibilityResult* GetVisibilityResult(void* handle)
{
    return AlignHandle<VisibilityResult>(handle, VisibilityResult::kAlignment);
}
void SetVisibleCells(void* result, void* cells);
void SetObjectFilter(void* result, void* filter);
void SetDepthInput(void* result, void* depthInput);
void* GetVisibleObjects(void* result);
void* GetVisibleCells(void* result);
void* GetDepthOutput(void* result);

// OcclusionDepthBuffer
void* ConstructOcclusionDepthBuffer(void* buffer);
inline OcclusionDepthBuffer* GetOcclusionDepthBuffer(void* handle) { return AlignHandle<OcclusionDepthBuffer>(handle, 16); }

// OcclusionCamera
void* ConstructOcclusionCamera(void* buffer);
inline OcclusionCamera* GetOcclusionCamera(void* handle) { return AlignHandle<OcclusionCamera>(handle, 4); }
// Copies the matrix (transposed in place when rowMajor is 0); depth kind 1
// makes row 2 (row 2 + row 3) x 0.5. Clears the pending perspective form.
void SetCameraMatrix(void* camera, const float matrix[16], const float position[3], int32_t depthKind, int32_t rowMajor);
void SetCameraPlanes(void* camera, const float (*planes)[4], int32_t count);
// A view matrix and the six perspective values, resolved into the
// world-to-clip matrix and position before the next query reads them.
void SetCameraPerspective(void* camera, const float view[16], int32_t viewLayout, const float perspective[6]);
void ResolvePerspectiveForm(OcclusionCamera& camera);

// OcclusionQuery
void* ConstructOcclusionQuery(void* buffer, const OcclusionData* block);
inline OcclusionQuery* GetOcclusionQuery(void* handle) { return AlignHandle<OcclusionQuery>(handle, OcclusionQuery::kAlignment); }
void SetQueryData(void* query, const OcclusionData* block, const OcclusionCollection* collection);
void SetQueryDebugSink(void* query, DebugSink* sink);
void SetQueryPortalStates(void* query, PortalStateView* view);
