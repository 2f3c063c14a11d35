// Reads the animation runtime's blob records (a value constant with its value
// array, a skeleton, a skeleton pose and a human pose, held by an owner as
// clips and avatars hold their constants) from arbitrary bytes, through both
// streamed readers and the safe reader, in both byte orders. Any input must
// end in a defined blob, without reads outside the input or allocations the
// input cannot describe; what was read writes back, and reads again into the
// same owner to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/HumanPose.h"
#include "Runtime/Animator/Core/Skeleton.h"
#include "Runtime/Animator/Core/ValueArray.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct Blobs
{
    ValueArrayConstant m_Values;
    ValueArray m_DefaultValues;
    Skeleton m_Skeleton;
    SkeletonPose m_Pose;
    HumanPose m_HumanPose;

    static const char* GetTypeString() { return "Blobs"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_Pose, "m_Pose");
        transfer.Transfer(m_HumanPose, "m_HumanPose");
    }
};

struct Owner
{
    ChainedBlockAllocator m_Allocator;
    Blobs* m_Blobs = nullptr;
    UInt32 m_BlobsSize = 0;

    static const char* GetTypeString() { return "Owner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOwner(transfer, m_Allocator, m_Blobs, m_BlobsSize, "m_BlobsSize", "m_Blobs");
    }
};

// A counted array's storage exists exactly when its count says so.
template <class T>
void CheckArray(const OffsetPtr<T>& data, UInt32 count)
{
    FUZZ_CHECK((count == 0) == data.IsNull());
}

void CheckBlobs(const Owner& owner)
{
    FUZZ_CHECK(owner.m_Blobs != nullptr);
    const Blobs& b = *owner.m_Blobs;
    CheckArray(b.m_Values.m_ValueArray, b.m_Values.m_Count);
    CheckArray(b.m_DefaultValues.m_BoolValues, b.m_DefaultValues.m_BoolCount);
    CheckArray(b.m_DefaultValues.m_ScaleValues, b.m_DefaultValues.m_ScaleCount);
    CheckArray(b.m_Skeleton.m_Node, b.m_Skeleton.m_Count);
    CheckArray(b.m_Skeleton.m_ID, b.m_Skeleton.m_Count);
    CheckArray(b.m_Skeleton.m_AxesArray, b.m_Skeleton.m_AxesCount);
    CheckArray(b.m_Pose.m_X, b.m_Pose.m_Count);
    // Every value the constant names gets a neutral slot.
    LabelledBlobAllocator scratch(kMemAnimation);
    ValueArray* values = CreateValueArray(b.m_Values, scratch);
    FUZZ_CHECK(values != nullptr);
    DestroyValueArray(values, scratch);
}

template <bool kSwap>
void ReadWriteRead(const uint8_t* data, size_t size)
{
    Owner owner;
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(owner, "Base");
    reader.End();
    CheckBlobs(owner);

    const std::vector<UInt8> first = WriteToBytesInOrder<kSwap>(owner);
    MemoryStreamReader again(first);
    StreamedBinaryRead<kSwap> rereader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    rereader.Init(again, 0, first.size());
    rereader.Transfer(owner, "Base");
    FUZZ_CHECK(rereader.End() == first.size());
    CheckBlobs(owner);
    FUZZ_CHECK(WriteToBytesInOrder<kSwap>(owner) == first);
}

void SafeRead(const uint8_t* data, size_t size, bool big)
{
    // The layout the reader expects, as stored data would declare it.
    static const TypeTree s_Stored = []
    {
        Owner prototype;
        TypeTree tree;
        BuildTypeTree(prototype, tree);
        return tree;
    }();
    const TypeTree& stored = s_Stored;
    Owner owner;
    MemoryStreamReader provider(data, size);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size, stored);
    reader.Transfer(owner, "Base");
    reader.End();
    CheckBlobs(owner);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadWriteRead<false>(data, size);
    ReadWriteRead<true>(data, size);
    SafeRead(data, size, false);
    SafeRead(data, size, true);
    return 0;
}
