#pragma once

// The stored form of a type tree inside a serialized file's metadata:
// recursive, depth first, in the file's byte order. Per node: type name and
// field name as zero-terminated strings, byte size, (format 2: one skipped
// int, then) index (absent in format 3), is array, version, meta flags
// (absent in format 3), child count, then the children.
//
// Reading is bounded: a nesting depth above 50, a child count above 5000 or
// below 0, a string running past the data, or data ending inside a node logs
// "Fatal error while reading file. Header is invalid!" and fails.

#include <vector>

#include "Runtime/Serialize/TypeTree.h"

enum
{
    kTypeTreeMaximumDepth = 50,
    kTypeTreeMaximumChildren = 5000
};

// Reads one tree from data[position, size), advancing position. False (with
// the message) on bad data; `tree` is then left reset.
bool ReadTypeTree(TypeTree& tree, const UInt8* data, size_t size, size_t& position, int format, bool swap);

// Appends the stored form of `tree` (format 9 layout, given byte order).
void WriteTypeTree(const TypeTree& tree, std::vector<UInt8>& out, bool swap);
