// The block's loading, byte order, statuses and accessors, on the block
// typed by hand (VisibilityTestBlocks.h), and the validator's refusals.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Camera/Visibility/CompactTables.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Camera/Visibility/TileBlock.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"

using namespace visibility_test;

namespace
{
// Serves as both allocator and witness: m_Raws and m_Bases grow in step, so index i pairs what
// malloc returned with the base handed out. Tests read the recorded lists to see what the loader
// asked for and gave back.
class CountingAllocator : public OcclusionAllocator
{
public:
    void* Allocate(size_t bytes, int flags) override
    {
        m_Requested.push_back(bytes);
        m_Flags = flags;
        // Misalign the base on purpose: the start must still be 16-aligned.
        uint8_t* raw = static_cast<uint8_t*>(malloc(bytes + 8));
        m_Raws.push_back(raw);
        m_Bases.push_back(raw + 4);
        return raw + 4;
    }
    void Free(void* memory) override
    {
        m_Freed.push_back(memory);
        for (size_t i = 0; i < m_Bases.size(); ++i)
            if (m_Bases[i] == memory && m_Raws[i] != nullptr)
            {
                free(m_Raws[i]);
                m_Raws[i] = nullptr; // an address malloc hands out again is a new entry
                break;
            }
    }
    std::vector<size_t> m_Requested;
    std::vector<void*> m_Raws, m_Bases, m_Freed;
    // -1 tells a call with flags 0 apart from no call at all.
    int m_Flags = -1;
};

// Delivers at most `limit` bytes in all.
class ShortStream : public OcclusionDataStream
{
public:
    ShortStream(const std::vector<uint8_t>& bytes, size_t limit) : m_Inner(bytes.data(), limit < bytes.size() ? limit : bytes.size()) {}
    size_t Read(void* destination, size_t count) override { return m_Inner.Read(destination, count); }
    MemoryDataStream m_Inner;
};
} // namespace

TEST(OcclusionData, BlockTypedInEitherByteOrderLoadsNativeAndChecksOk)
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::vector<uint8_t> bytes = ToBytes(words, bigEndian);
        // The word holds the version in its low bits, 0x12 = 18. Seen in the other byte order
        // 0xD6000012 becomes 0x120000D6, and this is how a block needing a swap is told apart.
        EXPECT_EQ(CheckOcclusionDataWord(bigEndian ? 0x120000D6u : 0xD6000012u),
                  bigEndian ? kOcclusionDataByteSwapped : kOcclusionDataOk);
        LoadedBlock block = Load(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) & 15, 0u);
        EXPECT_EQ(CheckOcclusionData(block.get()), kOcclusionDataOk);
        EXPECT_EQ(block->m_MagicVersion & 0xFFFF, 18u);
        // Both byte orders must end as the same words, so this also fails if the loader swaps a
        // section twice or leaves one out.
        EXPECT_EQ(memcmp(block.get(), words.data(), kHandBlockBytes), 0) << "every word in native order";
        EXPECT_EQ(GetOcclusionDataSize(block.get()), kHandBlockBytes);
        EXPECT_EQ(ValidateOcclusionData(block.get()), kOcclusionFaultNone);

        EXPECT_EQ(GetObjectCount(block.get()), 2u);
        EXPECT_EQ(GetCellCount(block.get()), 2u);
        EXPECT_EQ(GetDynamicPortalCount(block.get()), 1u);
        EXPECT_EQ(GetPortalStateBytes(block.get()), 4u);
        EXPECT_EQ(GetDynamicPortalUserId(block.get(), 0), 7);
        EXPECT_EQ(GetObjectUserId(block.get(), 1), 1);
        EXPECT_FLOAT_EQ(block->m_Tree.m_BoundsMax[0], 30.0f);
    }
}

TEST(OcclusionData, HandTypedTablesReadThroughTheRuntimeReaders)
{
    LoadedBlock block = Load(HandTypedBlockWords());
    ASSERT_NE(block, nullptr);
    const uint8_t* tile = reinterpret_cast<const uint8_t*>(block.get()) + kHandTile;
    TreeDescription tree = TreeDescription::FromTile(tile);
    EXPECT_EQ(tree.m_NodeCount, 3u);
    EXPECT_EQ(tree.Code(0), kTreeSplitX);
    EXPECT_EQ(tree.LeftChild(0), 1u);
    EXPECT_EQ(tree.RightChild(0), 2u);
    float lo[3] = {0, 0, 0}, hi[3] = {30, 15, 15};
    // The plane lies at x = 10 in a box from 0 to 30, not in the middle at 15, so a reader that
    // merely halved the box would fail here.
    EXPECT_EQ(tree.Split(0, lo, hi), 10.0f);
    CellLocator locator = CellLocator::FromTile(tile);
    float p[3] = {20, 1, 1};
    // FindCell takes a leaf and does not search from the root: x = 20 lies beyond the split at 10,
    // yet leaf 0 still answers with its own cell 0.
    EXPECT_EQ(locator.FindCell(0, p), 0);
    EXPECT_EQ(locator.FindCell(1, p), 1);
    EXPECT_EQ(TileCellCount(tile), 2u);
    EXPECT_TRUE(TileHasCells(tile));
    EXPECT_EQ(TileOpenFaces(tile), 63u);
    const PortalRecord& portal = TilePortals(tile)[0];
    EXPECT_TRUE(portal.IsDynamic());
    EXPECT_EQ(portal.Side(), 1u);
    EXPECT_EQ(portal.TargetCell(), 1u);
    EXPECT_EQ(portal.ReferenceCount(), 1u);
    BitStream runs = BitStream::At(tile, TileWords(tile)[kTileObjectRunsWord]);
    EXPECT_EQ(runs.Read(2, 1), 1u) << "run 1 starts at object 1";
}

TEST(OcclusionData, OlderAndNewerVersionsLoadButCheckAsTooOldAndTooNew)
{
    for (auto [version, status] : {std::pair{17u, kOcclusionDataTooOld}, std::pair{19u, kOcclusionDataTooNew}})
    {
        std::vector<uint32_t> words = HandTypedBlockWords();
        // Only the version changes; the top byte stays, so the word is still recognised and the
        // status is about age rather than format.
        words[0] = 0xD6000000u | version;
        for (bool bigEndian : {false, true})
        {
            LoadedBlock block = Load(ToBytes(words, bigEndian));
            ASSERT_NE(block, nullptr) << version;
            EXPECT_EQ(CheckOcclusionData(block.get()), status);
            EXPECT_EQ(ValidateOcclusionData(block.get()), kOcclusionFaultStatus);
        }
    }
}

TEST(OcclusionData, StatusesOfMissingMisalignedAndDeadBlocks)
{
    EXPECT_EQ(CheckOcclusionData(nullptr), kOcclusionDataMissing);
    EXPECT_EQ(CheckOcclusionDataWord(0x12345678), kOcclusionDataNotRecognised);

    std::vector<uint32_t> words = HandTypedBlockWords();
    alignas(16) static uint8_t storage[kHandBlockBytes + 16];
    // The storage is 16-aligned, so 4 bytes in is certain to be misaligned. The contents are a
    // good block, which leaves alignment as the only reason to refuse it.
    memcpy(storage + 4, words.data(), kHandBlockBytes);
    EXPECT_EQ(CheckOcclusionData(reinterpret_cast<OcclusionData*>(storage + 4)), kOcclusionDataMisaligned);

    // A dead block: its size reads as 0, every check says "not recognised",
    // and the in-place acceptance lets it through without a size check.
    alignas(16) uint32_t dead[48] = {};
    dead[0] = kOcclusionDataDeadWord;
    // A size far larger than the array: the size of 0 expected below shows that this word is
    // ignored once the dead word is in place.
    dead[2] = 1000000;
    OcclusionData* block = reinterpret_cast<OcclusionData*>(dead);
    EXPECT_EQ(GetOcclusionDataSize(block), 0u);
    EXPECT_EQ(CheckOcclusionData(block), kOcclusionDataNotRecognised);
    EXPECT_EQ(CheckOcclusionDataWord(kOcclusionDataDeadWord), kOcclusionDataNotRecognised);
    EXPECT_TRUE(AcceptOcclusionData(block, 12));
    EXPECT_EQ(LoadOcclusionDataFromMemory(dead, sizeof(dead), nullptr), nullptr) << "the loader knows no dead magic";
}

TEST(OcclusionData, ShortBuffersFailAndLongerOnesReadOnlyTheSize)
{
    std::vector<uint8_t> bytes = ToBytes(HandTypedBlockWords(), false);
    EXPECT_EQ(LoadOcclusionDataFromMemory(bytes.data(), bytes.size() - 1, nullptr), nullptr);
    // One byte less than the first three words, which the loader reads to learn the size at word
    // 2.
    EXPECT_EQ(LoadOcclusionDataFromMemory(bytes.data(), 11, nullptr), nullptr);
    ShortStream shortStream(bytes, bytes.size() - 1);
    EXPECT_EQ(LoadOcclusionData(shortStream, nullptr), nullptr);

    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 100, 0xAB);
    MemoryDataStream stream(longer.data(), longer.size());
    LoadedBlock block(LoadOcclusionData(stream, nullptr));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(stream.GetRemaining(), 100u) << "only m_Size bytes are read";
    EXPECT_EQ(GetOcclusionDataSize(block.get()), kHandBlockBytes);
}

TEST(OcclusionData, GivenAllocatorServesTheBlockAndItsRelease)
{
    std::vector<uint8_t> bytes = ToBytes(HandTypedBlockWords(), true);
    CountingAllocator allocator;
    OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), &allocator);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(allocator.m_Requested.size(), 1u);
    EXPECT_EQ(allocator.m_Requested[0], kHandBlockBytes + 20);
    EXPECT_EQ(allocator.m_Flags, 0);
    uint8_t* base = static_cast<uint8_t*>(allocator.m_Bases[0]);
    uint32_t distance;
    memcpy(&distance, reinterpret_cast<uint8_t*>(block) - 4, 4);
    // The four bytes before the block hold the distance back to the allocator's base, which lets
    // the release find the pointer to give back. With a base 4 past a 16-byte boundary the
    // distance is 12, since 4 + 12 = 16 and the next fit, 28, would exceed the 20 extra bytes.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(block) - distance, base);
    EXPECT_GE(distance, 5u);
    EXPECT_LE(distance, 20u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) & 15, 0u);
    FreeOcclusionData(block, &allocator);
    ASSERT_EQ(allocator.m_Freed.size(), 1u);
    EXPECT_EQ(allocator.m_Freed[0], base);
    FreeOcclusionData(nullptr, &allocator);
    EXPECT_EQ(allocator.m_Freed.size(), 1u);

    // A refused block (announcing more than the stream holds) goes back too.
    ShortStream shortStream(bytes, bytes.size() - 4);
    // The memory is taken before the body is read, so a failed read has to hand it back. Without
    // that release the second entry in m_Freed would be missing.
    EXPECT_EQ(LoadOcclusionData(shortStream, &allocator), nullptr);
    EXPECT_EQ(allocator.m_Freed.size(), 2u);
}

// The acceptance compared m_Size with itself; it now compares it with the
// bytes read, and refuses a size that cannot even hold the words read.
TEST(OcclusionData, AcceptanceComparesTheSizeWithTheBytesRead)
{
    alignas(16) std::vector<uint32_t> words = HandTypedBlockWords();
    LoadedBlock block = Load(words);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AcceptOcclusionData(block.get(), kHandBlockBytes));
    EXPECT_FALSE(AcceptOcclusionData(block.get(), kHandBlockBytes - 4));
    std::vector<uint32_t> tiny = words;
    // Word 2 is the size. 8 is less than the 12 bytes of header already read, so a remaining count
    // of 8 - 12 would wrap to a huge number in unsigned arithmetic.
    tiny[2] = 8;
    std::vector<uint8_t> bytes = ToBytes(tiny, false);
    MemoryDataStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(LoadOcclusionData(stream, nullptr), nullptr);
    EXPECT_EQ(stream.GetRemaining(), bytes.size() - 12) << "nothing read past the header";
}

TEST(OcclusionData, PortalStateBytesRoundUpToWords)
{
    alignas(16) uint32_t header[48] = {};
    OcclusionData* block = reinterpret_cast<OcclusionData*>(header);
    // One bit per portal, rounded up to 32-bit words: 32 portals fill one word, 4 bytes, and the
    // 33rd opens a second, 8 bytes.
    for (auto [portals, bytes] : {std::pair{0u, 0u}, {1u, 4u}, {32u, 4u}, {33u, 8u}})
    {
        block->m_DynamicPortalCount = portals;
        EXPECT_EQ(GetPortalStateBytes(block), bytes) << portals;
    }
    block->m_ObjectRemapOffset = 0x40;
    EXPECT_EQ(GetObjectUserId(block, 0), -1);
}

namespace
{
// A block the loader refuses is reported as a status fault too, so a case expecting any other
// fault must still load: its size word must not exceed the bytes given.
OcclusionDataFault ValidateWords(const std::vector<uint32_t>& words)
{
    LoadedBlock block = Load(words);
    if (block == nullptr)
        return kOcclusionFaultStatus;
    return ValidateOcclusionData(block.get());
}

// Takes a byte offset from the start of the tile, which must be a multiple of 4. The reference
// points into the vector, so it is lost once AppendSection makes the vector reallocate; append
// first, then patch.
uint32_t& TileWord(std::vector<uint32_t>& words, uint32_t offsetInTile) { return words[(kHandTile + offsetInTile) / 4]; }

// The hand-typed tile with a new tree of these codes (every split in the
// middle) and 2-bit leaf entries naming cell 0.
std::vector<uint32_t> WithTileTree(const std::vector<uint32_t>& codes, const std::vector<uint32_t>& directory)
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    uint32_t n = uint32_t(codes.size());
    uint32_t codesOffset = AppendSection(words, directory);
    // A binary tree of n nodes has (n + 1) / 2 leaves. For 21 codes that is 11 leaves and 22 bits
    // of entries, rounded up to one word of zeros, so every leaf names cell 0.
    uint32_t leaves = (n + 1) / 2;
    uint32_t entriesOffset = AppendSection(words, std::vector<uint32_t>((2 * leaves + 31) / 32, 0));
    // Node count from bit 5 up, entry width in bits below it: 21 nodes give (21 << 5) | 2 = 674.
    TileWord(words, 6 * 4) = (n << 5) | 2;
    TileWord(words, 7 * 4) = codesOffset - kHandTile;
    TileWord(words, 8 * 4) = entriesOffset - kHandTile;
    TileWord(words, 9 * 4) = 0;
    return words;
}
} // namespace

TEST(OcclusionDataValidator, RefusesEachFaultOfTheHandTypedBlock)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint32_t>&)> edit;
        OcclusionDataFault fault;
    };
    // In the first case m_Size is set to 160 = 40 * 4 to match the shortened vector, so the block
    // loads and the validator gets to see it. In the leaf entry case the entries become 3 bits
    // wide, and 0x18 = 0b011000 reads as 0 for leaf 0 and 3 for leaf 1, past the tile's 2 cells.
    const Case cases[] = {
        {"size below the header", [](auto& w) { w.resize(40); w[2] = 160; }, kOcclusionFaultSizeBelowHeader},
        {"object boxes past m_Size", [](auto& w) { w[17] = kHandBlockBytes - 24; }, kOcclusionFaultSection},
        {"misaligned section", [](auto& w) { w[17] = kHandObjectBoxes + 2; }, kOcclusionFaultSection},
        {"tile table entry past m_Size", [](auto& w) { w[kHandTileTable / 4] = kHandBlockBytes - 8; }, kOcclusionFaultSection},
        {"cell portal range past the block", [](auto& w) { TileWord(w, kHandTileCells + 4) = 100000; }, kOcclusionFaultSection},
        {"global portal range", [](auto& w) { w[kHandGlobalCells / 4] = 0x10000000; }, kOcclusionFaultSection},
        {"huge object count", [](auto& w) { w[16] = 0xFFFFFFFF; }, kOcclusionFaultSection},
        {"node count not the tree's", [](auto& w) { w[36] = 2; }, kOcclusionFaultNodeCount},
        {"all-zero path row", [](auto& w) { w[kHandPaths / 4] = 0; }, kOcclusionFaultPathRow},
        {"path width 65", [](auto& w) { w[37] = 65; }, kOcclusionFaultPathRow},
        {"tile tree of two nodes", [](auto& w) { TileWord(w, 6 * 4) = (2 << 5) | 2; }, kOcclusionFaultTreeShape},
        {"leaf entry past the cells", [](auto& w) { TileWord(w, 6 * 4) = (3 << 5) | 3; TileWord(w, kHandTileEntries) = 0x18; }, kOcclusionFaultIndex},
        {"portal into cell 5", [](auto& w) { TileWord(w, kHandTilePortals + 4) = 0x00055555; }, kOcclusionFaultIndex},
        {"portal into tile 3", [](auto& w) { TileWord(w, kHandTilePortals) = 0x28000003; }, kOcclusionFaultIndex},
        {"portal axis 3", [](auto& w) { TileWord(w, kHandTilePortals + 16) |= 0xC0000000u; }, kOcclusionFaultIndex},
        {"dynamic reference past the portals", [](auto& w) { w[kHandReferences / 4] = 1; }, kOcclusionFaultIndex},
        {"cell's global index past the cells", [](auto& w) { TileWord(w, kHandTileCells + 16) = 2; }, kOcclusionFaultIndex},
        {"object run past the objects", [](auto& w) { w[16] = 1; }, kOcclusionFaultIndex},
        {"global portal into cell 9", [](auto& w) { w[kHandGlobalPortals / 4] = 0x28000009; }, kOcclusionFaultIndex},
        {"general shape of 2 triples", [](auto& w) { w[kHandGlobalPortals / 4 + 3] = 0x2002; }, kOcclusionFaultIndex},
        {"tile of 2048 cells", [](auto& w) { TileWord(w, 13 * 4) = 0x08000800; }, kOcclusionFaultIndex},
        {"cell runs without extras", [](auto& w) { TileWord(w, kHandTileCells + 20) = 1; }, kOcclusionFaultIndex},
        {"decreasing first-cell table", [](auto& w) { w[kHandNodeCellStarts / 4] = 3; }, kOcclusionFaultIndex},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> words = HandTypedBlockWords();
        c.edit(words);
        EXPECT_EQ(ValidateWords(words), c.fault) << c.name;
    }
    EXPECT_EQ(ValidateWords(HandTypedBlockWords()), kOcclusionFaultNone);
}

TEST(OcclusionDataValidator, RefusesTreesDeeperThanTheCursorStacksAndBadDirectories)
{
    // A chain adds one level with each inner node: 39 are taken and 40 are refused, so the two
    // cases pin the limit from both sides.
    std::vector<uint32_t> deepest = ChainCodes(39);
    EXPECT_EQ(ValidateWords(WithTileTree(deepest, CodesAndDirectory(deepest))), kOcclusionFaultNone);
    std::vector<uint32_t> tooDeep = ChainCodes(40);
    EXPECT_EQ(ValidateWords(WithTileTree(tooDeep, CodesAndDirectory(tooDeep))), kOcclusionFaultTreeDepth);

    // 21 codes: one level-3 directory entry, the inner nodes before position
    // 16 (node 0 and the odd positions 1 to 15).
    std::vector<uint32_t> codes = ChainCodes(10);
    std::vector<uint32_t> directory = CodesAndDirectory(codes);
    ASSERT_EQ(directory.size(), 3u);
    EXPECT_EQ(directory[2] & 0xFF, 9u);
    EXPECT_EQ(ValidateWords(WithTileTree(codes, directory)), kOcclusionFaultNone);
    directory[2] = 8;
    EXPECT_EQ(ValidateWords(WithTileTree(codes, directory)), kOcclusionFaultRankDirectory);
    // A code changed behind a correct directory: the count no longer agrees.
    directory = CodesAndDirectory(codes);
    directory[0] |= 3u << 2; // node 1 becomes a leaf
    // Node 1 as a leaf closes the tree early and also lowers the count of inner nodes from 9 to 8.
    // More than one check can catch this, so the test asks only for some fault.
    EXPECT_NE(ValidateWords(WithTileTree(codes, directory)), kOcclusionFaultNone);
}

namespace
{
// Leaf 1 of the hand-typed tile names plane-tree node 0; the plane x = 20.
std::vector<uint32_t> WithPlaneTree(const std::vector<uint32_t>& nodes)
{
    std::vector<uint32_t> words = HandTypedBlockWords();
    uint32_t nodesOffset = AppendSection(words, nodes);
    // A plane is (a, b, c, d) with the distance a*x + b*y + c*z + d, here x - 20.
    uint32_t planesOffset = AppendSection(words, {F(1), F(0), F(0), F(-20)});
    TileWord(words, kTilePlaneTreeNodesWord * 4) = nodesOffset - kHandTile;
    TileWord(words, kTilePlanesWord * 4) = planesOffset - kHandTile;
    TileWord(words, kHandTileEntries) = 0x8; // leaf 0 cell 0; leaf 1 = 0b10, plane-tree node 0
    return words;
}
} // namespace

TEST(OcclusionDataValidator, PlaneTreesMustBeTreesWithoutCycles)
{
    // Node 0: negative side node 1, positive side cell 1; node 1: both cell 0.
    std::vector<uint32_t> tree = {kPlaneTreePositiveIsCell, 1u | (1u << 16),
                                  kPlaneTreeNegativeIsCell | kPlaneTreePositiveIsCell, 0u};
    // Each node takes two words: flags and plane index first, then the negative child in the low
    // 16 bits and the positive one in the high 16. A flag makes that child a cell instead of a
    // node.
    std::vector<uint32_t> words = WithPlaneTree(tree);
    ASSERT_EQ(ValidateWords(words), kOcclusionFaultNone);
    LoadedBlock block = Load(words);
    CellLocator locator = CellLocator::FromTile(reinterpret_cast<const uint8_t*>(block.get()) + kHandTile);
    float below[3] = {15, 1, 1}, on[3] = {20, 1, 1}, nan[3] = {NAN, 1, 1};
    // The 2-bit entry 0b10 is widened so that its top bit, the plane-tree mark, becomes bit 31;
    // the node index 0 fills the rest.
    EXPECT_EQ(locator.GridEntry(1), int32_t(0x80000000u));
    EXPECT_EQ(locator.FindCell(1, below), 0);
    EXPECT_EQ(locator.FindCell(1, on), 1) << "a point on the plane goes to the positive side";
    // Ordered comparisons with NaN are false, so a negative side taken only for a distance below
    // zero leaves the positive one.
    EXPECT_EQ(locator.FindCell(1, nan), 1) << "not a number goes to the positive side";
    EXPECT_TRUE(locator.SubtreeHasCell(0, 0));
    EXPECT_TRUE(locator.SubtreeHasCell(0, 1));

    std::vector<uint32_t> cycle = {kPlaneTreePositiveIsCell, 1u | (1u << 16), 0u, 0u}; // node 1 -> node 0
    EXPECT_EQ(ValidateWords(WithPlaneTree(cycle)), kOcclusionFaultPlaneTree);
    std::vector<uint32_t> self = {kPlaneTreePositiveIsCell, 0u | (1u << 16)};
    EXPECT_EQ(ValidateWords(WithPlaneTree(self)), kOcclusionFaultPlaneTree);
    std::vector<uint32_t> shared = {0u, 1u | (1u << 16), kPlaneTreeNegativeIsCell | kPlaneTreePositiveIsCell, 0u};
    // A walk would still end here, as node 1 leads to cells; the tree is refused because a node
    // may have only one parent.
    EXPECT_EQ(ValidateWords(WithPlaneTree(shared)), kOcclusionFaultPlaneTree) << "node 1 under both sides of node 0";
    std::vector<uint32_t> pastCells = {kPlaneTreeNegativeIsCell | kPlaneTreePositiveIsCell, 5u << 16};
    EXPECT_EQ(ValidateWords(WithPlaneTree(pastCells)), kOcclusionFaultIndex);
    std::vector<uint32_t> farPlane = {kPlaneTreeNegativeIsCell | kPlaneTreePositiveIsCell | 1000, 0u};
    // Plane index 1000 asks for planes far past the one appended. This counts as a section out of
    // bounds, while cell 5 above was an index fault.
    EXPECT_EQ(ValidateWords(WithPlaneTree(farPlane)), kOcclusionFaultSection);
    // A chain of 300 nodes is deeper than the walks take.
    std::vector<uint32_t> chain;
    for (uint32_t n = 0; n < 300; ++n)
        chain.insert(chain.end(), {kPlaneTreePositiveIsCell, (n + 1) | (1u << 16)});
    // Closes the chain with a node of two cells, so all 301 nodes form a proper tree and depth is
    // the only reason left to refuse it.
    chain.insert(chain.end(), {kPlaneTreeNegativeIsCell | kPlaneTreePositiveIsCell, 0u});
    EXPECT_EQ(ValidateWords(WithPlaneTree(chain)), kOcclusionFaultPlaneTree);
}
