#pragma once

// The published MurmurHash2 family (Austin Appleby): MurmurHash2A, the
// incremental-friendly 32-bit variant that mixes the tail and the length in
// as blocks, and MurmurHash64A for 64-bit hosts. Input words are read
// little-endian byte by byte, so any alignment is fine and results do not
// depend on the host. Pure; callable from any thread.

#include <cstddef>
#include <cstdint>

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);
