#pragma once

// Run-time DXT compression of RGBA32 pixels (bytes R, G, B, A; rows of
// width x 4 bytes, row 0 first) into DXT1 (8-byte blocks) or DXT5 (16-byte
// blocks: the alpha block, then the colour block), block rows from the first
// image row. The encoder is stb_dxt's, called once per 4 x 4 block; a block
// at the right or top edge is filled out from its own pixels first (see the
// .cpp). The destination must hold CalculateImageSize bytes of the format.
// No allocation; any thread.

#include <cstdint>

// `dither` asks the encoder's dithering mode and `highQuality` its extra
// refinement passes (the installed encoder treats dithering as its normal
// mode).
void CompressImageDXT(int width, int height, const uint8_t* rgba, uint8_t* destination, bool dxt5, bool dither,
                      bool highQuality = false);
