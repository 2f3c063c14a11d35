// A partial block is filled out from its own pixels, so that the encoder
// fits its endpoints to the picture and not to stray values: with one valid
// column, columns 1-3 repeat column 0; with two, columns 2 and 3 repeat
// columns 0 and 1; with three, column 3 repeats column 1. Missing rows then
// repeat the block's rows from the top in order (row i gets row 0, row i + 1
// row 1, ...).

#include "Runtime/Textures/Images/ImageCompression.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
// The source column of each block column, by the number of valid columns.
const int kColumnSource[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
} // namespace

void CompressImageDXT(int width, int height, const uint8_t* rgba, uint8_t* destination, bool dxt5, bool dither,
                      bool highQuality)
{
    if (width <= 0 || height <= 0)
        return;
    const int mode = (dither ? STB_DXT_DITHER : STB_DXT_NORMAL) | (highQuality ? STB_DXT_HIGHQUAL : 0);
    const size_t rowBytes = size_t(width) * 4;
    uint8_t block[64];
    for (int by = 0; by < height; by += 4)
    {
        const int rows = std::min(4, height - by);
        for (int bx = 0; bx < width; bx += 4)
        {
            const int columns = std::min(4, width - bx);
            for (int row = 0; row < rows; ++row)
            {
                const uint8_t* source = rgba + size_t(by + row) * rowBytes + size_t(bx) * 4;
                for (int column = 0; column < 4; ++column)
                    std::memcpy(block + (row * 4 + column) * 4, source + kColumnSource[columns][column] * 4, 4);
            }
            for (int row = rows; row < 4; ++row)
                std::memcpy(block + row * 16, block + (row - rows) * 16, 16);
            stb_compress_dxt_block(destination, block, dxt5 ? 1 : 0, mode);
            destination += dxt5 ? 16 : 8;
        }
    }
}
