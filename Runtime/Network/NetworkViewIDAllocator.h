#pragma once

// The view-id allocator of the network manager. The server owns the id
// space and hands out numbered batches (batch b covers ids b x batch size to
// b x batch size + batch size - 1; id 0 is never handed out, so batch 0 on
// the server starts at 1); every peer consumes its available ranges from
// the front. A batch's owner tells who owns a view.
//
// Batches stay inside the ids the compact encoding can carry (below 2^29):
// AllocateBatch refuses a batch beyond them, and IsBatchInRange checks the
// numbers a peer receives. Main thread.

#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    // The first id the compact encoding cannot carry.
    static const uint32_t kEncodableIDs = 1u << 29;

    void Clear(int batchSize, int minimumViewIDs, int serverPlayer, int clientPlayer);
    // Appends the player as the next batch's owner and returns its number;
    // -1 (nothing appended) when the batch would hold unencodable ids.
    int AllocateBatch(int player);
    void FeedAvailableBatchOnServer(int batch);
    void FeedAvailableBatchOnClient(int batch);
    // The batches to ask for so that the available and requested ids reach
    // the minimum.
    int BatchesToRequest() const;
    // The next free id (allocated, prefix 0), or the unassigned id.
    NetworkViewID AllocateViewID();
    // The owner's player id: the server player for scene ids; on a server the
    // batch's owner (-1 for a batch never given out); on a client the client
    // player for its own batches, else the server player.
    int FindOwner(const NetworkViewID& viewID) const;

    // A batch number of this allocator's batch size whose ids are encodable.
    bool IsBatchInRange(int64_t batch) const;
    bool HasOwnBatch(int batch) const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int minimum) { m_MinimumViewIDs = minimum; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void AddRequestedBatches(int count) { m_RequestedBatches += count; }
    int GetAvailableCount() const;
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    int CountBatchesOf(int player) const
    {
        int count = 0;
        for (int32_t owner : m_BatchOwners)
            count += owner == player;
        return count;
    }
    const std::vector<int32_t>& GetOwnBatches() const { return m_OwnBatches; }

private:
    struct Range
    {
        int32_t first;
        int32_t count;
    };
    void FeedRange(int batch);

    std::vector<int32_t> m_BatchOwners;
    std::vector<int32_t> m_OwnBatches;
    std::vector<Range> m_Available;
    int m_BatchSize = 50;
    int m_MinimumViewIDs = 100;
    int m_RequestedBatches = 0;
    int m_ClientPlayer = -1;
    int m_ServerPlayer = 0;
};
