/*
 * Stores search nodes in one array, found by polygon through hash chains of 16-bit indices, and
 * orders open nodes in a binary heap of pointers into such an array. GetNode hands out entries in
 * order of first use, and Clear forgets them all together, so node pointers and indices hold only
 * until the next Clear. The heap compares totals that the caller writes into the nodes, and Modify
 * has to be called after a queued node's total is lowered.
 */
#include "Runtime/Navigation/Library/SearchNodePool.h"

#include <cstring>

#include "Runtime/Navigation/Library/NavMeshMemory.h"

namespace
{
// Ends a chain. Both bytes are 0xff, so memset with 0xff can fill the index arrays with it.
const uint16_t kNullIndex = 0xffff;
}

SearchNodePool::SearchNodePool()
    : m_Nodes(nullptr), m_Next(nullptr), m_First(nullptr), m_Aux(nullptr), m_MaxNodes(0), m_BucketCount(0), m_NodeCount(0)
{
}

SearchNodePool::~SearchNodePool()
{
    NavFree(m_Nodes);
    NavFree(m_Next);
    NavFree(m_First);
    NavFree(m_Aux);
}

bool SearchNodePool::Init(int maxNodes, int bucketCount)
{
    // Indices have to stay below kNullIndex, and the bucket count has to be a power of two because
    // the hash is masked with bucketCount - 1.
    if (maxNodes < 1 || maxNodes >= kNullIndex || bucketCount < 1 || (bucketCount & (bucketCount - 1)) != 0)
        return false;
    m_Nodes = static_cast<SearchNode*>(NavAllocate(sizeof(SearchNode) * size_t(maxNodes)));
    m_Next = static_cast<uint16_t*>(NavAllocate(sizeof(uint16_t) * size_t(maxNodes)));
    m_First = static_cast<uint16_t*>(NavAllocate(sizeof(uint16_t) * size_t(bucketCount)));
    m_Aux = static_cast<uint8_t*>(NavAllocate(size_t(maxNodes)));
    if (!m_Nodes || !m_Next || !m_First || !m_Aux)
        return false;
    m_MaxNodes = maxNodes;
    m_BucketCount = bucketCount;
    std::memset(m_First, 0xff, sizeof(uint16_t) * size_t(bucketCount));
    std::memset(m_Next, 0xff, sizeof(uint16_t) * size_t(maxNodes));
    m_NodeCount = 0;
    return true;
}

void SearchNodePool::Clear()
{
    // Emptying the bucket heads is enough: old nodes and m_Next entries become unreachable, and
    // GetNode rewrites them on reuse.
    if (m_First)
        std::memset(m_First, 0xff, sizeof(uint16_t) * size_t(m_BucketCount));
    m_NodeCount = 0;
}

uint32_t SearchNodePool::HashRef(PolygonRef a)
{
    // Folds the high bits into the low ones, as only the low bits pick the bucket: with 256
    // buckets the mask keeps 8.
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

SearchNode* SearchNodePool::FindNode(PolygonRef id) const
{
    if (!m_First)
        return nullptr;
    const uint32_t bucket = HashRef(id) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_First[bucket]; i != kNullIndex; i = m_Next[i])
    {
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    }
    return nullptr;
}

SearchNode* SearchNodePool::GetNode(PolygonRef id)
{
    if (!m_First)
        return nullptr;
    const uint32_t bucket = HashRef(id) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_First[bucket]; i != kNullIndex; i = m_Next[i])
    {
        if (m_Nodes[i].id == id)
            return &m_Nodes[i];
    }
    // A full pool still finds the nodes it has; only new polygons get null.
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const uint16_t i = uint16_t(m_NodeCount++);
    SearchNode* node = &m_Nodes[i];
    // Neither open nor closed and without a parent, which lets a search tell a new node from one
    // it has seen.
    node->parentAndFlags = 0;
    node->cost = 0.0f;
    node->total = 0.0f;
    node->pos[0] = node->pos[1] = node->pos[2] = 0.0f;
    node->id = id;
    m_Aux[i] = 0;
    // Links the node in at the head of its chain. If the bucket led to node 3 and this is node 7,
    // m_Next[7] becomes 3 and the bucket leads to 7.
    m_Next[i] = m_First[bucket];
    m_First[bucket] = i;
    return node;
}

SearchNodeQueue::SearchNodeQueue() : m_Heap(nullptr), m_Capacity(0), m_Size(0) {}

SearchNodeQueue::~SearchNodeQueue()
{
    NavFree(m_Heap);
}

bool SearchNodeQueue::Init(int capacity)
{
    m_Heap = static_cast<SearchNode**>(NavAllocate(sizeof(SearchNode*) * size_t(capacity + 1)));
    if (!m_Heap)
        return false;
    m_Capacity = capacity;
    m_Size = 0;
    return true;
}

// Moves larger parents down until the node fits at the hole i. The children of 2 are 5 and 6, and
// (5 - 1) / 2 and (6 - 1) / 2 both lead back to 2. Equal totals do not swap.
void SearchNodeQueue::BubbleUp(int i, SearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && m_Heap[parent]->total > node->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

// Moves the hole down to a leaf along the smaller children without looking at the node, then lets
// BubbleUp raise the node to its place.
void SearchNodeQueue::TrickleDown(int i, SearchNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            child++;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    BubbleUp(i, node);
}

// The heap must not be empty. The last node refills the root: popping totals 1 3 2 7 4 returns 1,
// moves 2 to the root and puts 4 in its place, leaving 2 3 4 7.
SearchNode* SearchNodeQueue::Pop()
{
    SearchNode* result = m_Heap[0];
    m_Size--;
    if (m_Size > 0)
        TrickleDown(0, m_Heap[m_Size]);
    return result;
}

void SearchNodeQueue::Push(SearchNode* node)
{
    // The pool and the heap have one capacity: every node is in it at most once.
    if (m_Size >= m_Capacity)
        return;
    // The new last entry is a hole that BubbleUp fills.
    m_Size++;
    BubbleUp(m_Size - 1, node);
}

// Finds the node by a linear scan and only moves it up, so its total may have dropped but not
// risen. A node that is not queued is ignored.
void SearchNodeQueue::Modify(SearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            BubbleUp(i, node);
            return;
        }
    }
}
