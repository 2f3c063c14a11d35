// The scratch arena and the bit-packed tables: bit reads across words, the
// rank directory against a naive count, leaf entries and tree summaries.

#include <gtest/gtest.h>

#include <random>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/ScratchArena.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"

using namespace visibility_test;

// The arena is a bump pointer, so these checks follow m_Cur through misaligned starts, exact fits
// and refused sizes.
TEST(ScratchArena, AllocationsAreWholeSixteenByteStepsAndFailWithoutMoving)
{
    alignas(16) uint8_t buffer[128 + 16];
    ScratchArena arena;
    // Starting at buffer + 1 forces the rounding. The start moves to buffer + 16 while the end
    // stays at buffer + 113, so 97 bytes are free: the end is not rounded.
    arena.Init(buffer + 1, buffer + 1 + 112, nullptr);
    EXPECT_EQ(arena.m_Begin, buffer + 16) << "the start is rounded up to 16 bytes";
    EXPECT_EQ(arena.GetFree(), 97u);

    uint8_t* a = static_cast<uint8_t*>(arena.Allocate(1));
    uint8_t* b = static_cast<uint8_t*>(arena.Allocate(16));
    EXPECT_EQ(b - a, 16) << "1 byte takes 16";
    EXPECT_EQ(arena.m_Cur - b, 16) << "16 bytes take 16";
    // Releasing a moves the cursor back to a, which gives up b as well. Blocks are not freed one
    // by one.
    arena.Release(a);
    EXPECT_EQ(arena.m_Cur, a);

    arena.Init(buffer, buffer + 64, nullptr);
    EXPECT_EQ(arena.Allocate(65), nullptr);
    EXPECT_EQ(arena.m_Cur, arena.m_Begin) << "a failed allocation leaves cur unchanged";
    EXPECT_NE(arena.Allocate(64), nullptr) << "ending exactly at end fits";
    EXPECT_EQ(arena.Allocate(1), nullptr);
    EXPECT_EQ(arena.GetFree(), 0u);
    // Rounding SIZE_MAX up to a multiple of 16 wraps to 0, and a request for 0 bytes would seem to
    // fit even this full arena.
    EXPECT_EQ(arena.Allocate(SIZE_MAX), nullptr) << "a size that wraps when rounded";

    // Subtracting the pointers here gives -64, which as an unsigned size would look like a huge
    // free space.
    arena.Init(buffer + 64, buffer, nullptr);
    EXPECT_EQ(arena.GetFree(), 0u) << "an end before the start leaves the arena empty";
}

TEST(ScratchArena, CountedBlocksAndSectionViewsRewindArenaAndCounter)
{
    alignas(16) uint8_t buffer[256];
    ScratchArena arena;
    arena.Init(buffer, buffer + sizeof(buffer), nullptr);
    // The returned pointer is to the elements, 16 bytes past the block's start. Five elements of 4
    // bytes end at 36, which rounds up to 48.
    uint32_t* counted = arena.AllocateCounted(5, 4);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(counted) - buffer, 16);
    EXPECT_EQ(CountedBlockCount(counted), 5u);
    EXPECT_EQ(arena.m_Cur - buffer, 48) << "16-byte header + 20 bytes rounded";

    // A nonzero start shows that releasing a view restores the counter's earlier value and does
    // not clear it.
    int32_t counter = 3;
    const uint32_t table[4] = {10, 20, 30, 40};
    uint8_t* before = arena.m_Cur;
    // The last two arguments are the stride in bytes and the element count. With stride 8, element
    // 1 is table[2] = 30; the inner view starts at table[1] with stride 4, so its element 2 is
    // table[3] = 40.
    SectionView* outer = CreateSectionView(arena, counter, table, 8, 2);
    SectionView* inner = CreateSectionView(arena, counter, table + 1, 4, 3);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(*outer->Element<uint32_t>(1), 30u);
    EXPECT_EQ(*inner->Element<uint32_t>(2), 40u);
    ReleaseSectionView(outer); // releasing the outer view rewinds both
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(arena.m_Cur, before);
    ReleaseSectionView(nullptr);
    // Takes the element pointer but rewinds to the header before it, so the cursor is back at the
    // buffer's start.
    arena.ReleaseCounted(counted);
    EXPECT_EQ(arena.m_Cur, buffer);

    EXPECT_EQ(arena.AllocateCounted(100, 4), nullptr);
    // Sixteen bytes are too few for a view's own record, whatever the size of the table it refers
    // to.
    arena.Init(buffer, buffer + 16, nullptr);
    EXPECT_EQ(CreateSectionView(arena, counter, table, 4, 4), nullptr);
}

TEST(CompactTables, BitReadsSpanWordsAndFiveBitLeafEntriesDecode)
{
    // 5-bit entries: entry 6 is bits 30-34 (word 0 bits 30-31, word 1 bits
    // 0-2), entry 7 bits 35-39 (word 1 bits 3-7).
    uint32_t words[2] = {0, 0};
    words[0] |= 0x2u << 30;           // entry 6 low bits 0b10
    words[1] |= 0x5u;                 // entry 6 high bits 0b101 -> 0b10110
    words[1] |= 0x13u << 3;           // entry 7 = 0b10011
    BitStream stream = BitStream::At(words, 0);
    EXPECT_EQ(stream.Read(6 * 5, 5), 0x16u);
    EXPECT_EQ(stream.Read(7 * 5, 5), 0x13u);
    EXPECT_EQ(stream.Read(0, 0), 0u);
    EXPECT_EQ(BitStream::At(words, 0, 30).Read(0, 2), 2u) << "the bias moves the first bit";

    // The same stream as a tile's leaf entries.
    alignas(16) uint32_t tile[32] = {};
    // The low five bits of this word hold the entry width, here 5.
    tile[6] = (15u << 5) | 5;
    // The offset is in bytes from the tile's start: 64 / 4 = word 16.
    tile[8] = 64; // the leaf entries at word 16
    // Entry 8 is bits 40-44, so bits 8-12 of word 1. It has to be set before the copy into the
    // tile below.
    words[1] |= 0x1Fu << 8; // entry 8 = 0b11111
    memcpy(&tile[16], words, 8);
    CellLocator locator = CellLocator::FromTile(reinterpret_cast<const uint8_t*>(tile));
    EXPECT_EQ(locator.m_EntryBits, 5u);
    // The entry's top bit marks a plane-tree node and moves to bit 31; the low four bits, 0b0011,
    // stay as the index. All ones must be told apart first, or entry 8 would read as node 15.
    EXPECT_EQ(locator.GridEntry(7), int32_t(0x80000003u)) << "0b10011 is plane-tree node 3";
    EXPECT_EQ(locator.GridEntry(8), -1) << "all ones is no cell";
    EXPECT_EQ(locator.GridEntry(0), 0);
    // Offset 0 means there are no leaf entries. The lookup must end before it needs the position,
    // which is null here.
    tile[8] = 0;
    EXPECT_EQ(CellLocator::FromTile(reinterpret_cast<const uint8_t*>(tile)).FindCell(0, nullptr), -1)
        << "without leaf entries nothing is found";
}

TEST(CompactTables, TreeRankAgreesWithANaiveCountOverTwoHundredThousandCodes)
{
    const uint32_t n = 200000;
    std::mt19937 random(71);
    std::vector<uint32_t> codes(n);
    // The codes need not form a valid tree, since rank depends just on how many inner codes come
    // before. About two in five are leaves, and the fixed seed makes the sequence repeatable.
    for (uint32_t& code : codes)
        code = random() % 5 < 2 ? uint32_t(kTreeLeaf) : uint32_t(random() % 3);
    std::vector<uint32_t> table = CodesAndDirectory(codes);
    ASSERT_EQ(table.size(), TreeCodeWords(n) + RankDirectoryWords(n));
    TreeDescription tree{};
    tree.m_NodeCount = n;
    tree.m_Codes = table.data();
    // The directory directly follows the packed codes in the same table.
    tree.m_Directory = table.data() + TreeCodeWords(n);
    uint32_t inner = 0;
    for (uint32_t node = 0; node < n; ++node)
    {
        // Counted before the comparison because a node's rank includes the node itself.
        inner += codes[node] != kTreeLeaf ? 1 : 0;
        ASSERT_EQ(tree.Code(node), codes[node]) << node;
        ASSERT_EQ(TreeRank(tree, node), inner) << node;
    }

    // Below position 16 the directory is not read at all.
    RankDirectory none{nullptr, n};
    // Sixteen 2-bit codes fill one 32-bit word, so ranks there come from the codes alone. This
    // lets the small trees below do without a directory.
    for (uint32_t p = 0; p < 16; ++p)
        EXPECT_EQ(none.Lookup(p), 0u);

    // The root alone: a leaf ranks 0; an inner root ranks 1, children 1 and 2.
    uint32_t leafRoot = kTreeLeaf, innerRoot = kTreeSplitY | (kTreeLeaf << 2) | (kTreeLeaf << 4);
    TreeDescription small{1, &leafRoot, nullptr, nullptr, 0, 4, 0};
    EXPECT_EQ(TreeRank(small, 0), 0u);
    small = TreeDescription{3, &innerRoot, nullptr, nullptr, 0, 4, 0};
    EXPECT_EQ(TreeRank(small, 0), 1u);
    // Children sit at 2 * rank - 1 and 2 * rank, so rank 1 gives nodes 1 and 2.
    EXPECT_EQ(small.LeftChild(0), 1u);
    EXPECT_EQ(small.RightChild(0), 2u);
    // Only y has its middle at 2, from (-2 + 6) / 2; x and z would give 0.5, so a wrong axis
    // shows.
    float lo[3] = {0, -2, 0}, hi[3] = {1, 6, 1};
    EXPECT_EQ(small.Split(0, lo, hi), 2.0f) << "without explicit splits the middle of the box on the axis";
}

TEST(CompactTables, TreeSummaryMarksSomeAndAllFlaggedLeaves)
{
    // Root split, leaf 1; node 2 split with leaves 3 and 4.
    uint32_t codes = kTreeSplitX | (kTreeLeaf << 2) | (kTreeSplitZ << 4) | (kTreeLeaf << 6) | (kTreeLeaf << 8);
    TreeDescription tree{5, &codes, nullptr, nullptr, 0, 4, 0};
    // Half-open ranges of flag indices, one per node: leaf 1 covers flags 0 and 1, leaf 3 covers 2
    // and 3, leaf 4 none. The inner nodes' results come from their children.
    const uint32_t ranges[5][2] = {{0, 0}, {0, 2}, {0, 0}, {2, 4}, {4, 4}};
    const uint32_t flags = 0x7; // 0, 1, 2 set; 3 clear
    uint32_t summary = 0;
    bool some = false, all = false;
    BuildTreeSummary(tree, 0, &flags, ranges, &summary, some, all);
    EXPECT_TRUE(some);
    EXPECT_FALSE(all);
    // Bit 0 says some flag is set, bit 1 that all are.
    EXPECT_EQ(TreeSummaryBits(&summary, 1), 3u) << "both flags set";
    EXPECT_EQ(TreeSummaryBits(&summary, 3), 1u) << "one of two set";
    EXPECT_EQ(TreeSummaryBits(&summary, 4), 0u) << "an empty range is neither";
    EXPECT_EQ(TreeSummaryBits(&summary, 2), 1u) << "some below, not all";
    // The root joins 3 from leaf 1 with 1 from node 2: some but not all, matching the two output
    // booleans.
    EXPECT_EQ(TreeSummaryBits(&summary, 0), 1u);
}
