#pragma once

// Triangle strips: counting and expanding strips into triangle lists, and
// building one stitched strip from an indexed triangle list.
//
// Strip convention: n indices s0 .. s(n-1) describe the triangles
// (s(i), s(i+1), s(i+2)) for i = 0 .. n - 3, emitted as (s(i), s(i+1), s(i+2))
// for even i and (s(i+1), s(i), s(i+2)) for odd i; a triangle with two equal
// indices is degenerate and emitted nowhere.
//
// No shared state: callable from any thread on distinct data. The builder
// allocates its tables per call (kMemTempAlloc) and frees them before it
// returns.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"

// The non-degenerate triangles of the strip (0 for fewer than 3 indices).
int CountTrianglesInStrip(const uint16_t* strip, size_t count);
int CountTrianglesInStrip(const uint32_t* strip, size_t count);

// Writes the strip's non-degenerate triangles in strip order with the
// strip's winding; returns the position past the last index written. The
// output holds 3 x CountTrianglesInStrip indices.
uint16_t* ConvertStripToTriangleList(const uint16_t* strip, size_t count, uint16_t* out);
uint32_t* ConvertStripToTriangleList(const uint16_t* strip, size_t count, uint32_t* out);
uint32_t* ConvertStripToTriangleList(const uint32_t* strip, size_t count, uint32_t* out);

// Grows `out` (a std::vector or dynamic_array of 16- or 32-bit indices) by
// the strip's triangles.
template <class Index, class Container>
void AppendStripAsTriangleList(const Index* strip, size_t count, Container& out)
{
    const size_t start = out.size();
    out.resize(start + 3 * size_t(CountTrianglesInStrip(strip, count)));
    if (out.size() > start)
        ConvertStripToTriangleList(strip, count, &out[start]);
}

// One strip, joined with degenerate triangles, covering the triangles of
// `indices` (indexCount / 3 of them; the rest ignored) with their winding.
// False, with `out` empty, for no indices, for an edge shared by three or
// more triangles, or when memory for the tables cannot be had. On success
// the capacity of `out` is its length.
bool BuildTriangleStrips(const uint32_t* indices, size_t indexCount, dynamic_array<uint32_t>& out);
