#include "Runtime/Camera/Visibility/OcclusionData.h"

#include <cstdlib>
#include <cstring>

// Loading reads the three header words first: they give the byte order and
// the size, so the block is allocated once and read straight into place.
// The allocation is size + 20 bytes: the start is the base + 20 rounded down
// to 16, which leaves 5 to 20 bytes in front of it, always room for the word
// that records that distance for the free.

size_t MemoryDataStream::Read(void* destination, size_t byteCount)
{
    size_t delivered = byteCount < m_Remaining ? byteCount : m_Remaining;
    if (destination != nullptr && delivered != 0)
        memcpy(destination, m_Bytes, delivered);
    m_Bytes += delivered;
    m_Remaining -= delivered;
    return delivered;
}

namespace
{
uint32_t SwapWord(uint32_t v) { return __builtin_bswap32(v); }

uint32_t ReadWord(const void* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void* AllocateBlockMemory(OcclusionAllocator* allocator, size_t bytes)
{
    return allocator != nullptr ? allocator->Allocate(bytes, 0) : malloc(bytes);
}

void FreeBlockMemory(OcclusionAllocator* allocator, void* base)
{
    if (allocator != nullptr)
        allocator->Free(base);
    else
        free(base);
}

// The size a header announces, in native order; false when its magic is
// recognised in neither byte order.
bool HeaderSize(const uint32_t header[3], uint32_t& size)
{
    if ((header[0] >> 16) == kOcclusionDataMagic)
    {
        size = header[2];
        return true;
    }
    if (__builtin_bswap16(uint16_t(header[0] & 0xFFFF)) != kOcclusionDataMagic)
        return false;
    size = SwapWord(header[2]);
    return true;
}

OcclusionData* LoadWithHeader(OcclusionDataStream& stream, const uint32_t header[3], uint32_t size,
                              OcclusionAllocator* allocator)
{
    // A size below the three words already read cannot describe a block (the
    // rest would be a negative read).
    if (size < 12)
        return nullptr;
    uint8_t* base = static_cast<uint8_t*>(AllocateBlockMemory(allocator, size_t(size) + 20));
    if (base == nullptr)
        return nullptr;
    uint8_t* start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + 20) & ~uintptr_t(15));
    uint32_t distance = uint32_t(start - base);
    memcpy(start - 4, &distance, 4);
    memcpy(start, header, 12);
    size_t rest = size_t(size) - 12;
    size_t delivered = stream.Read(start + 12, rest);
    OcclusionData* block = reinterpret_cast<OcclusionData*>(start);
    if (delivered != rest || !AcceptOcclusionData(block, 12 + delivered))
    {
        FreeBlockMemory(allocator, base);
        return nullptr;
    }
    return block;
}
} // namespace

void SwapOcclusionDataWords(void* bytes, size_t byteCount)
{
    uint8_t* p = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i + 4 <= byteCount; i += 4)
    {
        uint32_t v = SwapWord(ReadWord(p + i));
        memcpy(p + i, &v, 4);
    }
}

OcclusionData* LoadOcclusionData(OcclusionDataStream& stream, OcclusionAllocator* allocator)
{
    uint32_t header[3];
    if (stream.Read(header, 12) != 12)
        return nullptr;
    uint32_t size;
    if (!HeaderSize(header, size))
        return nullptr;
    return LoadWithHeader(stream, header, size, allocator);
}

OcclusionData* LoadOcclusionDataFromMemory(const void* bytes, size_t byteCount, OcclusionAllocator* allocator)
{
    // The bytes are all present: a size that announces more than there is
    // fails here, before anything is allocated for it.
    if (bytes == nullptr || byteCount < 12)
        return nullptr;
    uint32_t header[3];
    memcpy(header, bytes, 12);
    uint32_t size;
    if (!HeaderSize(header, size) || size > byteCount)
        return nullptr;
    MemoryDataStream stream(static_cast<const uint8_t*>(bytes) + 12, byteCount - 12);
    return LoadWithHeader(stream, header, size, allocator);
}

bool AcceptOcclusionData(OcclusionData* block, size_t sizeRead)
{
    if (block == nullptr || sizeRead < 12)
        return false;
    if (CheckOcclusionData(block) == kOcclusionDataByteSwapped)
        SwapOcclusionDataWords(block, SwapWord(block->m_Size) < sizeRead ? SwapWord(block->m_Size) : sizeRead);
    uint32_t word0 = block->m_MagicVersion;
    if (word0 == kOcclusionDataDeadWord)
        return true;
    uint32_t version = word0 & 0xFFFF;
    if (version == 0 || version == 1)
        return true;
    return block->m_Size >= 12 && block->m_Size <= sizeRead;
}

OcclusionDataStatus CheckOcclusionDataWord(uint32_t word0)
{
    if ((word0 >> 16) != kOcclusionDataMagic)
        return (word0 & 0xFFFF) == 0x00D6 ? kOcclusionDataByteSwapped : kOcclusionDataNotRecognised;
    uint32_t version = word0 & 0xFFFF;
    if (version < kOcclusionDataVersion)
        return kOcclusionDataTooOld;
    if (version > kOcclusionDataVersion)
        return kOcclusionDataTooNew;
    return kOcclusionDataOk;
}

OcclusionDataStatus CheckOcclusionData(const OcclusionData* block)
{
    if (block == nullptr)
        return kOcclusionDataMissing;
    OcclusionDataStatus status = CheckOcclusionDataWord(block->m_MagicVersion);
    if (status != kOcclusionDataOk)
        return status;
    if ((reinterpret_cast<uintptr_t>(block) & 15) != 0)
        return kOcclusionDataMisaligned;
    return kOcclusionDataOk;
}

uint32_t GetOcclusionDataSize(const OcclusionData* block)
{
    if (block == nullptr || block->m_MagicVersion == kOcclusionDataDeadWord)
        return 0;
    return block->m_Size;
}

void FreeOcclusionData(OcclusionData* block, OcclusionAllocator* allocator)
{
    if (block == nullptr)
        return;
    uint8_t* start = reinterpret_cast<uint8_t*>(block);
    uint32_t distance = ReadWord(start - 4);
    FreeBlockMemory(allocator, start - distance);
}

int32_t GetDynamicPortalUserId(const OcclusionData* block, uint32_t dynamicPortal)
{
    return OcclusionTable<int32_t>(block, block->m_DynamicPortalUserIdOffset)[dynamicPortal];
}

int32_t GetObjectUserId(const OcclusionData* block, uint32_t object)
{
    if (block->m_ObjectRemapOffset != 0)
        return -1;
    return OcclusionTable<int32_t>(block, block->m_ObjectUserIdOffset)[object];
}
