// Blob memory: self-relative references surviving a byte copy, the chained
// allocator's chunks, and the owner transfer's handling of a second read.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/Skeleton.h"
#include "Runtime/Animator/Core/ValueArray.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace blob_memory_tests
{

TEST(BlobMemory, ByteCopyResolvesEveryReferenceIntoTheCopy)
{
    // A skeleton and a value constant built in one chain: every record and
    // array reached through OffsetPtr.
    ChainedBlockAllocator allocator;
    allocator.Reserve(4096);
    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    ASSERT_NE(nullptr, skeleton);
    for (UInt32 i = 0; i < 3; ++i)
    {
        skeleton->m_Node[i].m_ParentId = SInt32(i) - 1;
        skeleton->m_ID[i] = 100 + i;
    }
    skeleton->m_AxesArray[1].m_Length = 7.0f;
    const UInt32 types[] = {kFloatType, kQuaternionType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 2, allocator);
    constant->m_ValueArray[1].m_ID = 0xABCD;
    ASSERT_EQ(1, allocator.GetChunkCount());

    // Everything lies in the first chunk, from the skeleton on.
    const UInt8* begin = reinterpret_cast<const UInt8*>(skeleton);
    const UInt8* end = reinterpret_cast<const UInt8*>(constant->m_ValueArray.Get() + 2);
    ASSERT_LT(begin, end);
    const size_t size = size_t(end - begin);
    std::vector<UInt8> moved(size + 32);
    UInt8* copyBase = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(copyBase, begin, size);
    // The original is scrambled: nothing may still be read through it.
    const Skeleton& copy = *reinterpret_cast<const Skeleton*>(copyBase);
    const ValueArrayConstant& constantCopy =
        *reinterpret_cast<const ValueArrayConstant*>(copyBase + (reinterpret_cast<const UInt8*>(constant) - begin));
    std::memset(const_cast<UInt8*>(begin), 0xEE, size);

    const UInt8* copyEnd = copyBase + size;
    auto inCopy = [&](const void* p)
    { return static_cast<const UInt8*>(p) >= copyBase && static_cast<const UInt8*>(p) < copyEnd; };
    EXPECT_TRUE(inCopy(copy.m_Node.Get()));
    EXPECT_TRUE(inCopy(copy.m_ID.Get()));
    EXPECT_TRUE(inCopy(copy.m_AxesArray.Get()));
    EXPECT_TRUE(inCopy(constantCopy.m_ValueArray.Get()));
    EXPECT_EQ(3u, copy.m_Count);
    EXPECT_EQ(1, copy.m_Node[2].m_ParentId);
    EXPECT_EQ(102u, copy.m_ID[2]);
    EXPECT_EQ(7.0f, copy.m_AxesArray[1].m_Length);
    EXPECT_EQ(0xABCDu, constantCopy.m_ValueArray[1].m_ID);
    EXPECT_EQ(UInt32(kQuaternionType), constantCopy.m_ValueArray[1].m_Type);
}

TEST(BlobMemory, ChainedAllocatorChunks)
{
    ChainedBlockAllocator allocator(256);
    EXPECT_TRUE(allocator.IsEmpty());

    // The first block makes a chunk of the minimum size; blocks that fit after
    // alignment stay in it.
    UInt8* a = static_cast<UInt8*>(allocator.Allocate(10, 4));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16) << "the usable area starts on a 16-byte boundary";
    UInt8* b = static_cast<UInt8*>(allocator.Allocate(16, 16));
    EXPECT_EQ(a + 16, b);
    UInt8* c = static_cast<UInt8*>(allocator.Allocate(4, 4));
    EXPECT_EQ(b + 16, c);
    EXPECT_EQ(1, allocator.GetChunkCount());
    EXPECT_EQ(256u, allocator.GetCurrentChunkUsableSize());

    // 36 bytes used: a block of 220 with alignment 1 still fits exactly.
    EXPECT_EQ(c + 4, allocator.Allocate(220, 1));
    EXPECT_EQ(1, allocator.GetChunkCount());

    // A request larger than the minimum gets a chunk of exactly its size.
    void* big = allocator.Allocate(1000, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(2, allocator.GetChunkCount());
    EXPECT_EQ(1000u, allocator.GetCurrentChunkUsableSize());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(big) % 16);

    // Reserve links a chunk behind the current one and moves there.
    allocator.Reserve(100);
    EXPECT_EQ(3, allocator.GetChunkCount());
    EXPECT_EQ(256u, allocator.GetCurrentChunkUsableSize());
    allocator.Reserve(0);
    EXPECT_EQ(3, allocator.GetChunkCount());

    allocator.ReleaseAll();
    EXPECT_TRUE(allocator.IsEmpty());
    EXPECT_EQ(0, allocator.GetChunkCount());

    // On an empty chain Reserve makes a first chunk of exactly the size.
    allocator.Reserve(40);
    EXPECT_EQ(40u, allocator.GetCurrentChunkUsableSize());
    EXPECT_NE(nullptr, allocator.Allocate(40, 1));
    EXPECT_EQ(1, allocator.GetChunkCount());
    // The fit test counts the alignment's worst case (size + alignment - 1).
    allocator.ReleaseAll();
    allocator.Reserve(40);
    EXPECT_NE(nullptr, allocator.Allocate(40, 16));
    EXPECT_EQ(2, allocator.GetChunkCount());
}

TEST(BlobMemory, LabelledAllocatorFreesEachBlock)
{
    LabelledBlobAllocator allocator(kMemAnimation);
    const UInt32 types[] = {kBoolType, kTriggerType, kPositionType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 3, allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(values->m_PositionValues.Get()) % 16);
    // Each destroy frees its arrays and its record (the sanitizer's leak
    // check sees the rest); null is accepted.
    DestroyValueArray(values, allocator);
    DestroyValueArrayConstant(constant, allocator);
    DestroyValueArray(nullptr, allocator);
    DestroySkeletonPose(nullptr, allocator);
    allocator.Deallocate(nullptr);
}

// An owner of a blob the way clips, controllers and avatars hold theirs.
struct PoseOwner
{
    ChainedBlockAllocator m_Allocator;
    SkeletonPose* m_Pose = nullptr;
    UInt32 m_PoseSize = 0;

    static const char* GetTypeString() { return "PoseOwner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOwner(transfer, m_Allocator, m_Pose, m_PoseSize, "m_PoseSize", "m_Pose");
    }
};

TEST(BlobMemory, OwnerReadsIntoOneReservedChunkAndReleasesItsOldBlob)
{
    PoseOwner source;
    source.m_Pose = CreateSkeletonPose(5, source.m_Allocator);
    source.m_Pose->m_X[4].t = float4(1, 2, 3, 0);
    source.m_PoseSize = 512;
    const std::vector<UInt8> bytes = WriteToBytes(source);

    PoseOwner owner;
    ReadFromBytes<false>(bytes, owner);
    ASSERT_NE(nullptr, owner.m_Pose);
    EXPECT_EQ(1, owner.m_Allocator.GetChunkCount());
    EXPECT_EQ(512u, owner.m_Allocator.GetCurrentChunkUsableSize()) << "the stored size reserves the first chunk";
    EXPECT_EQ(5u, owner.m_Pose->m_Count);
    EXPECT_EQ(float4(1, 2, 3, 0), owner.m_Pose->m_X[4].t);

    // A second read drops the first blob: still one chunk, a new root.
    ReadFromBytes<false>(bytes, owner);
    EXPECT_EQ(1, owner.m_Allocator.GetChunkCount());
    EXPECT_EQ(float4(1, 2, 3, 0), owner.m_Pose->m_X[4].t);

    // A size word far beyond what the data could hold reserves no more than
    // the bound allows; size 0 still reads (first chunk of the minimum size).
    PoseOwner damaged;
    std::vector<UInt8> huge = bytes;
    huge[0] = huge[1] = huge[2] = 0xFF;
    huge[3] = 0x7F;
    ReadFromBytes<false>(huge, damaged);
    EXPECT_LE(damaged.m_Allocator.GetCurrentChunkUsableSize(), 4096u + 16 * bytes.size());
    EXPECT_EQ(5u, damaged.m_Pose->m_Count);
    PoseOwner empty;
    std::vector<UInt8> zero = bytes;
    zero[0] = zero[1] = zero[2] = zero[3] = 0;
    ReadFromBytes<false>(zero, empty);
    EXPECT_EQ(ChainedBlockAllocator::kDefaultMinimumChunkSize, empty.m_Allocator.GetCurrentChunkUsableSize());
    EXPECT_EQ(5u, empty.m_Pose->m_Count);

    // Writing an owner without a root writes (and keeps) a default one.
    PoseOwner fresh;
    const std::vector<UInt8> written = WriteToBytes(fresh);
    EXPECT_NE(nullptr, fresh.m_Pose);
    EXPECT_EQ((std::vector<UInt8>(8, 0)), written) << "size 0, then an empty pose";
}

} // namespace blob_memory_tests
