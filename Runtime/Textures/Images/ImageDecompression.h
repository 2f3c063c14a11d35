#pragma once

// Software decoders of block-compressed texel data: DXT1, DXT3 and DXT5 by
// this engine's rules (the 3-colour mode kept in every DXT colour block,
// DXT5 alphas rounded), and ETC2 RGB8, ETC2 RGB8 with punch-through alpha and
// ETC2 RGBA8 (EAC alpha) as the OpenGL ES 3.0 definitions give them. ETC1,
// the separate EAC formats, ATC, PVRTC and ASTC are not decoded.
//
// Output is 32-bit pixels R, G, B, A in memory order into a destination whose
// row length in pixels the caller gives; block rows follow the source's first
// image row. The DXT decoders write whole 4 x 4 blocks, so their destination
// must be at least 4 x ceil(width / 4) by 4 x ceil(height / 4) pixels (a
// smaller one is refused, nothing written); the ETC2 decoders write only the
// pixels inside the destination, so any size works. No allocation, no shared
// state: any thread.
//
// The level sizes of the ETC and EAC formats (CalculateImageSize) count 4 or
// 8 bits per pixel, which is less than the whole blocks a decoder reads when
// a side above 4 is not a multiple of 4 (a 6 x 6 level: 18 bytes, four
// 8-byte blocks). The sized form therefore reads only the bytes it is given;
// a block that is not wholly there decodes as a block of zero bytes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/TextureFormat.h"

// True for DXT1, DXT3, DXT5, ETC2_RGB, ETC2_RGBA1 and ETC2_RGBA8; false
// (nothing written) for every other format, a non-positive size or a
// destination too small for the DXT decoders.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destWidth, int destHeight, uint8_t* destination);
// The source holds whole blocks: ceil(width / 4) x ceil(height / 4) of them.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination);
// The six formats the decoders know (for callers that allocate first).
bool CanDecompressTextureFormat(int format);
// The sized form, as textures and devices call it; `unused` is ignored.
bool DecompressTextureData(int format, int width, int height, int unused, const uint8_t* source, size_t sourceSize,
                           int destWidth, int destHeight, uint8_t* destination);

// One block into 16 pixels (64 bytes, rows of 4 from the block's first row):
// DXT1 (8 bytes), DXT3 and DXT5 (16 bytes). False for other formats.
bool DecodeDXTBlock(int format, const uint8_t* block, uint8_t* pixels);

// Bytes of one block of a 4 x 4 block format, 0 for others.
int GetBlockBytes(int format);

// The ETC2 block decoders (ETC2Decompression.cpp): one block into the 16
// pixels of `pixels` (rows of 4), punch-through alpha when asked.
void DecodeETC2ColorBlock(const uint8_t* block, bool punchThrough, uint8_t* pixels);
void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* pixels);
