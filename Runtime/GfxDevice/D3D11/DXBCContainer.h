#pragma once

// The shader bytecode container that Direct3D 11 takes: a "DXBC" header with
// a checksum, a table of chunk offsets, then the chunks (four-character code,
// data size, data). The fixed-function builder writes containers, the fog
// patching of compiled programs parses one into chunks and writes a new one,
// and the input-layout cache and the program code look up one chunk. All
// multi-byte values are little-endian.
//
// Every reader takes the size of the block it is given: a chunk count, offset
// or data size that reaches past the block (or past the total size the header
// states) makes the container unusable and the operation answers null, so a
// damaged program never makes us read outside it.

#include <cstddef>
#include <cstdint>
#include <vector>

// The header's first word: the bytes "DXBC".
constexpr uint32_t kDXBCMagic = 0x43425844;
constexpr size_t kDXBCHeaderSize = 32; // magic, checksum, 1, total size, chunk count
constexpr size_t kDXBCChunkHeaderSize = 8;

// Packs four characters as a little-endian word ("ISGN" -> 'I' in the low byte).
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFourCCInputSignature = MakeFourCC('I', 'S', 'G', 'N');
constexpr uint32_t kFourCCOutputSignature = MakeFourCC('O', 'S', 'G', 'N');
constexpr uint32_t kFourCCProgram = MakeFourCC('S', 'H', 'D', 'R');
constexpr uint32_t kFourCCLevel9Program = MakeFourCC('A', 'o', 'n', '9');

// A parsed container: the container and its chunks (each pointer at the
// chunk's four-character code) in header order. Owns its array, not the
// container.
struct DXBCChunkList
{
    const uint8_t* container = nullptr;
    std::vector<const uint8_t*> chunks;
};

// Little-endian word at `p` (any alignment).
uint32_t ReadDXBCWord(const void* p);
// The data size stored in a chunk's header.
uint32_t GetChunkDataSize(const void* chunk);

// The first chunk with `fourCC` in header order, or null: the magic is not
// "DXBC", no chunk has the code, or the header or a chunk up to the one found
// reaches past `size`.
const uint8_t* FindChunk(const void* container, size_t size, uint32_t fourCC);
// A new chunk list, or null (nothing allocated) when the magic is wrong or
// any chunk reaches past `size`.
DXBCChunkList* ParseChunks(const void* container, size_t size);
void FreeChunkList(DXBCChunkList* list);

// Bytes a container of these chunks takes: 32 + the sum of (12 + data size).
size_t ComputeContainerSize(const uint8_t* const* chunks, size_t count);
// Writes the header, the offset table and the chunks in the given order into
// `output` (which holds `totalSize` = ComputeContainerSize bytes), then the
// checksum over bytes 20 to the end at offset 4.
void WriteContainer(const uint8_t* const* chunks, size_t count, uint8_t* output, size_t totalSize);
// Sizes `bytes` to the container's total and writes it there.
void BuildContainer(const uint8_t* const* chunks, size_t count, std::vector<uint8_t>& bytes);

// The container checksum: the MD5 compression function over `length` bytes
// with the container format's own final blocks (the bit count first, no
// 64-bit length at the end).
void ComputeContainerChecksum(const void* data, size_t length, uint8_t result[16]);
