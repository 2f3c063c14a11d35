/*
 * Tracks which id batches belong to whom and which ids are still free. AllocateBatch records
 * owners by position, so the index in that list is the batch number, while
 * FeedAvailableBatchOnClient keeps a list of the numbers received. Both feeding calls end in
 * FeedRange, whose ranges AllocateViewID uses up, and FindOwner divides an id by the batch size to
 * get back to a batch. Clear changes the batch size and empties the lists together, because a
 * batch number stands for other ids under another size.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>
#include <climits>
#include <cstdint>

void NetworkViewIDAllocator::Clear(int batchSize, int minimumViewIDs, int serverPlayer, int clientPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_Available.clear();
    m_BatchSize = batchSize;
    m_MinimumViewIDs = minimumViewIDs;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
    m_RequestedBatches = 0;
}

bool NetworkViewIDAllocator::IsBatchInRange(int64_t batch) const
{
    // The 64-bit product cannot overflow for an int batch number. With a size of 50 the last batch
    // accepted is 10737417, which ends below 536870900.
    return m_BatchSize > 0 && batch >= 0 && (batch + 1) * int64_t(m_BatchSize) <= int64_t(kEncodableIDs);
}

int NetworkViewIDAllocator::AllocateBatch(int player)
{
    if (!IsBatchInRange(int64_t(m_BatchOwners.size())))
        return -1;
    m_BatchOwners.push_back(player);
    return int(m_BatchOwners.size()) - 1;
}

void NetworkViewIDAllocator::FeedRange(int batch)
{
    if (!IsBatchInRange(batch))
        return;
    Range range = {batch * m_BatchSize, m_BatchSize};
    if (batch == 0)
    {
        // An allocated id 0 would equal the unassigned id. At size 50 batch 0 gives 1 to 49; at
        // size 1 it gives nothing.
        range.first = 1;
        range.count = m_BatchSize - 1;
    }
    if (range.count > 0)
        m_Available.push_back(range);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(int batch)
{
    FeedRange(batch);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(int batch)
{
    if (!IsBatchInRange(batch))
        return;
    m_OwnBatches.push_back(batch);
    FeedRange(batch);
}

int NetworkViewIDAllocator::GetAvailableCount() const
{
    int available = 0;
    for (const Range& range : m_Available)
        available += range.count;
    return available;
}

int NetworkViewIDAllocator::BatchesToRequest() const
{
    if (m_BatchSize <= 0)
        return 0;
    const int64_t available = int64_t(GetAvailableCount()) + int64_t(m_BatchSize) * m_RequestedBatches;
    if (available >= m_MinimumViewIDs)
        return 0;
    // Rounds up. With a minimum of 100, size 50 and 49 ids on hand, (100 - 49 - 1) / 50 + 1 asks
    // for 2 batches.
    return int((int64_t(m_MinimumViewIDs) - available - 1) / m_BatchSize + 1);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    if (m_Available.empty())
        return NetworkViewID::Unassigned();
    Range& range = m_Available.front();
    const NetworkViewID viewID = NetworkViewID::Allocated(uint32_t(range.first));
    ++range.first;
    // Used-up ranges go at once, so a non-empty list has a free id at its front.
    if (--range.count <= 0)
        m_Available.erase(m_Available.begin());
    return viewID;
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsScene())
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    const int64_t batch = int64_t(viewID.id) / m_BatchSize;
    if (m_OwnBatches.empty())
        return batch < int64_t(m_BatchOwners.size()) ? m_BatchOwners[size_t(batch)] : -1;
    // The bound comes before the cast: at size 1 an id above INT32_MAX would not fit an int.
    return batch <= INT32_MAX && HasOwnBatch(int(batch)) ? m_ClientPlayer : m_ServerPlayer;
}

bool NetworkViewIDAllocator::HasOwnBatch(int batch) const
{
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end();
}
