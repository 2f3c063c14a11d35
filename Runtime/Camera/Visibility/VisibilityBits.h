#pragma once

// Bit vectors of 32-bit words (bit i is bit i & 31 of word i >> 5), as the
// visibility runtime keeps its object, cell, tile and portal-state bits.
// Private to the folder.

#include <cstdint>

inline void SetBit(uint32_t* bits, uint32_t i) { bits[i >> 5] |= 1u << (i & 31); }
inline void ClearBit(uint32_t* bits, uint32_t i) { bits[i >> 5] &= ~(1u << (i & 31)); }
inline bool TestBit(const uint32_t* bits, uint32_t i) { return ((bits[i >> 5] >> (i & 31)) & 1) != 0; }
inline uint32_t WordsForBits(uint32_t bits) { return uint32_t((uint64_t(bits) + 31) >> 5); }
