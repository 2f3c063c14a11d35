// A query's working records (outputs, tile access, portal states, the cell
// queue, the traversal records) and the tree-walk filters and sphere tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Camera/Visibility/QueryState.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/TreeWalk.h"

using namespace visibility_test;

namespace
{
// The list is built over the fixture's own arrays, so a fixture must stay where it was made while
// m_Handle is in use. The data array has 64 slots, which bounds the capacity a test may ask for.
struct ListFixture
{
    alignas(8) uint8_t m_Bytes[kVisIndexListBytes];
    int32_t m_Data[64];
    void* m_Handle;
    // A non-zero count makes the list start out claiming entries that nobody wrote. That suits
    // only tests which expect the list to be emptied before it is read, since m_Data is left
    // uninitialised.
    explicit ListFixture(int32_t capacity, int32_t count = 0)
    {
        m_Handle = ConstructVisIndexList(m_Bytes, m_Data, capacity, count);
    }
    VisIndexList& List() { return *GetVisIndexList(m_Handle); }
    // StoredCount() is used instead of m_Count because a list goes on counting when it is full.
    // With capacity 2 and a count of 5, only two entries exist to be copied.
    std::vector<int32_t> Stored() { return std::vector<int32_t>(m_Data, m_Data + List().StoredCount()); }
};

// A query over a block, and a context begun on it.
struct QueryFixture
{
    QueryBuffer m_Buffer;
    LoadedBlock m_Block;
    void* m_Handle = nullptr;
    QueryContext m_Context{};

    // The order matters: the block is loaded in the initialiser list, the query is constructed on
    // it in the body, and only then can the context begin on that query.
    explicit QueryFixture(const std::vector<uint32_t>& words) : m_Block(Load(words))
    {
        m_Handle = ConstructOcclusionQuery(m_Buffer.Handle(), m_Block.get());
        m_Context.Begin(Query(), 0);
    }
    // Runs before the members are destroyed, so the context ends while the query buffer and the
    // block still exist.
    ~QueryFixture() { m_Context.End(); }
    OcclusionQuery* Query() { return GetOcclusionQuery(m_Handle); }
};

// Word 16 is the block's object count. A count of 64 gives the object bits exactly two 32-bit
// words to look at.
std::vector<uint32_t> WithObjectCount(uint32_t count)
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    words[16] = count; // the tables are not read by these tests
    return words;
}
} // namespace

// Checks what Bind sets up and what Release gives back, in three rounds over one context: with a
// filter, without one, and with a depth output.
TEST(QueryOutputs, BindPresetsTheBitsFromTheFilterAndRefusesSharedDepth)
{
    auto fixture = std::make_unique<QueryFixture>(WithObjectCount(64));
    QueryFrustum frustum;
    frustum.Reset();
    // The starting counts of 17 and 3 are deliberately stale, so that the zero counts after Bind
    // prove that Bind reset them.
    ListFixture objects(64, 17), cells(4, 3), filter(8);
    filter.List().Append(3);
    filter.List().Append(40);
    uint8_t resultBytes[kVisibilityResultBytes];
    void* result = ConstructVisibilityResult(resultBytes, objects.m_Handle, nullptr);
    SetVisibleCells(result, cells.m_Handle);
    SetObjectFilter(result, filter.m_Handle);
    // The arena is a moving cursor, so comparing it with this mark after Release shows whether
    // everything Bind took was returned.
    uint8_t* before = fixture->m_Context.m_Arena.m_Cur;

    QueryOutputs outputs;
    outputs.Bind(fixture->m_Context, result, frustum, false);
    ASSERT_EQ(fixture->m_Context.m_Result, kQueryOk);
    EXPECT_EQ(objects.List().m_Count, 0) << "the lists are emptied";
    EXPECT_EQ(cells.List().m_Count, 0);
    // A set bit means the object is already decided and will not be listed. Filter entry 3 clears
    // bit 3 of word 0, and entry 40 = 32 + 8 clears bit 8 of word 1.
    EXPECT_EQ(outputs.m_ObjectBits[0], ~(1u << 3)) << "every object but 3 and 40 is decided";
    EXPECT_EQ(outputs.m_ObjectBits[1], ~(1u << 8));
    EXPECT_EQ(outputs.m_CellBits[0], 0u);
    // A list that counted past its capacity turns the result into 2.
    cells.List().m_Count = 5;
    // The cell list holds 4 and now claims 5. Overflow is found here and not while appending, so a
    // caller has to read m_Result after Release.
    outputs.Release();
    EXPECT_EQ(fixture->m_Context.m_Arena.m_Cur, before);
    EXPECT_EQ(fixture->m_Context.m_Result, kQueryOutOfMemory);

    // The overflow result is put back by hand so that the next Bind is judged on its own.
    fixture->m_Context.m_Result = kQueryOk;
    SetObjectFilter(result, nullptr);
    outputs.Bind(fixture->m_Context, result, frustum, false);
    EXPECT_EQ(outputs.m_ObjectBits[1], 0u) << "without a filter nothing is decided";
    outputs.Release();

    // The depth output receives the view state; depth input == output is refused.
    alignas(16) static uint8_t depthBytes[kOcclusionDepthBufferBytes];
    // The storage is static to keep a buffer of this size off the stack, and aligned to 16 bytes
    // for the object built in it.
    void* depth = ConstructOcclusionDepthBuffer(depthBytes);
    // The result is constructed again over the same bytes, this time with a depth output.
    ConstructVisibilityResult(resultBytes, objects.m_Handle, depth);
    // A recognisable camera height: finding 4 in the depth buffer afterwards shows that Bind
    // copied this frustum into it.
    frustum.m_CameraPosition[1] = 4;
    outputs.Bind(fixture->m_Context, result, frustum, true);
    EXPECT_EQ(GetOcclusionDepthBuffer(depth)->m_Valid, 1);
    EXPECT_EQ(GetOcclusionDepthBuffer(depth)->m_Frustum.m_CameraPosition[1], 4.0f);
    // The sample pointer leads into the buffer itself, so the samples live exactly as long as the
    // buffer does.
    EXPECT_EQ(GetOcclusionDepthBuffer(depth)->m_Samples, GetOcclusionDepthBuffer(depth)->m_SampleStorage);
    outputs.Release();
    // Input and output are now the same buffer. Bind reports this through m_Result, and Release is
    // still called after the refused Bind.
    SetDepthInput(result, depth);
    outputs.Bind(fixture->m_Context, result, frustum, true);
    EXPECT_EQ(fixture->m_Context.m_Result, kQueryInvalidArguments);
    outputs.Release();
}

// Covers the lookups a walk makes for a tile and its portals: the path to the tile, its data and
// link, whether a portal is open, and the portal's box.
TEST(QueryState, TileDataTilePathsAndPortalStates)
{
    // A path matrix of one 64-bit row reading 0b1011 << 4.
    std::vector<uint32_t> words = HandTypedBlockWords();
    words[37] = 64;
    // The new row goes at the end of the block and word 38 is pointed at it, while word 37 gives
    // the row width in bits.
    words[38] = AppendSection(words, {0xB0, 0});
    auto fixture = std::make_unique<QueryFixture>(words);
    uint64_t path = 0;
    // The lowest set bit of the row is a marker, and the path lies above it. For 0xB0 the marker
    // is bit 4, so the path is 0xB0 >> 5 = 0b101 and its length is 64 - 5 = 59.
    EXPECT_EQ(TilePath(*fixture->Query(), 0, path), 64 - 5);
    EXPECT_EQ(path, 0b101u);
    EXPECT_EQ(TilePath(*fixture->Query(), 7, path), -1) << "a row past the matrix reads as empty";

    auto hand = std::make_unique<QueryFixture>(HandTypedBlockWords());
    EXPECT_EQ(TilePath(*hand->Query(), 0, path), 0) << "the root: the marker bit alone";
    TileRef tile = TileData(hand->m_Context, 0);
    EXPECT_EQ(tile.m_Data, reinterpret_cast<const uint8_t*>(hand->m_Block.get()) + kHandTile);
    EXPECT_EQ(tile.m_Link.m_TargetBlock, hand->m_Block.get());
    // The block has a single tile, so index 1 yields null data, which callers can test for.
    EXPECT_EQ(TileData(hand->m_Context, 1).m_Data, nullptr);

    // The hand-typed portal refers to dynamic portal 0.
    const PortalRecord& portal = TilePortals(tile.m_Data)[0];
    EXPECT_TRUE(IsPortalOpen(*hand->Query(), tile.m_Link, portal)) << "no portal-state bits: all open";
    uint32_t states = 0;
    PortalStateView view;
    // Four bytes of state, all portals closed at first. The query is handed the view's address and
    // sees later changes made through it, so view and states must outlive their use by the query.
    view.Init(&states, 4, false);
    SetQueryPortalStates(hand->m_Handle, &view);
    EXPECT_FALSE(IsPortalOpen(*hand->Query(), tile.m_Link, portal));
    view.SetPortalOpen(0, true);
    EXPECT_TRUE(IsPortalOpen(*hand->Query(), tile.m_Link, portal));
    // The portal is closed again first, so that the next result can only come from the missing
    // reference and not from an open state.
    view.SetPortalOpen(0, false);
    PortalRecord unreferenced = portal;
    // Clearing word 2 in a copy removes the reference to the dynamic portal. The block's own
    // record is const and stays untouched.
    unreferenced.m_Words[2] = 0;
    EXPECT_TRUE(IsPortalOpen(*hand->Query(), tile.m_Link, unreferenced)) << "0 references: open";

    const float margin[3] = {0.5f, 0.25f, 0};
    float lo[3], hi[3];
    // The margin widens the box on both sides, axis by axis. The portal lies at x = 10, giving 10
    // - 0.5 = 9.5; its lowest y is 5, giving 5 - 0.25 = 4.75; z has no margin, so its upper end
    // stays 10.
    PortalExtent(hand->m_Block.get(), portal, margin, lo, hi);
    EXPECT_EQ(lo[0], 9.5f);
    EXPECT_EQ(lo[1], 4.75f);
    EXPECT_EQ(hi[2], 10.0f);
}

// Checks the order in which cells come out of the queue, the editing of entry lists, and that a
// traversal returns its memory both after use and when it cannot be constructed.
TEST(PortalTraversal, CellQueueTakesTheEntryListThenTheSmallestKey)
{
    auto fixture = std::make_unique<QueryFixture>(HandTypedBlockWords());
    QueryFrustum frustum;
    frustum.Reset();
    uint8_t* before = fixture->m_Context.m_Arena.m_Cur;
    // Construct and Release must also leave the query's scope counter balanced, so it is recorded
    // together with the arena cursor.
    int32_t counter = fixture->Query()->m_ScopeCounter;
    PortalTraversal* t = PortalTraversal::Construct(fixture->m_Context, frustum, 0.0f, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_ViewportMask[1023], 0xFFFF);
    // Queues a cell the way the traversal expects it. The heap is given only key and cell, so the
    // cell state has to name the entry before the cell is popped; otherwise the pop could not lead
    // back to its entry.
    auto queue = [&](uint16_t entry, uint16_t cell, uint16_t key) {
        t->m_Entries[entry].m_Cell = cell;
        t->m_CellStates[cell] = MakeCellState(kCellStateQueued, entry);
        t->PushQueuedCell(key, cell);
    };
    // The arguments are entry, cell, key: cell 10 has key 9 and cell 20 has key 4, so 20 is due
    // first although it was pushed second.
    queue(1, 10, 9);
    queue(2, 20, 4);
    uint16_t list = 0;
    EXPECT_EQ(t->NextCellEntry(list)->m_Cell, 20) << "the smaller key first";
    EXPECT_EQ(t->NextCellEntry(list)->m_Cell, 10);
    EXPECT_EQ(t->NextCellEntry(list), nullptr);

    // The entry list comes before the heap; equal keys keep their order.
    queue(1, 10, 5);
    queue(2, 20, 5);
    queue(3, 30, 5);
    t->m_Entries[4].m_Cell = 40;
    // A next index of 0 ends a list, which is why entry 0 is not used as a member here.
    t->m_Entries[4].m_Next = 0;
    list = 4;
    // The list head is taken by reference and advanced past the returned entry. It becomes 0 here,
    // and from then on the calls draw from the heap.
    EXPECT_EQ(t->NextCellEntry(list)->m_Cell, 40);
    EXPECT_EQ(list, 0);
    EXPECT_EQ(t->m_CurrentCellIndex, 40);
    // Takes a cell out of the middle of the queue. The remaining two must still come out in the
    // order they were pushed, 10 before 30.
    t->RemoveQueuedCell(20);
    EXPECT_EQ(t->m_Heap.m_Count, 2);
    EXPECT_EQ(t->NextCellEntry(list)->m_Cell, 10);
    EXPECT_EQ(t->NextCellEntry(list)->m_Cell, 30);

    // Entry lists.
    t->m_Entries[5] = CellEntry{6, 50, {}};
    t->m_Entries[6] = CellEntry{7, 60, {}};
    t->m_Entries[7] = CellEntry{0, 70, {}};
    uint16_t head = 5;
    EXPECT_EQ(t->FindCellEntry(head, 60), &t->m_Entries[6]);
    EXPECT_EQ(t->FindCellEntry(head, 80), nullptr);
    // Unlinking an inner entry rewrites its predecessor's next index, here from 6 to 7.
    t->UnlinkCellEntry(head, 6);
    EXPECT_EQ(t->m_Entries[5].m_Next, 7);
    // The first entry has no predecessor, so the head variable itself has to change. That is why
    // it is passed by reference.
    t->UnlinkCellEntry(head, 5);
    EXPECT_EQ(head, 7);

    t->Release();
    EXPECT_EQ(fixture->m_Context.m_Arena.m_Cur, before);
    EXPECT_EQ(fixture->Query()->m_ScopeCounter, counter);

    // Too little arena: null, and nothing kept.
    uint8_t* end = fixture->m_Context.m_Arena.m_End;
    // Leaves room for kPortalTraversalBytes and 64 bytes more, which is not enough for everything
    // Construct needs. Whatever it took before failing has to be rolled back.
    fixture->m_Context.m_Arena.m_End = before + kPortalTraversalBytes + 64;
    EXPECT_EQ(PortalTraversal::Construct(fixture->m_Context, frustum, 0.0f, nullptr), nullptr);
    EXPECT_EQ(fixture->m_Context.m_Arena.m_Cur, before);
    EXPECT_EQ(fixture->Query()->m_ScopeCounter, counter);
    // The real end is restored before the fixture's destructor ends the context.
    fixture->m_Context.m_Arena.m_End = end;
}

// Runs the two records one after the other from the same arena mark, so anything the ray record
// kept would also show up in the flood record's checks.
TEST(QueryState, RayAndFloodRecordsGiveTheirArenaBack)
{
    auto fixture = std::make_unique<QueryFixture>(HandTypedBlockWords());
    QueryFrustum frustum;
    frustum.Reset();
    uint8_t* before = fixture->m_Context.m_Arena.m_Cur;
    int32_t counter = fixture->Query()->m_ScopeCounter;
    const float position[3] = {1, 1, 1};
    RayTraversal* ray = RayTraversal::Construct(fixture->m_Context, position, nullptr, frustum);
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(ray->m_VisitedWords, 1u) << "one bit per cell of the data";
    // The clip range from -1 to 1 is 2 wide and is divided over 128 pixels, so one step is
    // 0.015625.
    EXPECT_NEAR(ray->m_StepX[0], 2.0f / 128.0f, 1e-7f) << "a pixel at the far plane of the identity clip";
    ASSERT_TRUE(ray->SetUpRay());
    // The ray's own allocations are given back before the record's, in the reverse of the order in
    // which they were made.
    ray->ReleaseRay();
    ray->Release();
    EXPECT_EQ(fixture->m_Context.m_Arena.m_Cur, before);
    EXPECT_EQ(fixture->Query()->m_ScopeCounter, counter);

    SphereFloodState* flood = SphereFloodState::Construct(fixture->m_Context);
    ASSERT_NE(flood, nullptr);
    // Construct only makes the record; the flood's working memory comes from this second call,
    // which can fail on its own. The single Release covers both.
    ASSERT_TRUE(flood->Allocate());
    // The block has 2 cells, far below the limit, so the cell count decides.
    EXPECT_EQ(flood->m_StackCapacity, 2u) << "min(cell count, 10000)";
    flood->Release();
    EXPECT_EQ(fixture->m_Context.m_Arena.m_Cur, before);
    EXPECT_EQ(fixture->Query()->m_ScopeCounter, counter);
}

TEST(TreeWalk, CandidateListsKeepIndicesBelowTheObjectCount)
{
    ListFixture input(8), output(8);
    for (int32_t index : {5, 70, 2})
        input.List().Append(index);
    // 70 is not below the object count of 10 and is dropped, while 5 and 2 keep their input order.
    // The last argument is the number of input entries to read.
    BuildCandidateList(&input.List(), output.List(), 10, 3);
    EXPECT_EQ(output.Stored(), (std::vector<int32_t>{5, 2}));
    // Without an input list the candidates are all indices below the object count, here 0 to 2.
    BuildCandidateList(nullptr, output.List(), 3, 0);
    EXPECT_EQ(output.Stored(), (std::vector<int32_t>{0, 1, 2}));
    ListFixture small(2);
    BuildCandidateList(nullptr, small.List(), 5, 0);
    EXPECT_EQ(small.List().m_Count, 5) << "counts past the capacity";
    EXPECT_EQ(small.Stored(), (std::vector<int32_t>{0, 1}));
    // Input and output are the same list, whose entries are 0, 1, 2. Nothing is copied; only the
    // count is set to the 2 passed in, which is why the count travels separately from the list.
    BuildCandidateList(&output.List(), output.List(), 10, 2);
    EXPECT_EQ(output.Stored(), (std::vector<int32_t>{0, 1})) << "a shared array is kept as is";
}

// A start node is accepted if the portal polygon touches its box and the reject flag is clear.
// Each accepted one takes a node from the owner's pool of limited size.
TEST(TreeWalk, StartNodesTakeTileNodesUntilTheOwnerRunsOut)
{
    auto owner = std::make_unique<TileTreeOwner>();
    owner->Reset();
    TreeEntry child{{0, 0, 0}, 1, {1, 1, 1}, 1, kTreeLeaf, 0, 0};
    ExtendedTreeEntry pushed{};
    // Both quads stand upright at a fixed x. At 0.5 the quad cuts through the unit box of the
    // child, and at 5 it passes beside it.
    const float touching[4][3] = {{0.5f, -1, -1}, {0.5f, 2, -1}, {0.5f, 2, 2}, {0.5f, -1, 2}};
    const float beside[4][3] = {{5, -1, -1}, {5, 2, -1}, {5, 2, 2}, {5, -1, 2}};
    EXPECT_TRUE(AcceptStartNode(StartNodeFilter{touching, 0, owner.get()}, child, pushed));
    EXPECT_EQ(pushed.m_Value, 2047u) << "the free list starts at the last node";
    EXPECT_TRUE(owner->m_Nodes[2047].IsLeaf());
    EXPECT_FALSE(AcceptStartNode(StartNodeFilter{beside, 0, owner.get()}, child, pushed));
    EXPECT_FALSE(AcceptStartNode(StartNodeFilter{nullptr, 1, owner.get()}, child, pushed)) << "reject flag";
    // A null polygon skips the overlap test. The value 2046, directly after 2047, also shows that
    // the two rejected calls took no node.
    EXPECT_TRUE(AcceptStartNode(StartNodeFilter{nullptr, 0, owner.get()}, child, pushed));
    EXPECT_EQ(pushed.m_Value, 2046u);
    // Drains the pool; a free index of 0 means empty. Taking the last node is not yet an overflow,
    // only the next request is.
    while (owner->m_FreeNode != 0)
        owner->NewNode();
    EXPECT_EQ(owner->m_Overflow, 0);
    // The child is accepted even with the pool empty. Losing nodes is recorded in m_Overflow and
    // does not stop the walk.
    EXPECT_TRUE(AcceptStartNode(StartNodeFilter{touching, 0, owner.get()}, child, pushed));
    EXPECT_EQ(pushed.m_Value, 0u) << "no free node: node 0";
    EXPECT_EQ(owner->m_Overflow, 1);
    EXPECT_EQ(pushed.m_Entry.m_Node, 1);

    // A leaf losing its leaf state keeps only its pending bit.
    TileNode node{uint16_t(kTileNodeLeaf | kTileNodePending), 77};
    // The second argument selects the side, 1 for left and 2 for right. Setting a child turns the
    // leaf into an inner node, and the 77 it carried must not be read as a right child.
    node.SetChild(5, 1);
    EXPECT_FALSE(node.IsLeaf());
    EXPECT_TRUE(node.IsPending());
    EXPECT_EQ(node.Left(), 5);
    EXPECT_EQ(node.Right(), 0) << "its waiting list is gone";
    node.SetChild(9, 2);
    EXPECT_EQ(node.Right(), 9);
    EXPECT_EQ(node.Left(), 5);
}

// Walks one batch of three spheres through a fully seen, a partly seen and an unseen node. The
// result is the subset that still has to go down.
TEST(TreeWalk, SphereBatchesResolveSpheresInFullySeenNodes)
{
    // Summary: node 1 some and all, node 2 some, node 3 nothing.
    const uint32_t summary = (3u << 2) | (1u << 4);
    ListFixture output(8);
    auto batch = std::make_unique<SphereBatch>();
    batch->Init(&output.List(), &summary);
    batch->m_OutputBase = 100;
    // Sphere 2's box reaches x = 1.4, beyond the unit node, but its centre is inside, and the
    // centre decides whether a fully seen node resolves it.
    const float centres[3][3] = {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, {0.9f, 0.5f, 0.5f}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        memcpy(batch->m_Centres[i], centres[i], sizeof(centres[i]));
        for (int a = 0; a < 3; ++a)
        {
            batch->m_Boxes[i][a] = centres[i][a] - 0.5f;
            batch->m_Boxes[i][3 + a] = centres[i][a] + 0.5f;
        }
        batch->m_Indices[i] = int32_t(i) * 10;
    }
    batch->m_Count = 3;
    TreeEntry entry{{0, 0, 0}, 1, {1, 1, 1}, 1, kTreeLeaf, 0, 0};
    ExtendedTreeEntry pushed{};
    EXPECT_FALSE(AcceptSphereNode(*batch, entry, 0, pushed)) << "an empty parent subset";
    // Node 1 is fully seen: spheres 0 and 2 (centres inside) resolve; sphere 1's box misses.
    EXPECT_FALSE(AcceptSphereNode(*batch, entry, 0b111, pushed));
    // The output is the base plus the stored index: 100 + 0 and 100 + 20.
    EXPECT_EQ(output.Stored(), (std::vector<int32_t>{100, 120}));
    EXPECT_EQ(batch->m_Resolved, 0b101u);
    // Node 2 is partly seen: the unresolved sphere whose box touches goes down.
    entry.m_Node = 2;
    // The new box, 2.5 to 4, encloses sphere 1's box of 2.5 to 3.5.
    entry.m_Min[0] = entry.m_Min[1] = entry.m_Min[2] = 2.5f;
    entry.m_Max[0] = entry.m_Max[1] = entry.m_Max[2] = 4;
    EXPECT_TRUE(AcceptSphereNode(*batch, entry, 0b111, pushed));
    // All three spheres are offered, but 0 and 2 were resolved at node 1, so only bit 1 is left.
    EXPECT_EQ(pushed.m_Value, 0b010u);
    entry.m_Node = 3;
    EXPECT_FALSE(AcceptSphereNode(*batch, entry, 0b111, pushed)) << "nothing seen below";
}

namespace
{
// The hand-typed block with a triangle portal shape at index 9:
// on the plane x = 10 with corners (y, z) (0, 0), (4, 0), (4, 4), and a
// fourth corner (0, 4) that a count of 7 would add.
std::vector<uint32_t> WithTriangleShape()
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    std::vector<uint32_t> shapes(words.begin() + kHandShapes / 4, words.begin() + kHandShapes / 4 + 27);
    // In order: centre (10, 2, 2), plane normal (1, 0, 0) with offset -10, inner radius 0.1 and
    // outer radius 10, then four corners.
    const float extra[21] = {10, 2, 2, 1, 0, 0, -10, 0.1f, 10, 10, 0, 0, 10, 4, 0, 10, 4, 4, 10, 0, 4};
    for (float f : extra)
        shapes.push_back(F(f));
    words[28] = AppendSection(words, shapes);
    return words;
}
} // namespace

TEST(TreeWalk, SpheresReachAxisAlignedAndGeneralPortals)
{
    LoadedBlock block = Load(WithTriangleShape());
    TileLink link{0, nullptr, block.get(), block.get(), 0, 0, 0};
    // Axis x at 0, the rectangle y 0..15, z 0..15 of the data bounds.
    PortalRecord axis{{0, 0, 0x0000FFFF, 0x0000FFFF}};
    // The sphere's centre is 3 in front of the plane x = 0 and over the inside of the rectangle,
    // so the plane distance alone decides.
    const float centre[3] = {-3, 7, 7};
    EXPECT_TRUE(SphereReachesPortal(centre, 3.0f, axis, link, nullptr, nullptr)) << "touching at distance r";
    // Starts at 100 so that a written value can be told from an untouched one. A miss reports
    // distance minus radius, 3 - 2.5 = 0.5.
    float outside = 100;
    EXPECT_FALSE(SphereReachesPortal(centre, 2.5f, axis, link, nullptr, &outside));
    EXPECT_FLOAT_EQ(outside, 0.5f);
    // A hit reports how far the sphere reaches past the portal: radius minus distance, 4 - 3 = 1.
    float inside = 100;
    EXPECT_TRUE(SphereReachesPortal(centre, 4.0f, axis, link, &inside, nullptr));
    EXPECT_FLOAT_EQ(inside, 1.0f);

    // The triangle: over its missing half a sphere misses; the quad of 7 reaches.
    PortalRecord triangle{{0x08000000, 0, 0, (9u << 12) | 6}};
    PortalRecord square{{0x08000000, 0, 0, (9u << 12) | 7}};
    // Both points are 0.5 from the plane, under the radius of 0.6. The first lies beyond the
    // diagonal y = z: its nearest triangle point is sqrt(0.25 + 2) = 1.5 away, while the square
    // lies directly below it.
    const float overMissingHalf[3] = {10.5f, 1, 3}, overTriangle[3] = {10.5f, 3, 1};
    EXPECT_FALSE(SphereReachesPortal(overMissingHalf, 0.6f, triangle, link, nullptr, nullptr));
    EXPECT_TRUE(SphereReachesPortal(overMissingHalf, 0.6f, square, link, nullptr, nullptr));
    EXPECT_TRUE(SphereReachesPortal(overTriangle, 0.6f, triangle, link, nullptr, nullptr));
    const float far[3] = {30, 2, 2};
    // The centres are 20 apart, more than 5 + 10, so the corners need not be looked at.
    EXPECT_FALSE(SphereReachesPortal(far, 5.0f, triangle, link, nullptr, nullptr)) << "beyond the outer radius";
    const float atCentre[3] = {10.2f, 2, 2};
    EXPECT_TRUE(SphereReachesPortal(atCentre, 0.3f, triangle, link, nullptr, nullptr)) << "within the inner radius";
}

TEST(TreeWalk, CursorsStartAtTheRootOrTheGivenEntry)
{
    LoadedBlock block = Load(HandTypedBlockWords());
    const uint8_t* tile = reinterpret_cast<const uint8_t*>(block.get()) + kHandTile;
    auto cursor = std::make_unique<PointCursor>();
    TreeDescription tree = TreeDescription::FromTile(tile);
    const float lo[3] = {0, 0, 0}, hi[3] = {30, 15, 15};
    InitPointCursor(*cursor, tree, lo, hi, PointRecord{{30, 15, 15}, 1}, nullptr);
    ASSERT_EQ(cursor->m_Stack.m_Count, 1u) << "bounds inclusive";
    TreeEntry root = cursor->m_Stack.m_Entries[0];
    EXPECT_EQ(root.m_Node, 0);
    EXPECT_EQ(root.m_Code, kTreeSplitX);
    EXPECT_EQ(root.m_FaceMask, kRootFaceMask);
    EXPECT_EQ(root.m_Max[0], 30.0f);
    // With the flag set, a point outside the root box leaves the stack empty, so the walk has
    // nothing to visit. With the flag clear the root is pushed unchecked.
    InitPointCursor(*cursor, tree, lo, hi, PointRecord{{31, 1, 1}, 1}, nullptr);
    EXPECT_EQ(cursor->m_Stack.m_Count, 0u) << "outside the root with the flag set";
    InitPointCursor(*cursor, tree, lo, hi, PointRecord{{31, 1, 1}, 0}, nullptr);
    EXPECT_EQ(cursor->m_Stack.m_Count, 1u);
    TreeEntry given = root;
    given.m_Node = 2;
    // A given entry is pushed instead of the root and is not tested against the box: this point
    // lies outside and the flag is set, yet the entry is there.
    InitPointCursor(*cursor, tree, lo, hi, PointRecord{{31, 1, 1}, 1}, &given);
    EXPECT_EQ(cursor->m_Stack.m_Entries[0].m_Node, 2);

    auto tileCursor = std::make_unique<TileCursor>();
    InitTileCursor(*tileCursor, tile, 5);
    ASSERT_EQ(tileCursor->m_Stack.m_Count, 1u);
    EXPECT_EQ(tileCursor->m_Tag, 5);
    EXPECT_EQ(tileCursor->m_Stack.m_Entries[0].m_Max[1], 15.0f) << "the root box is the tile's";
    TreeEntry popped;
    EXPECT_TRUE(tileCursor->m_Stack.Pop(popped));
    // An empty stack is reported by the return value, so popping until false is a valid walk loop.
    EXPECT_FALSE(tileCursor->m_Stack.Pop(popped));

    CellExtraTable extras = CellExtraView(tile);
    EXPECT_EQ(extras.m_Data, nullptr) << "the hand-typed tile has no cell extras";
    EXPECT_EQ(extras.m_Count, 0u);
}
