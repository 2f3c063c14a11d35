#pragma once

// The transfer of an object's blob (an animation clip's muscle constant, a
// controller's constant, an avatar's constant): the blob's byte size as
// built, then the blob itself, read into and written from the owner's
// chained allocator.
//
//   TransferBlobOwner(transfer, m_Allocator, m_Root, m_BlobSize, "m_ControllerSize", "m_Controller");
//
// - The size field comes first; before a root is read its value reserves the
//   first chunk, so a blob rebuilt from its own file lands in one chunk. The
//   size is the file's word: a reservation never exceeds what the bytes left
//   in the data could describe (16 bytes of blob a stored byte, plus 4 KB),
//   so a damaged size costs no huge allocation.
// - Reading into an owner that holds a blob releases the old one first (its
//   records would otherwise stay unreachable in the chunk): the owner must
//   have let go of everything pointing into it.
// - A null root is given a default one (readers, and the writer, which
//   keeps it). Type trees describe, and reference visits walk, a default root
//   of their own (blobs hold no references).
// - The allocator is the transfer's blob allocator while the root moves (the
//   transfer's user data is restored afterwards).

#include <type_traits>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Serialize/BlobArrays.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace BlobOwnerDetail
{
constexpr size_t kBlobBytesPerStoredByte = 16;
constexpr size_t kReservationAllowance = 4096;

template <class TransferFunction>
uint32_t BoundedReservation(TransferFunction& transfer, UInt32 size)
{
    size_t bound = kReservationAllowance;
    if constexpr (requires { transfer.GetCachedReader().GetRemaining(); })
        bound += transfer.GetCachedReader().GetRemaining() * kBlobBytesPerStoredByte;
    return size < bound ? size : uint32_t(bound < UINT32_MAX ? bound : UINT32_MAX);
}
} // namespace BlobOwnerDetail

template <class Root, class TransferFunction>
void TransferBlobOwner(TransferFunction& transfer, ChainedBlockAllocator& allocator, Root*& root, UInt32& blobSize,
                       const char* sizeName, const char* rootName)
{
    transfer.Transfer(blobSize, sizeName);
    constexpr bool kDescribesOnly =
        std::is_same_v<TransferFunction, ProxyTransfer> || std::is_same_v<TransferFunction, RemapPPtrTransfer>;
    if constexpr (!kDescribesOnly)
    {
        if (transfer.IsReading() && root)
        {
            allocator.ReleaseAll();
            root = nullptr;
        }
        if (!root)
            allocator.Reserve(BlobOwnerDetail::BoundedReservation(transfer, blobSize));
    }

    void* const savedUserData = transfer.GetUserData();
    transfer.SetUserData(static_cast<BlobAllocator*>(&allocator));
    if constexpr (kDescribesOnly)
    {
        Root prototype {};
        transfer.Transfer(prototype, rootName);
    }
    else
    {
        if (!root)
            root = NewBlobRecord<Root>(allocator);
        if (root)
            transfer.Transfer(*root, rootName);
        else
        {
            Root temporary {};
            transfer.Transfer(temporary, rootName);
        }
    }
    transfer.SetUserData(savedUserData);
}
