/*
 * Builds and tears down the state that a visibility query works on, and holds the small steps that
 * its walks share. QueryOutputs ties the caller's result lists to bit sets that record what is
 * already listed, and can fall back to listing everything. The portal, ray and sphere walks each
 * have a Construct that returns null after undoing a partial build, and a Release that must run
 * while their storage is still the newest in the arena. Between these stand lookups into the
 * occlusion data and the heap and entry lists that order the portal walk.
 */
#include "Runtime/Camera/Visibility/QueryState.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Visibility/VisibilityBits.h"
#include "Runtime/Camera/Visibility/VisibilityGeometry.h"
#include "Runtime/Camera/Visibility/VisibilityMath.h"
#include "Runtime/Core/Utilities/Assert.h"

// Every record here takes its storage from the query's sub-arena in a fixed
// order and gives it back in the reverse order: views reset the query's
// scoped-allocation counter and the arena to the view record, counted blocks
// rewind the arena to their header, plain records to their address.

namespace
{
const OcclusionData* QueryBlock(const QueryContext& context) { return context.m_Query->m_Data; }

SectionView* MakeView(QueryContext& context, const void* data, uint32_t elementSize, uint32_t count)
{
    return CreateSectionView(context.m_Arena, context.m_Query->m_ScopeCounter, data, elementSize, count);
}

// The views a walk over cells reads through besides its cell records: the
// 8-byte cell extras and the two portal lists (set later, per tile or cell).
// False when the views do not fit.
bool MakeCellViews(QueryContext& context, SectionView*& extras, SectionView* (&portals)[2])
{
    // Each view is tried only if the one before it succeeded, so testing the last is enough.
    // Nothing is undone here on failure; the callers rewind their ArenaMark, which covers these
    // views too.
    extras = MakeView(context, nullptr, kCellExtraBytes, 0);
    portals[0] = extras != nullptr ? MakeView(context, nullptr, kPortalRecordBytes, 0) : nullptr;
    portals[1] = portals[0] != nullptr ? MakeView(context, nullptr, kPortalRecordBytes, 0) : nullptr;
    return portals[1] != nullptr;
}

// The sub-arena and the scoped-allocation counter as they were, so that a
// construction that fails part way gives back all it took.
struct ArenaMark
{
    QueryContext& m_Context;
    uint8_t* m_Cur;
    int32_t m_Counter;

    explicit ArenaMark(QueryContext& context)
        : m_Context(context), m_Cur(context.m_Arena.m_Cur), m_Counter(context.m_Query->m_ScopeCounter)
    {
    }
    // Rewinding is an explicit call, not a destructor, so a finished construction keeps its
    // storage by simply returning. The mark has to be made before the first allocation it is meant
    // to undo.
    void Rewind() const
    {
        m_Context.m_Query->m_ScopeCounter = m_Counter;
        m_Context.m_Arena.Release(m_Cur);
    }
};

// A zeroed record of `bytes` (its designed size) from the sub-arena, or null.
template <typename T>
T* TakeRecord(QueryContext& context, size_t bytes = sizeof(T))
{
    // The allocation may be larger than T, but only sizeof(T) bytes are cleared, so bytes must not
    // be smaller than that. The Release methods rely on the zeroes: a pointer never filled in
    // reads as null.
    void* record = context.m_Arena.Allocate(bytes);
    if (record != nullptr)
        memset(record, 0, sizeof(T));
    return static_cast<T*>(record);
}
} // namespace

void QueryOutputs::Bind(QueryContext& context, void* resultHandle, const QueryFrustum& frustum, bool keepDepth)
{
    memset(this, 0, sizeof(*this));
    // Set before the first possible failure, because Release does nothing without a context and
    // could not give back the blocks taken up to then.
    m_Context = &context;
    VisibilityResult* result = GetVisibilityResult(resultHandle);
    // One buffer cannot serve as both input and output, since writing the new depth would destroy
    // the samples being read.
    if (result->m_DepthInput != nullptr && result->m_DepthInput == result->m_DepthOutput)
    {
        context.Fail(kQueryInvalidArguments);
        return;
    }
    const OcclusionData* block = QueryBlock(context);
    m_Objects = result->m_Objects != nullptr ? GetVisIndexList(result->m_Objects) : nullptr;
    m_Cells = result->m_Cells != nullptr ? GetVisIndexList(result->m_Cells) : nullptr;
    if (m_Objects != nullptr)
    {
        uint32_t words = WordsForBits(block->m_ObjectCount);
        m_ObjectBits = context.m_Arena.AllocateCounted(words);
        if (m_ObjectBits == nullptr)
        {
            context.Fail(kQueryOutOfMemory);
            return;
        }
        if (result->m_ObjectFilter != nullptr)
        {
            // A set bit means that the object needs no listing. With a filter, all bits start set
            // and the named objects are cleared, so the others look listed already. A filter of 3
            // and 7 leaves the first word at 0xFFFFFF77.
            memset(m_ObjectBits, 0xFF, size_t(words) * 4);
            const VisIndexList* filter = GetVisIndexList(result->m_ObjectFilter);
            m_Filter = filter;
            int32_t count = filter->StoredCount();
            for (int32_t i = 0; i < count; ++i)
            {
                int32_t index = filter->m_Data[i];
                KAVIO_ASSERT(index >= 0 && uint32_t(index) < block->m_ObjectCount);
                if (index >= 0 && uint32_t(index) < block->m_ObjectCount)
                    ClearBit(m_ObjectBits, uint32_t(index));
            }
        }
        else
            memset(m_ObjectBits, 0, size_t(words) * 4);
        m_Objects->m_Count = 0;
    }
    if (m_Cells != nullptr)
    {
        uint32_t words = WordsForBits(block->m_CellCount);
        m_CellBits = context.m_Arena.AllocateCounted(words);
        if (m_CellBits == nullptr)
        {
            context.Fail(kQueryOutOfMemory);
            return;
        }
        memset(m_CellBits, 0, size_t(words) * 4);
        m_Cells->m_Count = 0;
    }
    if (result->m_DepthOutput != nullptr)
    {
        m_DepthOutput = GetOcclusionDepthBuffer(result->m_DepthOutput);
        m_DepthOutput->m_Valid = 1;
        m_DepthOutput->m_Frustum = frustum;
        // Null samples tell the traversal that no depth is wanted; the frustum and the valid mark
        // are stored either way.
        m_DepthOutput->m_Samples = keepDepth ? m_DepthOutput->m_SampleStorage : nullptr;
    }
    if (result->m_DepthInput != nullptr)
        m_DepthInput = GetOcclusionDepthBuffer(result->m_DepthInput)->m_Samples;
}

void QueryOutputs::Release()
{
    if (m_Context == nullptr)
        return;
    // With a final destination set, m_DepthOutput is a temporary buffer in the arena. Its header
    // is copied out, then it is released ahead of the bit blocks, which were taken before it.
    if (m_FinalDestination != nullptr && m_DepthOutput != nullptr)
    {
        m_FinalDestination->m_Frustum = m_DepthOutput->m_Frustum;
        m_FinalDestination->m_Samples = m_DepthOutput->m_Samples;
        m_FinalDestination->m_Valid = m_DepthOutput->m_Valid;
        m_Context->m_Arena.Release(m_DepthOutput);
    }
    if (m_CellBits != nullptr)
        m_Context->m_Arena.ReleaseCounted(m_CellBits);
    if (m_ObjectBits != nullptr)
        m_Context->m_Arena.ReleaseCounted(m_ObjectBits);
    m_CellBits = nullptr;
    m_ObjectBits = nullptr;
    // A list that ran over its capacity turns the result into kQueryOutOfMemory, whatever the
    // query had reported before.
    if ((m_Objects != nullptr && m_Objects->Overflowed()) || (m_Cells != nullptr && m_Cells->Overflowed()))
        m_Context->m_Result = kQueryOutOfMemory;
}

// The fallback for a walk that could not finish: too much is listed rather than something visible
// left out. The result still says kQueryOutOfMemory, so the caller can tell these lists from
// computed ones. A filter keeps its effect, and the depth samples of the split's rectangle are set
// to 1.
void QueryOutputs::ListEverything(const QueryFrustum& frustum)
{
    m_Context->m_Result = kQueryOutOfMemory;
    const OcclusionData* block = QueryBlock(*m_Context);
    if (m_Objects != nullptr && m_ObjectBits != nullptr)
    {
        m_Objects->m_Count = 0;
        uint32_t count = block->m_ObjectCount;
        if (m_Filter != nullptr)
        {
            // The bits now mark what is listed, so that a filter naming an
            // object twice lists it once.
            memset(m_ObjectBits, 0, size_t(WordsForBits(count)) * 4);
            for (int32_t i = 0; i < m_Filter->StoredCount(); ++i)
            {
                int32_t index = m_Filter->m_Data[i];
                if (index >= 0 && uint32_t(index) < count && !TestBit(m_ObjectBits, uint32_t(index)))
                {
                    SetBit(m_ObjectBits, uint32_t(index));
                    m_Objects->Append(index);
                }
            }
        }
        else
            for (uint32_t i = 0; i < count; ++i)
                m_Objects->Append(int32_t(i));
    }
    if (m_Cells != nullptr && m_CellBits != nullptr)
    {
        m_Cells->m_Count = 0;
        for (uint32_t i = 0; i < block->m_CellCount; ++i)
            m_Cells->Append(int32_t(i));
        memset(m_CellBits, 0xFF, size_t(WordsForBits(block->m_CellCount)) * 4);
    }
    if (m_DepthOutput != nullptr && m_DepthOutput->m_Samples != nullptr)
        for (int32_t y = frustum.m_SplitRect[1]; y < frustum.m_SplitRect[3]; ++y)
            for (int32_t x = frustum.m_SplitRect[0]; x < frustum.m_SplitRect[2]; ++x)
                m_DepthOutput->m_Samples[DepthSampleIndex(uint32_t(x), uint32_t(y))] = 1.0f;
}

TileRef TileData(QueryContext& context, uint32_t tile)
{
    // The link is filled in and stored as the query's last link even when the tile has no data. A
    // missing offset view or a tile number past its end leaves m_Data null, which callers must
    // test.
    OcclusionQuery& query = *context.m_Query;
    TileRef ref{};
    const OcclusionData* block = query.m_Data;
    ref.m_Link = TileLink{0, nullptr, block, block, 0, 0, 0};
    query.m_LastLink = ref.m_Link;
    const SectionView* offsets = query.m_TileOffsets;
    if (offsets == nullptr || offsets->m_Data == nullptr || tile >= offsets->m_Count)
        return ref;
    uint32_t offset = *offsets->Element<uint32_t>(tile);
    ref.m_Data = OcclusionTable<uint8_t>(block, offset);
    return ref;
}

// Reads a tile's row from a packed bit matrix and splits it into path and depth. The lowest set
// bit is an end marker and the bits above it are the path. With 8 bits per row, 10110000 has its
// marker at bit 4, so the path is 101 and the depth 8 - 1 - 4 = 3. An empty row, or a missing or
// unusable matrix, gives -1.
int32_t TilePath(const OcclusionQuery& query, uint32_t tile, uint64_t& path)
{
    path = 0;
    uint32_t bits = query.m_PathCodeBits;
    const SectionView* view = query.m_PathCodes;
    if (view == nullptr || view->m_Data == nullptr || bits == 0 || bits > 64)
        return -1;
    // The row's bits only, and only words inside the matrix.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(view->m_Data);
    uint64_t start = uint64_t(tile) * bits;
    uint64_t row = 0;
    for (uint32_t taken = 0; taken < bits;)
    {
        uint64_t bit = start + taken;
        uint64_t word = bit >> 5;
        uint32_t shift = uint32_t(bit & 31);
        // Takes what is left of the current word or of the row, whichever is less. With 40 bits
        // per row, tile 1 starts at bit 40: 24 bits come from word 1 at shift 8, then 16 from word
        // 2.
        uint32_t chunk = 32 - shift < bits - taken ? 32 - shift : bits - taken;
        uint64_t value = word < view->m_Count ? (words[word] >> shift) : 0;
        value &= chunk == 32 ? 0xFFFFFFFFull : ((uint64_t(1) << chunk) - 1);
        row |= value << taken;
        taken += chunk;
    }
    if (row == 0)
        return -1;
    uint32_t k = uint32_t(__builtin_ctzll(row));
    // A marker in bit 63 leaves no path bits, and shifting a 64-bit value by 64 is undefined,
    // hence the separate case.
    path = k + 1 < 64 ? row >> (k + 1) : 0;
    return int32_t(bits) - 1 - int32_t(k);
}

// A portal is open when the state bit of each dynamic portal it refers to is set. One closed
// reference shuts it; negative references are passed over, and a portal with no references is
// open.
bool IsPortalOpen(const OcclusionQuery& query, const TileLink& link, const PortalRecord& portal)
{
    if (query.m_PortalStates == nullptr)
        return true;
    const OcclusionData* block = link.m_TargetBlock;
    const int32_t* refs = OcclusionTable<int32_t>(block, block->m_DynamicPortalRefOffset);
    uint32_t count = portal.ReferenceCount();
    uint32_t start = portal.ReferenceStart();
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t d = refs[start + i];
        if (d >= 0 && !TestBit(query.m_PortalStates, uint32_t(d)))
            return false;
    }
    return true;
}

void PortalExtent(const OcclusionData* block, const PortalRecord& portal, const float margin[3], float outMin[3],
                  float outMax[3])
{
    const float(*shapes)[3] = OcclusionTable<float[3]>(block, block->m_PortalShapeOffset);
    // A shape takes two neighbouring rows of the table, its minimum corner and then its maximum,
    // so the index must have a row after it.
    const float* a = shapes[portal.ShapeIndex()];
    const float* b = shapes[portal.ShapeIndex() + 1];
    for (int i = 0; i < 3; ++i)
    {
        outMin[i] = a[i] - margin[i];
        outMax[i] = margin[i] + b[i];
    }
}

// Returns null if any part does not fit, with the arena back where it was. The frustum and the
// context are kept by address and must outlive the record. The views begin empty, to be pointed at
// a tile or cell later.
PortalTraversal* PortalTraversal::Construct(QueryContext& context, const QueryFrustum& frustum, float distanceFactor,
                                            const DistanceReference* reference)
{
    ScratchArena& arena = context.m_Arena;
    ArenaMark mark(context);
    PortalTraversal* t = TakeRecord<PortalTraversal>(context, kPortalTraversalBytes);
    if (t == nullptr)
        return nullptr;
    const OcclusionData* block = QueryBlock(context);
    t->m_Context = &context;
    t->m_Frustum = &frustum;
    t->m_ObjectBounds = OcclusionTable<float[6]>(block, block->m_ObjectBoundsOffset);
    t->m_ObjectExtras = OcclusionTable<float[8]>(block, block->m_ObjectExtraOffset);
    t->m_ObjectCount = block->m_ObjectCount;
    t->m_TileIndex = -1;
    t->m_CurrentCellIndex = -1;

    t->m_CellView = MakeView(context, nullptr, kTileCellBytes, 0);
    bool views = t->m_CellView != nullptr && MakeCellViews(context, t->m_ExtraView, t->m_PortalViews);
    uint32_t tileWords = WordsForBits(block->m_Tree.m_TreeBits / 32);
    // Each step runs only if the one before succeeded, so a null cursor at the end stands for a
    // failure anywhere in the chain.
    t->m_TileBits = views ? arena.AllocateCounted(tileWords) : nullptr;
    t->m_ViewportMask = t->m_TileBits != nullptr ? static_cast<uint16_t*>(arena.Allocate(kFullMaskBytes)) : nullptr;
    t->m_TileTreeCursor = t->m_ViewportMask != nullptr ? static_cast<TileTreeCursor*>(arena.Allocate(sizeof(TileTreeCursor))) : nullptr;
    if (t->m_TileTreeCursor == nullptr)
    {
        mark.Rewind();
        return nullptr;
    }
    memset(t->m_TileBits, 0, size_t(tileWords) * 4);
    memset(t->m_ViewportMask, 0xFF, kFullMaskBytes);

    for (int i = 0; i < 3; ++i)
        t->m_ViewSigns[i] = frustum.m_Planes[kQueryPlaneNear][i] >= 0.0f ? 1 : 0;
    // A reference scale counts only strictly between 0 and 1; anything else acts as 1. The data's
    // own factor is divided by it and the larger factor wins: a data scale of 1 with a reference
    // scale of 0.5 gives 2, which overrides a caller's 1.5.
    float scale = reference != nullptr && reference->m_Scale > 0.0f && reference->m_Scale < 1.0f ? reference->m_Scale : 1.0f;
    for (float& v : t->m_ReferenceScaleSq)
        v = scale * scale;
    float factor = block->m_DistanceScale / scale;
    t->m_DistanceFactor = factor > distanceFactor ? factor : distanceFactor;
    const float* referencePosition =
        reference != nullptr && reference->m_PositionValid != 0 ? reference->m_Position : frustum.m_CameraPosition;
    // When distances are measured from somewhere other than the camera, the factor becomes
    // negative. AcceptTileNode asks for a factor above 0, so the tile tree is then refined down to
    // its leaves.
    if (t->m_ObjectExtras != nullptr)
        for (int i = 0; i < 3; ++i)
            if (referencePosition[i] != frustum.m_CameraPosition[i])
                t->m_DistanceFactor = -1.0f;
    for (int i = 0; i < 3; ++i)
    {
        t->m_DataMin[i] = block->m_Tree.m_BoundsMin[i];
        t->m_DataMax[i] = block->m_Tree.m_BoundsMax[i];
        t->m_CameraPosition[i] = frustum.m_CameraPosition[i];
        t->m_ReferencePosition[i] = referencePosition[i];
    }
    t->m_DataMin[3] = t->m_DataMax[3] = t->m_CameraPosition[3] = t->m_ReferencePosition[3] = 1.0f;
    // The viewport counts cells 8 units wide and 4 high, making 16 columns and 32 rows. Split
    // edges are multiples of 16, so the shifts lose nothing: (48, 64, 128, 128) becomes (6, 16,
    // 16, 32).
    t->m_Viewport[0] = uint8_t(frustum.m_SplitRect[0] >> 3);
    t->m_Viewport[1] = uint8_t(frustum.m_SplitRect[1] >> 2);
    t->m_Viewport[2] = uint8_t(frustum.m_SplitRect[2] >> 3);
    t->m_Viewport[3] = uint8_t(frustum.m_SplitRect[3] >> 2);
    TreeDescription tree = TreeDescription::FromTopLevel(block);
    InitExtendedCursor(*t->m_TileTreeCursor, tree, block->m_Tree.m_BoundsMin, block->m_Tree.m_BoundsMax, t, nullptr, 0);
    return t;
}

void PortalTraversal::Release()
{
    ScratchArena& arena = m_Context->m_Arena;
    arena.Release(m_TileTreeCursor);
    arena.Release(m_ViewportMask);
    arena.ReleaseCounted(m_TileBits);
    ReleaseSectionView(m_PortalViews[1]);
    ReleaseSectionView(m_PortalViews[0]);
    ReleaseSectionView(m_ExtraView);
    ReleaseSectionView(m_CellView);
    arena.Release(this);
}

// Restores a heap with the smallest key on top after the value in slot has grown. The moving pair
// is held aside while smaller children are copied up, and written once at its final place. Keys 9,
// 4, 6 become 4, 9, 6. Of two equal children the right one moves up.
void PortalTraversal::SiftDown(uint32_t slot)
{
    uint32_t count = m_Heap.m_Count;
    uint16_t key = m_Heap.m_Keys[slot];
    uint16_t value = m_Heap.m_Values[slot];
    for (;;)
    {
        uint32_t left = 2 * slot + 1;
        if (left >= count)
            break;
        uint32_t child = left;
        if (left + 1 < count && m_Heap.m_Keys[left + 1] <= m_Heap.m_Keys[left])
            child = left + 1;
        if (key <= m_Heap.m_Keys[child])
            break;
        m_Heap.m_Keys[slot] = m_Heap.m_Keys[child];
        m_Heap.m_Values[slot] = m_Heap.m_Values[child];
        slot = child;
    }
    m_Heap.m_Keys[slot] = key;
    m_Heap.m_Values[slot] = value;
}

// Puts the cell in at the end and moves larger parents down until its key fits. It stops at an
// equal key, so a new cell does not overtake that parent. A push onto a full heap leaves it as it
// was.
void PortalTraversal::PushQueuedCell(uint16_t key, uint16_t cell)
{
    if (m_Heap.m_Count >= kCellHeapSize)
        return;
    uint32_t slot = m_Heap.m_Count++;
    while (slot > 0)
    {
        uint32_t parent = (slot - 1) / 2;
        if (m_Heap.m_Keys[parent] <= key)
            break;
        m_Heap.m_Keys[slot] = m_Heap.m_Keys[parent];
        m_Heap.m_Values[slot] = m_Heap.m_Values[parent];
        slot = parent;
    }
    m_Heap.m_Keys[slot] = key;
    m_Heap.m_Values[slot] = cell;
}

// Serves the given entry list before the heap, so start entries waiting there come ahead of queued
// cells. A heap value is a cell number, and the low bits of that cell's state lead to its entry.
// The entry's cell also becomes the current one, with its record and extra copied where the tile
// has them. Null means that both sources are empty.
CellEntry* PortalTraversal::NextCellEntry(uint16_t& entryList)
{
    uint16_t entryIndex;
    if (entryList != 0)
    {
        entryIndex = entryList;
        entryList = m_Entries[entryIndex].m_Next;
    }
    else
    {
        if (m_Heap.m_Count == 0)
            return nullptr;
        uint16_t cell = m_Heap.m_Values[0];
        uint32_t last = --m_Heap.m_Count;
        if (last > 0)
        {
            m_Heap.m_Keys[0] = m_Heap.m_Keys[last];
            m_Heap.m_Values[0] = m_Heap.m_Values[last];
            SiftDown(0);
        }
        entryIndex = uint16_t(m_CellStates[cell] & kCellEntryMask);
    }
    CellEntry* entry = &m_Entries[entryIndex];
    m_CurrentCellIndex = entry->m_Cell;
    if (m_TileCells != nullptr)
        m_CurrentCell = m_TileCells[entry->m_Cell];
    if (m_TileExtras != nullptr)
        m_CurrentExtra = m_TileExtras[entry->m_Cell];
    return entry;
}

// The heap keeps no record of where a cell sits, so the slots are searched one by one. A cell that
// is not queued changes nothing.
void PortalTraversal::RemoveQueuedCell(uint16_t cell)
{
    for (uint32_t slot = 0; slot < m_Heap.m_Count; ++slot)
        if (m_Heap.m_Values[slot] == cell)
        {
            uint32_t last = --m_Heap.m_Count;
            if (slot != last)
            {
                m_Heap.m_Keys[slot] = m_Heap.m_Keys[last];
                m_Heap.m_Values[slot] = m_Heap.m_Values[last];
                SiftDown(slot);
            }
            return;
        }
}

CellEntry* PortalTraversal::FindCellEntry(uint16_t head, uint16_t cell)
{
    for (uint16_t e = head; e != 0; e = m_Entries[e].m_Next)
        if (m_Entries[e].m_Cell == cell)
            return &m_Entries[e];
    return nullptr;
}

// Walks by the address of each link, so the head and a link inside the list are changed in the
// same way. The entry is not given back to the free list here; an entry not in the list changes
// nothing.
void PortalTraversal::UnlinkCellEntry(uint16_t& head, uint16_t entry)
{
    for (uint16_t* link = &head; *link != 0; link = &m_Entries[*link].m_Next)
        if (*link == entry)
        {
            *link = m_Entries[entry].m_Next;
            m_Entries[entry].m_Next = 0;
            return;
        }
}

RayTraversal* RayTraversal::Construct(QueryContext& context, const float cameraPosition[3],
                                      const DistanceReference* reference, const QueryFrustum& frustum)
{
    ScratchArena& arena = context.m_Arena;
    ArenaMark mark(context);
    RayTraversal* t = TakeRecord<RayTraversal>(context, kRayTraversalBytes);
    if (t == nullptr)
        return nullptr;
    const OcclusionData* block = QueryBlock(context);
    t->m_Context = &context;
    t->m_Frustum = &frustum;
    memcpy(t->m_CameraPosition, cameraPosition, sizeof(t->m_CameraPosition));
    Invert(t->m_InverseClip, frustum.m_ClipMatrix);
    static const float kFarEdges[3][3] = {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}};
    float far[3][3];
    for (int i = 0; i < 3; ++i)
        TransformPoint(t->m_InverseClip, kFarEdges[i], far[i]);
    // Three corners of the far plane give the world step for one screen unit in x and in y, 1/128
    // of each edge. The larger of the two on each axis is the pixel footprint at the far plane,
    // which BoxInterval scales down for nearer boxes.
    for (int i = 0; i < 3; ++i)
    {
        t->m_StepX[i] = (far[1][i] - far[0][i]) * (1.0f / 128.0f);
        t->m_StepY[i] = (far[2][i] - far[0][i]) * (1.0f / 128.0f);
        float x = std::fabs(t->m_StepX[i]), y = std::fabs(t->m_StepY[i]);
        t->m_StepMax[i] = x > y ? x : y;
    }
    for (RayVisit& visit : t->m_Visits)
        visit.m_Tile = -1;
    t->m_TileIndex = -1;
    t->m_ObjectBoundsView = MakeView(context, OcclusionTable<uint8_t>(block, block->m_ObjectBoundsOffset),
                                     kObjectBoundsBytes, block->m_ObjectCount);
    t->m_ObjectExtrasView =
        t->m_ObjectBoundsView != nullptr
            ? MakeView(context, OcclusionTable<uint8_t>(block, block->m_ObjectExtraOffset), kObjectExtraBytes,
                       block->m_ObjectCount)
            : nullptr;
    const int32_t* starts = OcclusionTable<int32_t>(block, block->m_NodeCellStartOffset);
    // The table holds running starts with one row more than there are nodes, so its last row is
    // the total cell count. Starts of 0, 4, 4 and 9 describe three nodes with 9 cells, which need
    // one word. Without the table no bits are kept.
    t->m_VisitedWords = starts != nullptr ? WordsForBits(uint32_t(starts[block->m_NodeCount])) : 0;
    bool ok = t->m_ObjectExtrasView != nullptr;
    if (ok && t->m_VisitedWords != 0)
    {
        t->m_VisitedCells = arena.AllocateCounted(t->m_VisitedWords);
        ok = t->m_VisitedCells != nullptr;
    }
    if (!ok)
    {
        mark.Rewind();
        return nullptr;
    }
    float scale = reference != nullptr && reference->m_Scale > 0.0f && reference->m_Scale < 1.0f ? reference->m_Scale : 1.0f;
    t->m_ReferenceScaleSq = scale * scale;
    return t;
}

void RayTraversal::Release()
{
    ScratchArena& arena = m_Context->m_Arena;
    // The ray state was taken after everything else in this record, so it has to go back first.
    ReleaseRay();
    if (m_VisitedCells != nullptr)
        arena.ReleaseCounted(m_VisitedCells);
    ReleaseSectionView(m_ObjectExtrasView);
    ReleaseSectionView(m_ObjectBoundsView);
    arena.Release(this);
}

// Builds the per-ray views on first use; later calls find m_Ray set and return at once. The member
// is assigned only when all views exist, so ReleaseRay does not meet a half-built state.
bool RayTraversal::SetUpRay()
{
    if (m_Ray != nullptr)
        return true;
    QueryContext& context = *m_Context;
    const OcclusionData* block = QueryBlock(context);
    ArenaMark mark(context);
    RayCellState* ray = TakeRecord<RayCellState>(context);
    if (ray == nullptr)
        return false;
    ray->m_TileStarts = MakeView(context, OcclusionTable<uint8_t>(block, block->m_NodeCellStartOffset), 4,
                                 block->m_NodeCount + 1);
    ray->m_CellRecords = ray->m_TileStarts != nullptr ? MakeView(context, nullptr, kTileCellBytes, 0) : nullptr;
    if (ray->m_CellRecords == nullptr || !MakeCellViews(context, ray->m_CellExtras, ray->m_Portals))
    {
        mark.Rewind();
        return false;
    }
    m_Ray = ray;
    return true;
}

void RayTraversal::ReleaseRay()
{
    if (m_Ray == nullptr)
        return;
    ReleaseSectionView(m_Ray->m_Portals[1]);
    ReleaseSectionView(m_Ray->m_Portals[0]);
    ReleaseSectionView(m_Ray->m_CellExtras);
    ReleaseSectionView(m_Ray->m_CellRecords);
    ReleaseSectionView(m_Ray->m_TileStarts);
    m_Context->m_Arena.Release(m_Ray);
    m_Ray = nullptr;
}

// Makes a cell current and points the portal cursor at its first portal. False means that there is
// nothing to do, because the ray state or tile is missing or the cell was entered before. Cells
// are marked by their number across all tiles; one beyond the bit set is not tracked and is
// entered each time.
bool RayTraversal::EnterCell(const RayVisit& cell, const uint8_t* tile, const TileLink& link)
{
    if (m_Ray == nullptr || tile == nullptr)
        return false;
    uint32_t global = uint32_t(cell.m_GlobalCell);
    if (m_VisitedCells != nullptr && global < m_VisitedWords * 32)
    {
        if (TestBit(m_VisitedCells, global))
            return false;
        SetBit(m_VisitedCells, global);
    }
    const TileCellRecord* cells = TileCells(tile);
    const CellExtra* extras = TileCellExtras(tile);
    RayCellState& ray = *m_Ray;
    ray.m_Cell = cells[cell.m_Cell];
    ray.m_Extra = extras != nullptr ? extras[cell.m_Cell] : CellExtra{};
    // A tile cell has one portal list; the second list is empty in this
    // format (OcclusionDataFormat.md).
    const PortalRecord* portals = TilePortals(tile);
    ray.m_PortalCursor[0] = portals != nullptr ? portals + ray.m_Cell.m_FirstPortal : nullptr;
    ray.m_PortalCount[0] = portals != nullptr ? ray.m_Cell.m_PortalCount : 0;
    ray.m_PortalCursor[1] = nullptr;
    ray.m_PortalCount[1] = 0;
    m_Context->Count(kStatCellsProcessed);
    return true;
}

// Clips the interval passed in against the box by slabs, one axis at a time, and returns whether
// anything is left. A miss on an axis parallel to the ray returns before nearT and farT are
// written; a miss found by the last comparison has already overwritten them.
bool RayTraversal::BoxInterval(const float boxMin[3], const float boxMax[3], float& nearT, float& farT,
                               const float direction[3], bool footprint) const
{
    // The corner farthest along the ray, its ray parameter on the view axis
    // (1 at the far plane), and the pixel footprint there.
    const float* viewAxis = m_Frustum->m_Planes[kQueryPlaneNear];
    float corner[3];
    for (int i = 0; i < 3; ++i)
        corner[i] = direction[i] >= 0.0f ? boxMax[i] : boxMin[i];
    float alongRay = viewAxis[0] * direction[0] + viewAxis[1] * direction[1] + viewAxis[2] * direction[2];
    float alongCorner = viewAxis[0] * (corner[0] - m_CameraPosition[0]) + viewAxis[1] * (corner[1] - m_CameraPosition[1]) +
                        viewAxis[2] * (corner[2] - m_CameraPosition[2]);
    float e = alongRay != 0.0f ? alongCorner / alongRay : 0.0f;
    e = e > 0.0f && footprint ? e : 0.0f;
    float lo = nearT, hi = farT;
    for (int i = 0; i < 3; ++i)
    {
        // With the camera at 0 looking along x and a direction of 40, a box from 10 to 20 has its
        // far corner at e = 0.5. A step of 2 grows it by 1, so the interval is 9/40 to 21/40
        // instead of 0.25 to 0.5. Without footprint, e is 0 and the box keeps its size.
        float grow = e * m_StepMax[i];
        float a = boxMin[i] - grow - m_CameraPosition[i];
        float b = boxMax[i] + grow - m_CameraPosition[i];
        // A ray parallel to the slab either stays between its faces, which limits nothing, or
        // misses the box. Handling it apart avoids dividing by 0.
        if (direction[i] == 0.0f)
        {
            if (a > 0.0f || b < 0.0f)
                return false;
            continue;
        }
        float inv = 1.0f / direction[i];
        float t0 = a * inv, t1 = b * inv;
        // A negative direction meets the maximum face first, so the two parameters are put in
        // order before clipping.
        if (t0 > t1)
        {
            float s = t0;
            t0 = t1;
            t1 = s;
        }
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
    }
    nearT = lo;
    farT = hi >= kVisibilityFloatMax ? kVisibilityFloatMax : hi;
    return lo <= farT;
}

// Takes the record and its views, but not the stack and the visited bits. Allocate adds those, so
// a state can exist without them and Release tests each for null.
SphereFloodState* SphereFloodState::Construct(QueryContext& context)
{
    ArenaMark mark(context);
    SphereFloodState* state = TakeRecord<SphereFloodState>(context);
    if (state == nullptr)
        return nullptr;
    const OcclusionData* block = QueryBlock(context);
    state->m_Context = &context;
    state->m_CurrentTile = -1;
    state->m_CellRecords = MakeView(context, OcclusionTable<uint8_t>(block, block->m_CellRecordOffset),
                                    kGlobalCellBytes, block->m_CellCount);
    if (state->m_CellRecords == nullptr || !MakeCellViews(context, state->m_CellExtras, state->m_Portals))
    {
        mark.Rewind();
        return nullptr;
    }
    return state;
}

// The stack gets one place per cell up to kFloodStackLimit. If the visited bits do not fit, the
// stack is given back and its pointer cleared, so a false return leaves the state as Construct
// made it. The capacity is stored last, once both blocks exist.
bool SphereFloodState::Allocate()
{
    const OcclusionData* block = QueryBlock(*m_Context);
    ScratchArena& arena = m_Context->m_Arena;
    uint32_t capacity = block->m_CellCount < kFloodStackLimit ? block->m_CellCount : kFloodStackLimit;
    m_Stack = static_cast<FloodEntry*>(arena.Allocate(size_t(capacity) * sizeof(FloodEntry)));
    if (m_Stack == nullptr)
        return false;
    uint32_t words = WordsForBits(block->m_CellCount);
    m_Visited = arena.AllocateCounted(words);
    if (m_Visited == nullptr)
    {
        arena.Release(m_Stack);
        m_Stack = nullptr;
        return false;
    }
    memset(m_Visited, 0, size_t(words) * 4);
    m_StackCapacity = capacity;
    m_StackCount = 0;
    return true;
}

void SphereFloodState::Release()
{
    ScratchArena& arena = m_Context->m_Arena;
    if (m_Visited != nullptr)
        arena.ReleaseCounted(m_Visited);
    if (m_Stack != nullptr)
        arena.Release(m_Stack);
    ReleaseSectionView(m_Portals[1]);
    ReleaseSectionView(m_Portals[0]);
    ReleaseSectionView(m_CellExtras);
    ReleaseSectionView(m_CellRecords);
    arena.Release(this);
}
