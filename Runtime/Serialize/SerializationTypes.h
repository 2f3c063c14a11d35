#pragma once

// Fixed-width names used by every transfer routine. Redeclaring an identical
// typedef is allowed, so other layers may declare the same names.

#include <cstddef>
#include <cstdint>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

// Transfer flags: one word carried by every transfer object and handed on to
// nested transfers.
enum TransferInstructionFlags : UInt32
{
    kNoTransferInstructionFlags = 0,
    kTransferFromSerializedFile = 0x1,     // references as (m_FileID, m_PathID)
    kTransferTypeTreeNoDebugIndex = 0x20,  // type-tree generation: 0x1000 nodes get no index
    kTransferFileVersion350f5 = 0x80,      // the file was written by "3.5.0f5"
    kTransferSerializedFileForReading = 0x100,
    kTransferSwapEndian = 0x200,           // the data is big-endian
    kTransferLoadedObjectTypeTree = 0x2000,
    kTransferCopyOrCompare = 0x4000,       // a component skips its game-object reference
    kTransferOnLoadingThread = 0x800000,
    kTransferBuiltinResource = 0x1000000
};

// Meta flags of type-tree nodes and of the field declarations that make them.
// Bits without an effect here (0x1, 0x10, 0x100, 0x800, 0x10000) are stored and
// inherited all the same.
enum TransferMetaFlags : UInt32
{
    kNoTransferFlags = 0,
    kMetaHidden = 0x1,
    kMetaStrongReference = 0x40,     // followed by reference collection
    kMetaNoDebugIndex = 0x1000,      // unnumbered under kTransferTypeTreeNoDebugIndex
    kMetaAlignBytes = 0x4000,        // the stream is aligned to 4 after this node
    kMetaAnyChildAligns = 0x8000,    // some node below carries kMetaAlignBytes
    kMetaFloatGroup = 0x200000,      // a plain group of float members
    kMetaLayerMaskBits = 0x400000    // the word of a layer mask
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return TransferMetaFlags(UInt32(a) | UInt32(b));
}

// The build target the player writes for.
enum { kBuildNoTargetPlatform = -2 };
