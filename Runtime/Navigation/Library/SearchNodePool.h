#pragma once

// The search nodes of the path queries: a fixed pool hashed by polygon
// reference and a binary min-heap by total cost. Sized at creation; nothing
// is allocated while searching.

#include <cstdint>

#include "Runtime/Navigation/Library/NavMeshTypes.h"

struct SearchNode
{
    enum : uint32_t { kOpen = 0x40000000u, kClosed = 0x80000000u, kParentMask = 0x3fffffffu };

    float pos[3];
    float cost; // from the start
    float total; // cost + heuristic
    uint32_t parentAndFlags; // parent index + 1 (0 none) and the open and closed bits
    PolygonRef id;

    uint32_t GetParent() const { return parentAndFlags & kParentMask; }
    void SetParent(uint32_t parent) { parentAndFlags = (parentAndFlags & ~kParentMask) | (parent & kParentMask); }
    bool IsOpen() const { return (parentAndFlags & kOpen) != 0; }
    bool IsClosed() const { return (parentAndFlags & kClosed) != 0; }
    void SetOpen() { parentAndFlags |= kOpen; }
    void SetClosed() { parentAndFlags |= kClosed; }
    void ClearOpen() { parentAndFlags &= ~kOpen; }
    void ClearClosed() { parentAndFlags &= ~kClosed; }
};

class SearchNodePool
{
public:
    SearchNodePool();
    ~SearchNodePool();
    SearchNodePool(const SearchNodePool&) = delete;
    SearchNodePool& operator=(const SearchNodePool&) = delete;

    // At most 65534 nodes; false when out of memory.
    bool Init(int maxNodes, int bucketCount);
    void Clear();
    SearchNode* GetNode(PolygonRef id); // find or add; null when full
    SearchNode* FindNode(PolygonRef id) const;
    // Index + 1 of a node (0 for null), and back.
    uint32_t GetNodeIndex(const SearchNode* node) const { return node ? uint32_t(node - m_Nodes) + 1 : 0; }
    SearchNode* GetNodeAtIndex(uint32_t index) const { return index ? &m_Nodes[index - 1] : nullptr; }
    // A byte of the caller's beside each node (the nearest-wall search keeps
    // the edge a node was reached by).
    uint8_t& Aux(const SearchNode* node) { return m_Aux[node - m_Nodes]; }
    int GetMaxNodes() const { return m_MaxNodes; }
    int GetNodeCount() const { return m_NodeCount; }

private:
    static uint32_t HashRef(PolygonRef ref);

    SearchNode* m_Nodes;
    uint16_t* m_Next;
    uint16_t* m_First;
    uint8_t* m_Aux;
    int m_MaxNodes;
    int m_BucketCount;
    int m_NodeCount;
};

class SearchNodeQueue
{
public:
    SearchNodeQueue();
    ~SearchNodeQueue();
    SearchNodeQueue(const SearchNodeQueue&) = delete;
    SearchNodeQueue& operator=(const SearchNodeQueue&) = delete;

    bool Init(int capacity);
    void Clear() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    SearchNode* Top() const { return m_Heap[0]; }
    SearchNode* Pop();
    void Push(SearchNode* node);
    void Modify(SearchNode* node);

private:
    void BubbleUp(int i, SearchNode* node);
    void TrickleDown(int i, SearchNode* node);

    SearchNode** m_Heap;
    int m_Capacity;
    int m_Size;
};
