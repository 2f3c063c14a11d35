#pragma once

// Proves a loaded occlusion-data block safe to read in place. The runtime
// reads every table through offsets and walks its trees with fixed 40-entry
// stacks and fixed per-tile tables, trusting the block; the validator checks
// everything those reads rely on, once, after CheckOcclusionData answered 0:
// - m_Size holds at least the header, and every section and record named
//   (with the counts and ranges that name it) lies inside m_Size on a
//   4-byte boundary;
// - m_NodeCount equals the top-level tree's node count;
// - every tree is a complete level-order tree whose rank directory agrees
//   with its codes, no deeper than the cursor stacks allow (a leaf at depth
//   39 at most);
// - every plane tree is a tree (each node the child of one node at most, or
//   only a root), without cycles, at most kMaxPlaneTreeDepth deep, its nodes
//   below 65536;
// - no path row is all zero, and m_PathCodeBits is 1 to 64;
// - every index lies below its count: cells, tiles, objects, dynamic
//   portals, portal shapes, a tile's cell count within the 2047 a query can
//   hold, axes 0 to 2.
// The layouts the format leaves open are those of OcclusionDataFormat.md.
//
// A refused block is not used: the scene runs without occlusion data.
// Validation reads the block only; any thread.

#include <cstdint>

#include "Runtime/Camera/Visibility/OcclusionData.h"

enum : uint32_t
{
    kMaxTreeDepth = 39,
    kMaxPlaneTreeDepth = 256,
};

enum OcclusionDataFault
{
    kOcclusionFaultNone = 0,
    kOcclusionFaultStatus,          // CheckOcclusionData did not answer 0
    kOcclusionFaultSizeBelowHeader, // m_Size below the 188-byte header
    kOcclusionFaultSection,         // a section or record outside m_Size, or misaligned
    kOcclusionFaultNodeCount,       // m_NodeCount is not m_TreeBits >> 5
    kOcclusionFaultTreeShape,       // a tree that is not complete: children past its node count
    kOcclusionFaultRankDirectory,   // codes disagreeing with their rank directory
    kOcclusionFaultTreeDepth,       // a tree deeper than the cursor stacks
    kOcclusionFaultPlaneTree,       // a plane-tree cycle, a shared node, or too deep
    kOcclusionFaultPathRow,         // an all-zero path row, or a row width outside 1-64
    kOcclusionFaultIndex,           // an index past its count
};

OcclusionDataFault ValidateOcclusionData(const OcclusionData* block);
const char* GetOcclusionDataFaultName(OcclusionDataFault fault);
