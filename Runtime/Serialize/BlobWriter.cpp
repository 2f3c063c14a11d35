/*
 * Turns a graph of structures into one byte array in which pointers hold the distance to their
 * targets. Blocks form a stack: PushBlock reserves room for a structure and FieldPosition places
 * fields in the top one. WriteOffsetPointer must run before its target is written, because it
 * records the output size to which FoldCopy cuts back a duplicate. Places are kept as indices,
 * since growing the output can move its bytes.
 */
#include "Runtime/Serialize/BlobWriter.h"

#include <cstring>

namespace
{
size_t RoundUp(size_t value, size_t alignment)
{
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// Marks the record of a null pointer. Being odd, it cannot equal a real target, which is rounded
// up to a multiple of 4 or 16.
const UInt32 kNoTarget = 0xfffff;
}

BlobWriter::BlobWriter(dynamic_array<UInt8>& output, UInt32 flags, int buildTarget)
    : m_Flags(flags), m_Output(output), m_BuildTarget(buildTarget)
{
    m_Use64BitOffsets = buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25;
    m_Swap = (flags & kTransferSwapEndian) != 0;
}

void BlobWriter::PushBlock(size_t size, const void* source, size_t alignment)
{
    Block block;
    block.base = RoundUp(m_Output.size(), alignment);
    block.writePosition = 0;
    block.source = static_cast<const UInt8*>(source);
    block.size = size;
    m_Blocks.push_back(block);
    m_Output.resize(block.base + size, 0);
    m_NewBlock = false;
}

// For the running platform a field inside the block's source keeps its in-memory offset: 4 bytes
// at source + 8 go to base + 8 and leave the write position at 12. Other fields go at the write
// position.
size_t BlobWriter::FieldPosition(const void* field, size_t size)
{
    Block& block = m_Blocks.back();
    const UInt8* p = static_cast<const UInt8*>(field);
    size_t offset = block.writePosition;
    if (IsRunningPlatform() && p >= block.source && size_t(p - block.source) + size <= block.size)
        offset = size_t(p - block.source);
    if (offset + size > block.size)
    {
        // A structure whose fields outgrow its block (packed layouts of
        // targets with wider pointers): the block and the output grow.
        size_t grow = offset + size - block.size;
        block.size += grow;
        if (m_Output.size() < block.base + block.size)
            m_Output.resize(block.base + block.size, 0);
    }
    block.writePosition = offset + size;
    return block.base + offset;
}

void BlobWriter::WriteOffsetValue(size_t position, UInt32 low, UInt32 high)
{
    UInt8* out = m_Output.data() + position;
    if (m_Use64BitOffsets)
    {
        if (m_Swap)
        {
            SwapEndianBytes(low);
            SwapEndianBytes(high);
            memcpy(out, &high, 4);
            memcpy(out + 4, &low, 4);
        }
        else
        {
            memcpy(out, &low, 4);
            memcpy(out + 4, &high, 4);
        }
    }
    else
    {
        if (m_Swap)
            SwapEndianBytes(low);
        memcpy(out, &low, 4);
    }
}

void BlobWriter::WriteOffsetPointer(bool nonNull, OffsetRecord& record, size_t alignment, const void* field)
{
    m_NewBlock = nonNull;
    size_t target = RoundUp(m_Output.size(), alignment);
    size_t position = FieldPosition(field, PointerWidth());
    if (nonNull)
    {
        // With the field at 8, 20 bytes of output and alignment 16, the target is 32, the distance
        // 24 and savedSize 20.
        SInt64 distance = SInt64(target) - SInt64(position);
        WriteOffsetValue(position, UInt32(UInt64(distance)), m_Use64BitOffsets ? UInt32(UInt64(distance) >> 32) : 0);
        record.position = position;
        record.target = target;
        record.savedSize = m_Output.size();
    }
    else
    {
        WriteOffsetValue(position, 0, 0);
        record.position = record.target = record.savedSize = kNoTarget;
    }
}

void BlobWriter::FoldCopy(const OffsetRecord& record, size_t alignment)
{
    if (!m_FoldCopies || record.target == 0 || record.target == kNoTarget || alignment == 0)
        return;
    // Covers the target and all that was laid out behind it, so FoldCopy has to wait until the
    // target is complete.
    size_t length = m_Output.size() - record.target;
    if (length == 0)
        return;
    const UInt8* bytes = m_Output.data();
    for (size_t candidate = 0; candidate + length <= record.savedSize; candidate += alignment)
    {
        if (memcmp(bytes + candidate, bytes + record.target, length) != 0)
            continue;
        // A copy at 64, pointed to from 40 and equal to the bytes at 16, gives distance -24; the
        // resize then drops the copy and its padding.
        SInt64 distance = SInt64(candidate) - SInt64(record.position);
        WriteOffsetValue(record.position, UInt32(UInt64(distance)), m_Use64BitOffsets ? UInt32(UInt64(distance) >> 32) : 0);
        m_Output.resize(record.savedSize);
        return;
    }
}
