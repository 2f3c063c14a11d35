#pragma once

// Whole-image operations on texel data: mip-map generation, the padding of
// images and block-compressed data into larger ones, the DXT1-to-DXT5 block
// widening of atlases and the RGBM decoding of lightmaps. The caller owns
// every buffer and gives sizes that fit it. Any thread.

#include <cstdint>

#include "Runtime/Textures/Images/Image.h"

// Fills every level after the first of a chain that starts at `data`: each
// level is the previous one halved (at least 1 per axis) with the bilinear
// blit; volumes (depth above 1) also halve their depth, each output slice the
// byte-wise mean ((a + b) >> 1) of two scaled source slices. Formats that are
// not blittable are left alone.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format);

// Copies the block rows of a block-compressed level into a larger level whose
// rows are ceil(destinationWidth / 4) blocks long; with `clear` the rest of
// each row and the block rows after the source's are zero-filled.
void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool clear);

// Each 8-byte DXT1 block becomes a 16-byte DXT5 block: eight 0xFF bytes (an
// alpha block of 255 everywhere), then the colour block. Destination rows are
// ceil(destinationWidth / 4) blocks long.
void ConvertDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination,
                             int destinationWidth);

// Repeats the last used pixel of each row into the columns right of
// usedWidth, then the last used row into the rows above usedHeight.
void PadImageBorder(const ImageReference& image, int usedWidth, int usedHeight);

// RGBM to double-LDR in place over 32-bit pixels whose channel bytes the
// description names: red, green and blue become min(255, floor(c a 8 / 510)),
// alpha 255.
void ConvertRGBMToDoubleLDR(int width, int height, uint8_t* pixels, int rowBytes, int format);
