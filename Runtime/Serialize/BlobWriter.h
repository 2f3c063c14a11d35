#pragma once

// Lays a graph of plain structures that point to each other through
// OffsetPtr out in one growable byte array, writing every pointer as the
// distance from the pointer field to its target. The player writes for the
// running platform (build target -2) and copies the result into one 16-byte
// aligned allocation (CopyBlob). Other targets (64-bit offsets for 19, 22, 24
// and 25; big-endian with flag 0x200) and folding of identical blocks are
// supported for tools.
//
// Layout: each structure gets a block of sizeof(T) bytes. For the running
// platform a field lands at its in-memory offset inside its structure, so the
// blob has the in-memory layout; for other targets fields are packed in
// transfer order from the block's start.

#include <deque>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferHelpers.h"

class BlobWriter
{
public:
    struct OffsetRecord
    {
        size_t position; // of the pointer field
        size_t target;
        size_t savedSize; // output size before the target was laid out
    };

    BlobWriter(dynamic_array<UInt8>& output, UInt32 flags, int buildTarget);

    bool IsRunningPlatform() const { return m_BuildTarget == kBuildNoTargetPlatform; }
    void SetFoldCopies(bool fold) { m_FoldCopies = fold; }
    UInt32 GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool ConvertEndianess() const { return m_Swap; }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() {}

    void PushBlock(size_t size, const void* source, size_t alignment);
    void PopBlock() { m_Blocks.pop_back(); }
    size_t CurrentPosition() const { return m_Blocks.back().base + m_Blocks.back().writePosition; }
    void WriteOffsetValue(size_t position, UInt32 low, UInt32 high);
    void WriteOffsetPointer(bool nonNull, OffsetRecord& record, size_t alignment, const void* field);
    void FoldCopy(const OffsetRecord& record, size_t alignment);
    size_t PointerWidth() const { return m_Use64BitOffsets || IsRunningPlatform() ? 8 : 4; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        bool pushed = false;
        if (m_NewBlock)
        {
            PushBlock(sizeof(T), &data, alignof(T) >= 16 ? 16 : 4);
            pushed = true;
        }
        SerializeTraits<T>::Transfer(data, *this);
        if (pushed)
            PopBlock();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        T value = data;
        if (m_Swap)
            SwapEndianBytes(value);
        size_t at = FieldPosition(&data, sizeof(T));
        memcpy(m_Output.data() + at, &value, sizeof(T));
    }

    template <class T>
    void TransferOffsetPtr(OffsetPtr<T>& pointer)
    {
        T* target = pointer.Get();
        size_t alignment = alignof(T) >= 16 ? 16 : 4;
        OffsetRecord record;
        WriteOffsetPointer(target != nullptr, record, alignment, &pointer);
        if (target)
        {
            Transfer(*target, "data");
            FoldCopy(record, alignment);
        }
    }

    // `count` structures in a row behind one pointer.
    template <class T>
    void TransferOffsetPtrArray(OffsetPtr<T>& pointer, UInt32 count)
    {
        T* target = count ? pointer.Get() : nullptr;
        size_t alignment = alignof(T) >= 16 ? 16 : 4;
        OffsetRecord record;
        WriteOffsetPointer(target != nullptr, record, alignment, &pointer);
        if (target == nullptr)
            return;
        PushBlock(sizeof(T) * count, target, alignment);
        for (UInt32 i = 0; i < count; ++i)
            SerializeTraits<T>::Transfer(target[i], *this);
        PopBlock();
        FoldCopy(record, alignment);
    }

private:
    struct Block
    {
        size_t base;
        size_t writePosition;
        const UInt8* source;
        size_t size;
    };

    // Where a field of `size` bytes at `field` goes in the output, advancing
    // the top block's write position past it.
    size_t FieldPosition(const void* field, size_t size);

    UInt32 m_Flags;
    dynamic_array<UInt8>& m_Output;
    int m_BuildTarget;
    bool m_NewBlock = true;
    bool m_FoldCopies = false;
    bool m_Use64BitOffsets;
    bool m_Swap;
    std::deque<Block> m_Blocks;
};

// Writes the graph rooted at `root` for the running platform and copies it
// into one 16-byte aligned allocation of `label`; the caller frees it with
// KAVIO_FREE(label, ...). `size` receives the blob's length.
template <class T>
T* CopyBlob(T& root, MemoryLabel label, size_t& size)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    BlobWriter writer(bytes, 0, kBuildNoTargetPlatform);
    writer.Transfer(root, "Base");
    size = bytes.size();
    void* memory = KAVIO_MALLOC_ALIGNED(label, size ? size : 1, 16);
    if (size)
        memcpy(memory, bytes.data(), size);
    return static_cast<T*>(memory);
}
