#pragma once

// CRC-32 of ISO 3309 / IEEE 802.3 (the one zlib computes): polynomial
// 0x04C11DB7 in reflected form, register preset to all ones and complemented
// at the end. Checks downloaded and cached bundle data against the CRC a
// script supplies.
//
//   uint32_t crc = 0xFFFFFFFF;
//   crc = Crc32Update(crc, piece1, length1);
//   crc = Crc32Update(crc, piece2, length2);   // any split gives the same
//   uint32_t value = Crc32Finish(crc);
//
// Any thread. The 1,024-byte table is built on the first update (once, even
// when several threads start together) and kept for the life of the process.

#include <cstdint>

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, uint32_t length);
inline uint32_t Crc32Finish(uint32_t crc) { return ~crc; }
