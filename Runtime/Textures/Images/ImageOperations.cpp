/*
 * Reworks texel buffers whose sizes the callers vouch for. The functions are independent and share
 * no state. CreateMipMap builds each level from the one it has just written, so its levels must be
 * made in order. The two block functions move compressed blocks whole without decoding them, and
 * the last two functions change pixels in place.
 */
#include "Runtime/Textures/Images/ImageOperations.h"

#include <algorithm>
#include <cstring>

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

void CreateMipMap(uint8_t* data, int width, int height, int depth, int format)
{
    if (!data || !IsBlittableFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    const TextureFormat f = TextureFormat(format);
    const int levels = CalculateMipMapCount3D(width, height, depth);
    uint8_t* level = data;
    int w = width, h = height, d = depth;
    for (int i = 1; i < levels; ++i)
    {
        // Halving rounds down but stops at 1, so 5 x 3 x 2 is followed by 2 x 1 x 1.
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const int sourceSlice = CalculateImageSize(w, h, f), slice = CalculateImageSize(nw, nh, f);
        // Levels lie back to back, and the next one starts after all `d` slices of this one.
        uint8_t* next = level + size_t(sourceSlice) * size_t(d);
        if (d == 1)
        {
            ImageReference(nw, nh, GetRowSize(nw, f), f, next)
                .BlitImage(ImageReference(w, h, GetRowSize(w, f), f, level), ImageReference::kBlitBilinearScale);
        }
        else
        {
            Image second(nw, nh, f);
            for (int z = 0; z < nd; ++z)
            {
                uint8_t* out = next + size_t(slice) * size_t(z);
                // With depth 5 there are two output slices, made from slices 0 and 1 and from 2
                // and 3; slice 4 isn't read.
                const int z0 = 2 * z, z1 = std::min(2 * z + 1, d - 1);
                ImageReference(nw, nh, GetRowSize(nw, f), f, out)
                    .BlitImage(ImageReference(w, h, GetRowSize(w, f), f, level + size_t(sourceSlice) * size_t(z0)),
                               ImageReference::kBlitBilinearScale);
                second.BlitImage(ImageReference(w, h, GetRowSize(w, f), f, level + size_t(sourceSlice) * size_t(z1)),
                                 ImageReference::kBlitBilinearScale);
                // `out` already holds the first scaled slice and is averaged in place, rounding
                // down: 10 and 13 give 11.
                for (int b = 0; b < slice; ++b)
                    out[b] = uint8_t((out[b] + second.GetImageData()[b]) >> 1);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
}

void PadCompressedImage(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                        int destinationWidth, int destinationHeight, bool clear)
{
    // Any format whose block isn't 8 bytes is handled as 16, including those for which
    // GetBlockBytes returns 0.
    const int blockBytes = GetBlockBytes(format) == 8 ? 8 : 16;
    const size_t sourceRow = size_t((sourceWidth + 3) / 4) * size_t(blockBytes);
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * size_t(blockBytes);
    const int sourceRows = (sourceHeight + 3) / 4, destinationRows = (destinationHeight + 3) / 4;
    // A narrower destination cuts the rows. Padding DXT1 from 6 to 16 pixels copies 16 bytes per
    // row and leaves 16, which keep their old contents unless `clear` is set.
    const size_t copied = std::min(sourceRow, destinationRow);
    for (int row = 0; row < destinationRows; ++row)
    {
        uint8_t* out = destination + size_t(row) * destinationRow;
        if (row < sourceRows)
        {
            std::memcpy(out, source + size_t(row) * sourceRow, copied);
            if (clear)
                std::memset(out + copied, 0, destinationRow - copied);
        }
        else if (clear)
            std::memset(out, 0, destinationRow);
    }
}

void ConvertDXT1ToDXT5Blocks(const uint8_t* source, int width, int height, uint8_t* destination,
                             int destinationWidth)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t destinationRow = size_t((destinationWidth + 3) / 4) * 16;
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, source += 8)
        {
            uint8_t* out = destination + size_t(by) * destinationRow + size_t(bx) * 16;
            // Both endpoints are then 255 and every index is 7. Equal endpoints select the mode
            // whose entry 7 is the fixed 255.
            std::memset(out, 0xFF, 8);
            // The colour bits are unchanged, so a pixel that was transparent black in DXT1 becomes
            // opaque black.
            std::memcpy(out + 8, source, 8);
        }
}

void PadImageBorder(const ImageReference& image, int usedWidth, int usedHeight)
{
    uint8_t* data = image.GetImageData();
    if (!data || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int bpp = GetBytesPerPixel(image.GetFormat());
    const int width = image.GetWidth(), height = image.GetHeight();
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        // Stays valid through the loop, which writes only to the right of this pixel.
        const uint8_t* last = row + size_t(usedWidth - 1) * size_t(bpp);
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * size_t(bpp), last, size_t(bpp));
    }
    // Runs after the columns are filled, so the copied row is complete and the corner gets the
    // last used pixel.
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), image.GetRowPtr(usedHeight - 1), size_t(width) * size_t(bpp));
}

void ConvertRGBMToDoubleLDR(int width, int height, uint8_t* pixels, int rowBytes, int format)
{
    const ImageBlitter::PixelFormat description = GetBlitPixelFormat(format);
    if (description.bitsPerPixel != 32 || description.isFloat)
        return;
    int offsets[4];
    for (int c = 0; c < 4; ++c)
    {
        if (description.channels[c].width != 8)
            return;
        // Turns a channel's mask into its byte position within the pixel: a mask of 0xFF00 starts
        // at bit 8, which is byte 1.
        offsets[c] = ImageBlitter::LowestBit(description.channels[c].mask) / 8;
    }
    for (int y = 0; y < height; ++y)
    {
        uint8_t* p = pixels + ptrdiff_t(y) * rowBytes;
        for (int x = 0; x < width; ++x, p += 4)
        {
            // Alpha is read before the colours are scaled and is overwritten only afterwards. A
            // channel of 100 with alpha 128 becomes 102400 / 510 = 200; 255 with 255 gives 1020
            // and is cut to 255.
            const int a = p[offsets[3]];
            for (int c = 0; c < 3; ++c)
                p[offsets[c]] = uint8_t(std::min(255, p[offsets[c]] * a * 8 / 510));
            p[offsets[3]] = 255;
        }
    }
}
