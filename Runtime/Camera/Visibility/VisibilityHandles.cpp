/*
 * Builds the visibility objects in place in buffers the caller supplies, stores their inputs and
 * brackets a query run. A camera takes its clip matrix directly, or takes a view and perspective
 * that ResolvePerspectiveForm later turns into one. A query binds a data block and uses the tail
 * of its own buffer as a scratch arena, which holds the section views and is then lent to a
 * QueryContext from Begin to End. SetQueryData rewinds that arena, so it must not run between the
 * two.
 */
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

#include <xmmintrin.h>

#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"
#include "Runtime/Core/Utilities/Assert.h"

namespace
{
const uint32_t kExceptionMasks = kFloatExceptionMasks;

// The diagonal of a 4 x 4 array lies at elements 0, 5, 10 and 15, hence the stride of 5.
void SetIdentity(float m[16])
{
    memset(m, 0, 16 * sizeof(float));
    for (int i = 0; i < 4; ++i)
        m[5 * i] = 1.0f;
}
} // namespace

// The list keeps the data pointer without copying the elements, so the array must outlive the
// list.
void* ConstructVisIndexList(void* buffer, int32_t* data, int32_t capacity, int32_t count)
{
    if (buffer == nullptr)
        return nullptr;
    VisIndexList* list = GetVisIndexList(buffer);
    list->m_Data = data;
    list->m_Capacity = capacity;
    list->m_Count = count;
    return buffer;
}

int32_t GetIndexCount(const void* list) { return GetVisIndexList(list)->StoredCount(); }
int32_t* GetIndexData(const void* list) { return GetVisIndexList(list)->m_Data; }
void SetIndexCount(void* list, int32_t count) { GetVisIndexList(list)->m_Count = count; }

// Clearing the whole struct first leaves the cells, the filter and the depth input null until
// their setters run.
void* ConstructVisibilityResult(void* buffer, void* objects, void* depthOutput)
{
    if (buffer == nullptr)
        return nullptr;
    VisibilityResult* result = GetVisibilityResult(buffer);
    memset(result, 0, sizeof(*result));
    result->m_Objects = objects;
    result->m_DepthOutput = depthOutput;
    return buffer;
}

void SetVisibleCells(void* result, void* cells) { GetVisibilityResult(result)->m_Cells = cells; }
void SetObjectFilter(void* result, void* filter) { GetVisibilityResult(result)->m_ObjectFilter = filter; }
void SetDepthInput(void* result, void* depthInput) { GetVisibilityResult(result)->m_DepthInput = depthInput; }
void* GetVisibleObjects(void* result) { return GetVisibilityResult(result)->m_Objects; }
void* GetVisibleCells(void* result) { return GetVisibilityResult(result)->m_Cells; }
void* GetDepthOutput(void* result) { return GetVisibilityResult(result)->m_DepthOutput; }

void* ConstructOcclusionDepthBuffer(void* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    OcclusionDepthBuffer* depth = GetOcclusionDepthBuffer(buffer);
    depth->m_Frustum.Reset();
    depth->m_Samples = nullptr;
    depth->m_Valid = 0;
    return buffer;
}

void* ConstructOcclusionCamera(void* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    OcclusionCamera* camera = GetOcclusionCamera(buffer);
    memset(camera, 0, sizeof(*camera));
    SetIdentity(camera->m_WorldToClip);
    SetIdentity(camera->m_ViewMatrix);
    return buffer;
}

// Stores the matrix in row-major form, transposing it when rowMajor is 0. The transpose has to
// come before the depth step, which addresses elements 8 to 11 as the z row.
void SetCameraMatrix(void* handle, const float matrix[16], const float position[3], int32_t depthKind, int32_t rowMajor)
{
    OcclusionCamera* camera = GetOcclusionCamera(handle);
    memcpy(camera->m_WorldToClip, matrix, sizeof(camera->m_WorldToClip));
    if (rowMajor == 0)
        Transpose(camera->m_WorldToClip);
    // Replaces the z row by (z + w) / 2, which moves a clip depth range of -w to w onto 0 to w.
    // With w = 2, z = -2 becomes 0 and z = 2 stays 2.
    if (depthKind == 1)
    {
        float* m = camera->m_WorldToClip;
        for (int c = 0; c < 4; ++c)
            m[8 + c] = (m[8 + c] + m[12 + c]) * 0.5f;
    }
    memcpy(camera->m_Position, position, sizeof(camera->m_Position));
    camera->m_DepthKind = depthKind;
    // Drops a perspective form still waiting, so that a later resolve cannot overwrite this
    // matrix. The last of the two setters wins.
    camera->m_PerspectivePending = 0;
}

// The count is clamped to 0 to kMaxExtraPlanes; planes beyond the limit are dropped silently.
void SetCameraPlanes(void* handle, const float (*planes)[4], int32_t count)
{
    OcclusionCamera* camera = GetOcclusionCamera(handle);
    int32_t n = count < 0 ? 0 : (count > int32_t(kMaxExtraPlanes) ? int32_t(kMaxExtraPlanes) : count);
    memcpy(camera->m_Planes, planes, size_t(n) * sizeof(camera->m_Planes[0]));
    camera->m_PlaneCount = n;
}

// Only records the inputs. m_WorldToClip and m_Position keep their old values until
// ResolvePerspectiveForm runs.
void SetCameraPerspective(void* handle, const float view[16], int32_t viewLayout, const float perspective[6])
{
    OcclusionCamera* camera = GetOcclusionCamera(handle);
    memcpy(camera->m_ViewMatrix, view, sizeof(camera->m_ViewMatrix));
    memcpy(camera->m_Perspective, perspective, sizeof(camera->m_Perspective));
    camera->m_ViewLayout = viewLayout;
    camera->m_PerspectivePending = 1;
}

// Does its work once per SetCameraPerspective call, since the pending flag is cleared at the end.
// The six values are read as l, r, t, b, n, f, and each pair must differ because its difference is
// a divisor.
void ResolvePerspectiveForm(OcclusionCamera& camera)
{
    if (camera.m_PerspectivePending == 0)
        return;
    float view[16];
    memcpy(view, camera.m_ViewMatrix, sizeof(view));
    if (camera.m_ViewLayout == 0)
        Transpose(view);
    const float* p = camera.m_Perspective;
    float l = p[0], r = p[1], t = p[2], b = p[3], n = p[4], f = p[5];
    // Here w is the view-space z, so the view looks along +z and depth already runs from 0 to 1.
    // With n = 1 and f = 2 the z row is (0, 0, 2, -2): z = 1 gives 0, and z = 2 gives 2 / 2 = 1.
    float projection[16] = {2 * n / (r - l), 0, (r + l) / (r - l), 0, 0, 2 * n / (t - b), (t + b) / (t - b), 0,
                            0, 0, f / (f - n), -n * f / (f - n), 0, 0, 1, 0};
    // CopyMultiply forms its second factor times its first, so this is projection times view.
    CopyMultiply(camera.m_WorldToClip, view, projection);
    float inverse[16];
    Invert(inverse, view);
    // The translation of the inverted view is the camera's world position.
    camera.m_Position[0] = inverse[3];
    camera.m_Position[1] = inverse[7];
    camera.m_Position[2] = inverse[11];
    camera.m_PerspectivePending = 0;
}

// The buffer must hold kOcclusionQueryBytes; what follows the struct becomes the arena. The
// clearing and the arena setup must precede SetQueryData, which begins by releasing the views and
// rewinding the arena.
void* ConstructOcclusionQuery(void* buffer, const OcclusionData* block)
{
    if (buffer == nullptr)
        return nullptr;
    OcclusionQuery* query = GetOcclusionQuery(buffer);
    memset(query, 0, sizeof(*query));
    query->m_Arena.Init(query + 1, static_cast<uint8_t*>(buffer) + kOcclusionQueryBytes, nullptr);
    query->m_ScopeCounter = 1;
    query->m_LastLink.m_LinkIndex = -1;
    SetQueryData(buffer, block, nullptr);
    return buffer;
}

// A non-null collection overrides the block argument with its own block. The old views are
// released in reverse order of creation, before the arena they came from is rewound. When the
// block is null or its version differs, the query is left without data.
void SetQueryData(void* handle, const OcclusionData* block, const OcclusionCollection* collection)
{
    OcclusionQuery* query = GetOcclusionQuery(handle);
    ReleaseSectionView(query->m_PathCodes);
    ReleaseSectionView(query->m_TileOffsets);
    query->m_Arena.Release(query->m_Arena.m_Begin);
    query->m_Data = nullptr;
    query->m_Collection = nullptr;
    query->m_TileOffsets = nullptr;
    query->m_PathCodes = nullptr;
    query->m_PathCodeBits = 0;
    memset(&query->m_LastLink, 0, sizeof(query->m_LastLink));
    query->m_LastLink.m_LinkIndex = -1;
    if (collection != nullptr)
    {
        query->m_Collection = collection;
        block = collection->m_Block;
    }
    // Only the low 16 bits are compared with the version.
    if (block == nullptr || (block->m_MagicVersion & 0xFFFF) != kOcclusionDataVersion)
        return;
    query->m_Data = block;
    query->m_TileOffsets = CreateSectionView(query->m_Arena, query->m_ScopeCounter,
                                             OcclusionTable<uint8_t>(block, block->m_TileOffsetTable), 4,
                                             block->m_Tree.m_TreeBits >> 5);
    // The product is widened to 64 bits so that it cannot wrap, then rounded up to whole 32-bit
    // words: 10 nodes of 7 bits are 70 bits, and (70 + 31) >> 5 gives 3 words.
    uint64_t pathBits = uint64_t(block->m_NodeCount) * block->m_PathCodeBits;
    query->m_PathCodes = CreateSectionView(query->m_Arena, query->m_ScopeCounter,
                                           OcclusionTable<uint8_t>(block, block->m_PathCodeOffset), 4,
                                           uint32_t((pathBits + 31) >> 5));
    query->m_PathCodeBits = block->m_PathCodeBits;
    query->m_LastLink = TileLink{0, nullptr, block, block, 0, 0, 0};
}

void SetQueryDebugSink(void* handle, DebugSink* sink) { GetOcclusionQuery(handle)->m_DebugSink = sink; }

// The query takes the word pointer, not the view, so the words must outlive their use and a later
// Init of the view does not reach the query.
void SetQueryPortalStates(void* handle, PortalStateView* view)
{
    GetOcclusionQuery(handle)->m_PortalStates = view != nullptr ? view->m_Words : nullptr;
}

// Filling sets every bit in the first byteCount bytes; without it the words keep their contents
// and byteCount is unused.
void PortalStateView::Init(uint32_t* words, uint32_t byteCount, bool fill)
{
    m_Words = words;
    if (fill)
        memset(words, 0xFF, byteCount);
}

const char* GetQueryStatisticName(int index)
{
    switch (index)
    {
    case kStatTilesVisited:
        return "TILES_VISITED";
    case kStatPortalsProcessed:
        return "PORTALS_PROCESSED";
    case kStatExternalPortalsProcessed:
        return "EXT_PORTALS_PROCESSED";
    case kStatCellsProcessed:
        return "CELLS_PROCESSED";
    case kStatCellRevisits:
        return "CELL_REVISITS";
    default:
        return nullptr;
    }
}

// Must be paired with End on the same thread, because the floating-point control register changed
// here belongs to the thread.
void QueryContext::Begin(OcclusionQuery* query, int32_t flags)
{
    KAVIO_ASSERT(query != nullptr);
    m_Query = query;
    ScratchArena& parent = query->m_Arena;
    size_t free = parent.GetFree();
    // Takes the parent's free space less 16 bytes, rounded down to a multiple of 16: 100 free
    // bytes give 80. The test keeps the unsigned subtraction from wrapping when fewer than 16 are
    // left.
    size_t take = free >= 16 ? (free - 16) & ~size_t(15) : 0;
    m_Arena.Init(parent.m_Cur, parent.m_Cur + take, &parent);
    parent.m_Cur += take;
    m_Flags = flags;
    m_Result = kQueryOk;
    m_ScopeAtEntry = query->m_ScopeCounter;
    m_ScopeAtEntryCheck = query->m_ScopeCounter;
    uint32_t csr = _mm_getcsr();
    m_SavedExceptionMasks = csr & kExceptionMasks;
    // With the masks set, a floating-point exception yields a default result such as NaN or
    // infinity instead of trapping.
    _mm_setcsr(csr | kExceptionMasks);
    m_Statistics = reinterpret_cast<int32_t*>(m_Arena.AllocateCounted(kQueryStatisticCount));
    // A count of -1 means never touched, and End skips it while still reporting 0. If the
    // allocation fails, the query runs without statistics.
    if (m_Statistics != nullptr)
        for (int i = 0; i < kQueryStatisticCount; ++i)
            m_Statistics[i] = -1;
}

// Reporting comes first because the counters live in the arena that is given back below.
void QueryContext::End()
{
    DebugSink* sink = m_Query->m_DebugSink;
    if (sink != nullptr && (m_Flags & kQueryFlagReportStatistics) != 0 && m_Statistics != nullptr)
    {
        static const int kReported[] = {kStatTilesVisited, kStatPortalsProcessed, kStatExternalPortalsProcessed,
                                        kStatCellsProcessed, kStatCellRevisits};
        for (int index : kReported)
            if (m_Statistics[index] >= 0)
                sink->ReportStatistic(GetQueryStatisticName(index), m_Statistics[index]);
    }
    if (m_Statistics != nullptr)
        m_Arena.ReleaseCounted(m_Statistics);
    m_Statistics = nullptr;
    // Restores just the mask bits, leaving the other control and status bits as the query left
    // them.
    _mm_setcsr((_mm_getcsr() & ~kExceptionMasks) | m_SavedExceptionMasks);
    // m_Begin is where the parent's cursor stood at Begin, so this returns the whole borrowed
    // range at once.
    m_Query->m_Arena.Release(m_Arena.m_Begin);
    m_Query->m_ScopeCounter = m_ScopeAtEntry;
}
