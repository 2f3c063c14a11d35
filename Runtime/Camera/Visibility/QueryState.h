#pragma once

// The working records of a visibility query, all taken from its
// QueryContext's sub-arena and given back in reverse order before it
// returns: the binding of the caller's VisibilityResult, the portal
// traversal's state with its cell queue, the ray-cast state, the sphere
// flood state, and the shared tile access (tile data, tile paths, the
// dynamic-portal test).
//
// The records' sizes are the designed ones (30992 bytes for the portal
// traversal, 4448 for the ray-cast state) although pointers are 8 bytes
// here: the 1024 cell entries keep their coverage masks as 32-bit offsets,
// and per-ray state lives in a record of its own. Each size is asserted.
//
// Construction failures (the sub-arena cannot hold a record) answer null or
// false; the caller ends its query with result 2. Single-threaded.

#include <cstdint>

#include "Runtime/Camera/Visibility/CoverageRegion.h"
#include "Runtime/Camera/Visibility/TileBlock.h"
#include "Runtime/Camera/Visibility/TreeWalk.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

enum : uint32_t
{
    kPortalTraversalBytes = 30992,
    kRayTraversalBytes = 4448,
    kCellEntryCount = 1024,
    kCellHeapSize = 1024,
    kRayVisitCount = 256,
    kFloodStackLimit = 10000,
    kCellStateShift = 14,
    kCellEntryMask = 0x3FFF,
};

enum CellStateKind : uint16_t
{
    kCellStateNone = 0,
    kCellStateFinished = 1,
    kCellStateQueued = 2,
    kCellStateDeferred = 3,
};
inline uint16_t MakeCellState(uint32_t kind, uint32_t entry) { return uint16_t((kind << kCellStateShift) | (entry & kCellEntryMask)); }

// The optional distance reference of a query.
struct DistanceReference
{
    float m_Position[3];
    float m_Scale; // outside the open interval (0, 1) it counts as 1
    int32_t m_PositionValid;
};

// A VisibilityResult bound for one query.
struct QueryOutputs
{
    QueryContext* m_Context;
    VisIndexList* m_Objects;
    VisIndexList* m_Cells;
    uint32_t* m_ObjectBits; // set = decided (listed, culled, or excluded by the filter)
    uint32_t* m_CellBits;
    OcclusionDepthBuffer* m_DepthOutput;
    const float* m_DepthInput;
    OcclusionDepthBuffer* m_FinalDestination; // null unless the query works on a copy
    const VisIndexList* m_Filter;             // the object filter, or null

    // Empties the lists, takes and presets the bit vectors, copies the view
    // state into the depth output. A failure sets the context result (3: the
    // depth input is the depth output; 2: the bits do not fit).
    void Bind(QueryContext& context, void* result, const QueryFrustum& frustum, bool keepDepth);
    // Gives the bits back; a list that counted past its capacity sets result 2.
    void Release();
    // The answer of a query that cannot finish safely (its data bypassed the
    // validator, or it ran past its iteration cap): result 2, every object
    // the filter allows and every cell listed, and depth 1 (seen to the far
    // plane) over the split rectangle.
    void ListEverything(const QueryFrustum& frustum);
};

struct TileRef
{
    TileLink m_Link;
    const uint8_t* m_Data; // null when the tile has none
    const void* m_CollectionRecord;
};

// Tile t's data through the query's tile offset table (also makes the default
// link the query's last link).
TileRef TileData(QueryContext& context, uint32_t tile);
// Row t of the path matrix: its length, and in path the steps from the root,
// first step in bit 0 (set: left).
int32_t TilePath(const OcclusionQuery& query, uint32_t tile, uint64_t& path);
// Open unless a dynamic portal it refers to is closed; without portal-state
// bits every portal is open.
bool IsPortalOpen(const OcclusionQuery& query, const TileLink& link, const PortalRecord& portal);
// A dynamic portal's extent grown by the margin.
void PortalExtent(const OcclusionData* block, const PortalRecord& portal, const float margin[3], float outMin[3],
                  float outMax[3]);

struct CellEntry
{
    uint16_t m_Next;
    uint16_t m_Cell;
    CoverageRegion m_Region;
};
static_assert(sizeof(CellEntry) == 12, "a cell entry is 12 bytes");

struct CellHeap
{
    uint16_t m_Count;
    uint16_t m_Keys[kCellHeapSize];
    uint16_t m_Values[kCellHeapSize];
};

struct PortalTraversal
{
    QueryContext* m_Context;
    const QueryFrustum* m_Frustum;
    // The bound outputs.
    VisIndexList* m_Objects;
    uint32_t* m_ObjectBits;
    VisIndexList* m_Cells;
    uint32_t* m_CellBits;
    OcclusionDepthBuffer* m_DepthOutput;
    const float* m_DepthInput;
    // The data's object tables.
    const float (*m_ObjectBounds)[6];
    const float (*m_ObjectExtras)[8];
    uint32_t m_ObjectCount;
    float m_DistanceFactor;
    uint8_t m_ViewSigns[3];
    uint8_t m_Viewport[4]; // x0 / 8, y0 / 4, x1 / 8, y1 / 4 of the split rectangle
    alignas(16) float m_ReferenceScaleSq[4];
    float m_DataMin[4];
    float m_DataMax[4];
    float m_CameraPosition[4];
    float m_ReferencePosition[4];
    uint16_t* m_ViewportMask; // 2048 bytes of ones, from the arena
    uint32_t* m_TileBits;     // a counted block, one bit per top-level node
    // Depth writer and reader.
    float* m_DepthSamples;
    float m_LargestDepth;
    const float* m_DepthReader;
    TileTreeOwner m_Owner;
    CellEntry m_Entries[kCellEntryCount];
    uint16_t m_FreeEntry;
    // The current tile and cell.
    int32_t m_TileIndex;
    const uint8_t* m_TileData;
    const TileCellRecord* m_TileCells;
    const CellExtra* m_TileExtras;
    alignas(16) float m_TileMin[4];
    float m_TileScale[4]; // (max - min) / 65535
    SectionView* m_CellView;
    SectionView* m_ExtraView;
    SectionView* m_PortalViews[2];
    const PortalRecord* m_PortalCursor[2];
    uint32_t m_PortalCursorCount[2];
    TileCellRecord m_CurrentCell;
    CellExtra m_CurrentExtra;
    int32_t m_CurrentCellIndex;
    CellHeap m_Heap;
    uint16_t m_Finished;
    uint16_t m_CellStates[kMaxTileCells];
    CellEntry m_Outside;
    TileTreeCursor* m_TileTreeCursor;
    // The run's state.
    QueryOutputs* m_Outputs;
    CoveragePool* m_Pool;
    uint32_t m_Visits;     // cells processed so far
    uint32_t m_VisitLimit; // the iteration cap (kPortalVisitLimit)
    uint8_t m_Fault;       // the conservative answer is due
    uint16_t m_TileNodeIndex;
    uint32_t m_TileOpenFaces;
    uint32_t m_TileCellCount;
    int64_t m_CameraTile[3]; // camera and margin in tile units, per axis
    int64_t m_MarginTile[3];
    float m_TileMax[4];
    PlaneIndexList m_TilePlanes; // the frustum planes crossing the current tile

    static PortalTraversal* Construct(QueryContext& context, const QueryFrustum& frustum, float distanceFactor,
                                      const DistanceReference* reference);
    void Release();

    // The whole traversal into the bound outputs; the context result after it.
    int32_t Run(QueryOutputs& outputs, bool nearPlaneStart);
    bool Prepare(bool nearPlaneStart);
    bool SelectStart(bool nearPlaneStart);
    bool FindStartCells(bool nearPlaneStart);
    bool AddStartCells(uint16_t node, const TreeEntry& tile, const float (*quad)[3], uint32_t faceFlags);
    void BuildTileTree();
    // The child filter of the tile-tree walk: side 1 left, 2 right.
    bool AcceptTileNode(const ExtendedTreeEntry& parent, const TreeEntry& child, int side, ExtendedTreeEntry& pushed);
    void Traverse();
    CellEntry* EvictEntry();
    // A target cell's entry in another tile: the one waiting there (existing),
    // or a new one not yet on its list; null when the tile is not in the tile
    // tree or no entry can be had.
    CellEntry* FindRemoteEntry(uint32_t tile, uint32_t cell, bool& existing, uint16_t& node);
    // Objects, depth and cells of a finished cell (with full), then its
    // coverage released.
    CellEntry* FlushCell(CellEntry* entry, bool full);

    // The cell queue: the given entry list first, then the heap's smallest key.
    CellEntry* NextCellEntry(uint16_t& entryList);
    // An entry rises only past strictly larger keys.
    void PushQueuedCell(uint16_t key, uint16_t cell);
    void RemoveQueuedCell(uint16_t cell);
    CellEntry* FindCellEntry(uint16_t head, uint16_t cell);
    void UnlinkCellEntry(uint16_t& head, uint16_t entry);

private:
    void SiftDown(uint32_t slot);
    bool MakeTileCurrent(uint32_t tile);
    void RunTile(const TraversalEntry& top);
    CellEntry* InFrontCheck(CellEntry* entry, uint16_t& waiting);
    void ProcessPortals(CellEntry* entry, uint16_t& waiting);
    void LoadCurrentCell(uint16_t cell);
    uint16_t CellKey(uint16_t cell) const;
    CellEntry* TakeEntry();
    void FreeEntry(CellEntry* entry);
    void MarkPendingPath(uint32_t tile);
    void FlushObjects(const TileCellRecord& cell, const CoverageRegion& region);
    void TestObject(uint32_t object, const CoverageRegion& region);
    void FlushCells(uint32_t cellIndex, const TileCellRecord& cell);
    void Finish();
    uint16_t EntryIndex(const CellEntry* entry) const { return uint16_t(entry - m_Entries); }
};
static_assert(sizeof(PortalTraversal) <= kPortalTraversalBytes, "the portal traversal fits its 30992 bytes");

// Cells a portal query processes at most (revisits included) before it
// gives its conservative answer: eviction can undo the coverage that makes
// the cell loop end, so its end is bounded here, far above what data reach.
enum : uint32_t
{
    kPortalVisitLimit = 1u << 18,
};

struct RayVisit
{
    int32_t m_Tile;
    int32_t m_Cell;
    int32_t m_GlobalCell;
    int32_t m_Spare;
};
static_assert(sizeof(RayVisit) == 16, "a visit record is 16 bytes");

// The views one ray reads through, and the cell it is in.
struct RayCellState
{
    SectionView* m_TileStarts;  // m_NodeCount + 1 int32
    SectionView* m_CellRecords; // 36 bytes
    SectionView* m_CellExtras;  // 8 bytes
    SectionView* m_Portals[2];
    TileCellRecord m_Cell;
    CellExtra m_Extra;
    const PortalRecord* m_PortalCursor[2];
    uint32_t m_PortalCount[2];
};

struct RayTraversal
{
    QueryContext* m_Context;
    const QueryFrustum* m_Frustum;
    QueryOutputs* m_Outputs;
    float m_CameraPosition[3];
    float m_InverseClip[16];
    float m_StepX[3]; // one pixel's width and height at the far plane
    float m_StepY[3];
    float m_StepMax[3]; // per axis, the larger of the two steps' magnitudes
    float m_Direction[3];
    float m_Reciprocal[3];
    float m_InverseLengthSq;
    float m_T;
    int32_t m_StartTile;
    int32_t m_StartCell;
    int32_t m_StartGlobal;
    uint32_t m_VisitCount;
    RayVisit m_Visits[kRayVisitCount];
    int32_t m_TileIndex;
    const uint8_t* m_TileData;
    float m_TileMin[3];
    float m_TileScale[3];
    SectionView* m_ObjectBoundsView;
    SectionView* m_ObjectExtrasView;
    float m_ReferenceScaleSq;
    uint32_t* m_VisitedCells;
    uint32_t m_VisitedWords;
    RayCellState* m_Ray;
    // The current tile's camera position in tile units, its box's maximum and
    // open faces; the depth samples written.
    int64_t m_CameraTile[3];
    float m_TileMax[3];
    uint32_t m_TileOpenFaces;
    uint32_t m_Fault; // the conservative answer is due
    float* m_DepthSamples;

    static RayTraversal* Construct(QueryContext& context, const float cameraPosition[3],
                                   const DistanceReference* reference, const QueryFrustum& frustum);
    void Release();
    bool SetUpRay();
    void ReleaseRay();
    // False when the cell was visited by this ray already.
    bool EnterCell(const RayVisit& cell, const uint8_t* tile, const TileLink& link);
    // The ray's interval in the box, with footprint grown by the pixel
    // footprint at its far corner; whether it is not empty.
    bool BoxInterval(const float boxMin[3], const float boxMax[3], float& nearT, float& farT,
                     const float direction[3], bool footprint = true) const;

    // One ray per pixel centre into the bound outputs: 0, 3 (the camera's
    // tile has no cells) or 5 (no cell holds the camera).
    int32_t Run(QueryOutputs& outputs);
    int32_t LocateCamera();
    void CastRay();
    // Makes the tile current (nothing when it already is); false without cell data.
    bool LoadTile(int32_t tile);
};
static_assert(sizeof(RayTraversal) <= kRayTraversalBytes, "the ray-cast state fits its 4448 bytes");

struct FloodEntry
{
    int32_t m_Tile;
    int32_t m_Cell;
};

struct SphereFloodState
{
    QueryContext* m_Context;
    SectionView* m_CellRecords; // 20-byte global cell records
    SectionView* m_CellExtras;  // 8-byte records
    SectionView* m_Portals[2];
    FloodEntry* m_Stack;
    uint32_t m_StackCapacity;
    uint32_t m_StackCount;
    uint32_t* m_Visited;
    int32_t m_CurrentTile;

    static SphereFloodState* Construct(QueryContext& context);
    // The stack of min(m_CellCount, 10000) entries and the visited bits.
    bool Allocate();
    void Release();
};
