#pragma once

// The baked occlusion-culling data of a scene: one self-contained block that
// the visibility runtime reads in place, through byte offsets from the block
// start. Nothing is unpacked at load; a block stored in the other byte order
// is swapped word by word in place.
//
// Contract:
// - The loaders report every failure (short header, unknown magic, failed
//   allocation, short read, a size larger than the bytes present) as null and
//   write no message. A loaded block still carries its version: the caller
//   runs CheckOcclusionData and then ValidateOcclusionData
//   (OcclusionDataValidator.h) before any table is read, and frees a refused
//   block with FreeOcclusionData.
// - The accessors below read header words and the two user-id tables only;
//   they assume a block that passed both checks.
// - A block starts on a 16-byte boundary; the 32-bit word before its start
//   holds the distance from the allocation's base, which the free uses.
// - Any thread; nothing here keeps state.
//
// The layouts the format leaves open are settled in OcclusionDataFormat.md.

#include <cstddef>
#include <cstdint>

enum : uint32_t
{
    kOcclusionDataMagic = 0xD600,
    kOcclusionDataVersion = 18,
    // Word 0 of a dead block: its size reads as 0 and every status check
    // reports it as not recognised.
    kOcclusionDataDeadWord = 0xBAADC0DE,
};

// A binary space tree over a box (11 words). The first 11 words of every tile
// data block; the block's top-level tree keeps the same fields in header
// words 5-15 (there words 13 and 14 are not read and every node has a split
// position). Offsets are relative to the structure holding the header.
struct TreeHeader
{
    float m_BoundsMin[3];
    float m_BoundsMax[3];
    uint32_t m_TreeBits; // node count << 5, leaf-entry bit width in bits 0-4 (tiles)
    uint32_t m_TreeCodesOffset;
    uint32_t m_LeafEntryOffset;
    uint32_t m_SplitCount; // nodes with an explicit split position (tiles)
    uint32_t m_TreeSplitOffset;
};
static_assert(sizeof(TreeHeader) == 44, "a tree header is 11 words");

// The block's header words (47 words; the sections follow).
struct OcclusionData
{
    uint32_t m_MagicVersion; // 0: magic 0xD600 in the high half, version in the low half
    uint32_t m_HeaderWord1;  // 1: copied with the header, not read
    uint32_t m_Size;         // 2: total length in bytes, header included
    float m_DistanceScale;   // 3
    uint32_t m_HeaderWord4;
    TreeHeader m_Tree; // 5-15
    uint32_t m_ObjectCount;        // 16
    uint32_t m_ObjectBoundsOffset; // 17: 24-byte boxes
    uint32_t m_ObjectExtraOffset;  // 18: optional 32-byte distance records
    uint32_t m_ObjectRemapOffset;  // 19: non-zero -> object user ids answer -1
    uint32_t m_ObjectUserIdOffset; // 20: int32 user ids
    uint32_t m_HeaderWords21[5];
    uint32_t m_DynamicPortalCount;        // 26
    uint32_t m_DynamicPortalUserIdOffset; // 27
    uint32_t m_PortalShapeOffset;         // 28: float triples
    uint32_t m_HeaderWord29;
    uint32_t m_DynamicPortalRefOffset; // 30: int32 dynamic-portal indices
    uint32_t m_CellCount;              // 31
    uint32_t m_CellRecordOffset;       // 32: 20-byte global cell records
    uint32_t m_CellPortalOffset;       // 33: 16-byte global portal records
    uint32_t m_NodeCellStartOffset;    // 34: m_NodeCount + 1 int32
    uint32_t m_HeaderWord35;
    uint32_t m_NodeCount;        // 36: rows of the path matrix
    uint32_t m_PathCodeBits;     // 37
    uint32_t m_PathCodeOffset;   // 38
    uint32_t m_NodeRefineOffset; // 39: one float per top-level node
    uint32_t m_TileOffsetTable;  // 40: one int32 per top-level node, 0 = no tile data
    uint32_t m_HeaderWords41[4];
    uint32_t m_CollectionWord45; // 45, 46: only with block collections
    uint32_t m_CollectionWord46;
};
static_assert(sizeof(OcclusionData) == 188, "the header is 47 words");
static_assert(offsetof(OcclusionData, m_Tree) == 0x14 && offsetof(OcclusionData, m_ObjectCount) == 0x40 &&
                  offsetof(OcclusionData, m_DynamicPortalCount) == 0x68 && offsetof(OcclusionData, m_CellCount) == 0x7C &&
                  offsetof(OcclusionData, m_NodeCount) == 0x90 && offsetof(OcclusionData, m_TileOffsetTable) == 0xA0 &&
                  offsetof(OcclusionData, m_CollectionWord46) == 0xB8,
              "header words at their byte offsets");

enum : uint32_t
{
    kOcclusionHeaderBytes = sizeof(OcclusionData),
    kObjectBoundsBytes = 24,
    kObjectExtraBytes = 32,
    kGlobalCellBytes = 20,
    kPortalRecordBytes = 16,
    kTileCellBytes = 36,
    kCellExtraBytes = 8,
    kPlaneTreeNodeBytes = 8,
    kPlaneBytes = 16,
};

enum OcclusionDataStatus
{
    kOcclusionDataOk = 0,
    kOcclusionDataMissing = 1,
    kOcclusionDataNotRecognised = 2,
    kOcclusionDataTooOld = 3,
    kOcclusionDataTooNew = 4,
    kOcclusionDataByteSwapped = 5,
    kOcclusionDataMisaligned = 6,
};

// Where a block's bytes come from.
class OcclusionDataStream
{
public:
    virtual ~OcclusionDataStream() = default;
    // Delivers up to byteCount bytes; a null destination skips them.
    // Returns the number of bytes delivered.
    virtual size_t Read(void* destination, size_t byteCount) = 0;
};

class MemoryDataStream : public OcclusionDataStream
{
public:
    MemoryDataStream(const void* bytes, size_t byteCount) : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Remaining(byteCount) {}
    size_t Read(void* destination, size_t byteCount) override;
    size_t GetRemaining() const { return m_Remaining; }

private:
    const uint8_t* m_Bytes;
    size_t m_Remaining;
};

// The memory a block lives in; without one the C runtime's malloc and free serve.
class OcclusionAllocator
{
public:
    virtual ~OcclusionAllocator() = default;
    virtual void* Allocate(size_t byteCount, int flags) = 0;
    virtual void Free(void* memory) = 0;
};

OcclusionData* LoadOcclusionData(OcclusionDataStream& stream, OcclusionAllocator* allocator);
OcclusionData* LoadOcclusionDataFromMemory(const void* bytes, size_t byteCount, OcclusionAllocator* allocator);

// The in-place acceptance of a block whose sizeRead bytes are in memory:
// swaps a byte-swapped block to native order, then accepts a dead block, a
// version 0 or 1 block, or one whose m_Size is at least its first three words
// and at most sizeRead.
bool AcceptOcclusionData(OcclusionData* block, size_t sizeRead);

OcclusionDataStatus CheckOcclusionData(const OcclusionData* block);
OcclusionDataStatus CheckOcclusionDataWord(uint32_t word0);
uint32_t GetOcclusionDataSize(const OcclusionData* block);
void FreeOcclusionData(OcclusionData* block, OcclusionAllocator* allocator);

// Reverses the bytes of each whole 32-bit word; a trailing part is left alone.
void SwapOcclusionDataWords(void* bytes, size_t byteCount);

inline uint32_t GetObjectCount(const OcclusionData* block) { return block->m_ObjectCount; }
inline uint32_t GetCellCount(const OcclusionData* block) { return block->m_CellCount; }
inline uint32_t GetDynamicPortalCount(const OcclusionData* block) { return block->m_DynamicPortalCount; }
inline uint32_t GetPortalStateBytes(const OcclusionData* block) { return ((block->m_DynamicPortalCount + 31) >> 5) * 4; }
int32_t GetDynamicPortalUserId(const OcclusionData* block, uint32_t dynamicPortal);
int32_t GetObjectUserId(const OcclusionData* block, uint32_t object);

// A table of the block (or of a tile block) at a byte offset; null for offset 0.
template <typename T>
inline const T* OcclusionTable(const void* base, uint32_t offset)
{
    return offset == 0 ? nullptr : reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + offset);
}
