/*
 * Prepares texture levels for upload: picks whether a format must be decoded, chooses the first
 * level and size that fit the limits, then decodes or converts pixels. The fitting step moves the
 * caller's data pointer, width and height forward together, so they describe the same source level
 * afterwards. Decoding and conversion share a growing scratch buffer owned by the caller.
 */
#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/Images/ImageOperations.h"

namespace
{
bool IsDXTFormat(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// The mobile block formats have no desktop form: they are always decoded.
bool IsAlwaysDecompressed(int format)
{
    return (format >= 30 && format <= 36) || (format >= 38 && format <= 40) || (format >= 45 && format <= 59);
}

// Never shrinks, so a buffer reused across levels reallocates only for a larger one. Growing may
// move the storage and invalidate pointers taken earlier.
void Grow(std::vector<uint8_t>& buffer, size_t size)
{
    if (buffer.size() < size)
        buffer.resize(size);
}
} // namespace

UploadFormatChoice ResolveUploadFormat(int format, int& usageMode, int colorSpace)
{
    UploadFormatChoice choice;
    choice.compressed = IsDXTFormat(format);
    // Collapses every mode but 2 to 0, in the caller's variable too. It has to precede the test
    // below: a DXT texture passed with mode 1 can then stay compressed.
    if (usageMode != 2)
        usageMode = 0;
    if (IsDXTFormat(format))
        choice.decompress = !(gGraphicsCaps.hasS3TCCompression && usageMode == 0) || colorSpace == 2;
    else
        choice.decompress = IsAlwaysDecompressed(format);
    return choice;
}

void HalveUploadSize(int& width, int& height)
{
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
}

// The pointer moves by the size of the current level, so it must advance before the dimensions are
// halved.
void AdvanceUploadLevel(int format, const uint8_t*& data, int& width, int& height)
{
    data += CalculateImageSize(width, height, format);
    HalveUploadSize(width, height);
}

TextureFit FitTextureToMemory(int skipLevels, int format, int uploadFormat, int mipCount, bool compressed,
                              const uint8_t*& data, int& width, int& height, int usedKB)
{
    TextureFit fit;
    int skip = std::max(0, skipLevels);
    // Lowers the skip until both sides keep at least 4 texels, or no skip is left: 64x16 with skip
    // 3 would give 8x2, so it becomes 2 and gives 16x4.
    if (compressed)
        while (skip > 0 && ((width >> skip) <= 3 || (height >> skip) <= 3))
            --skip;
    fit.lastLevel = std::max(0, mipCount - 1);
    fit.baseLevel = std::min(skip, fit.lastLevel);
    for (int level = 0; level < fit.baseLevel; ++level)
        AdvanceUploadLevel(format, data, width, height);
    fit.uploadWidth = width;
    fit.uploadHeight = height;

    fit.totalBytes = CalculateImageSize(width, height, uploadFormat);
    // A full mip chain adds about a third: 1/4 + 1/16 + ... of the base level.
    if (fit.lastLevel > fit.baseLevel)
        fit.totalBytes += fit.totalBytes / 3;

    const int freeKB = int(gGraphicsCaps.videoMemoryMB * 1024.0f) - usedKB;
    // One texture may take 40% of the free memory. The floor of 1 KB keeps the budget positive
    // when usage exceeds the total.
    const int allowedKB = std::max(1, int(freeKB * 0.4f));
    int neededKB = fit.totalBytes / 1024;
    for (;;)
    {
        const bool withinSize =
            fit.uploadWidth <= gGraphicsCaps.maxTextureSize && fit.uploadHeight <= gGraphicsCaps.maxTextureSize;
        // Alpha8 is exempt from the memory budget but not from the maximum size.
        if (withinSize && (neededKB <= allowedKB || format == kTexFormatAlpha8))
            break;
        PrintToLog("Texture2D %ix%i won't fit, reducing size (needed mem=%i used mem=%i allowedmem=%i)\n",
                   fit.uploadWidth, fit.uploadHeight, neededKB, usedKB, allowedKB);
        // While smaller mips remain, the source moves along with the upload size. After the last
        // one only the upload size shrinks: a single-level 4096x1024 texture under a 2048 limit
        // ends with source 4096x1024 and upload 2048x512.
        if (fit.baseLevel < fit.lastLevel)
        {
            AdvanceUploadLevel(format, data, width, height);
            ++fit.baseLevel;
        }
        HalveUploadSize(fit.uploadWidth, fit.uploadHeight);
        fit.totalBytes /= 4;
        neededKB /= 4;
        fit.reduced = true;
        // Ends the loop at 4x4 or below even if the budget is still exceeded.
        if (fit.uploadWidth <= 4 && fit.uploadHeight <= 4)
            break;
    }
    return fit;
}

uint8_t* DecompressUploadLevel(int width, int height, int format, const uint8_t* levelData, int levelBytes,
                               std::vector<uint8_t>& buffer, int& rowBytes, int usageMode)
{
    // The block decoders write whole blocks: the level is decoded into
    // padded rows, then the rows are packed to the level's width.
    const int alignment = std::max(4, GetDecompressAlignment(format));
    // Rounds up to the block size: with alignment 4, a width of 5 decodes into rows of 8 pixels.
    const int paddedWidth = std::max(4, (width + alignment - 1) / alignment * alignment);
    const int paddedHeight = std::max(4, (height + alignment - 1) / alignment * alignment);
    const size_t paddedBytes = size_t(paddedWidth) * size_t(paddedHeight) * 4;
    Grow(buffer, paddedBytes);
    uint8_t* pixels = buffer.data();
    if (!DecompressTextureData(format, width, height, 0, levelData, size_t(std::max(0, levelBytes)), paddedWidth,
                               paddedHeight, pixels))
        std::memset(pixels, 0, paddedBytes);
    rowBytes = width * 4;
    // Row 0 is already in place. Going top down, each row moves to a lower address and never
    // overwrites one still to be read. Source and target can overlap, hence memmove: at width 5,
    // row 1 moves from byte 32 to byte 20.
    if (paddedWidth != width)
        for (int y = 1; y < height; ++y)
            std::memmove(pixels + size_t(y) * size_t(rowBytes), pixels + size_t(y) * size_t(paddedWidth) * 4,
                         size_t(rowBytes));
    if (usageMode == 2)
        ConvertRGBMToDoubleLDR(width, height, pixels, rowBytes, kTexFormatRGBA32);
    // Points into the caller's buffer, so it is valid only until that buffer is resized or
    // destroyed.
    return pixels;
}

bool ConvertUploadLevel(const ImageReference& source, ImageReference& destination, int sourceFormat, int usageMode,
                        int colorSpace, std::vector<uint8_t>& buffer)
{
    // False means the destination was left untouched and the source needs no conversion.
    if (usageMode == 0 && colorSpace != 2)
        return false;
    if (sourceFormat == kTexFormatRGBA32 || sourceFormat == kTexFormatARGB32)
    {
        // 32-bit sources skip the scratch buffer; the RGBM conversion runs in place on the
        // destination.
        destination.BlitImage(source);
        if (usageMode == 2)
            ConvertRGBMToDoubleLDR(destination.GetWidth(), destination.GetHeight(), destination.GetImageData(),
                                   destination.GetRowBytes(), destination.GetFormat());
        return true;
    }
    const int width = source.GetWidth(), height = source.GetHeight();
    const int rowBytes = width * 4;
    Grow(buffer, size_t(rowBytes) * size_t(height));
    // Other formats are widened to RGBA32 first, so the RGBM conversion works on 8-bit channels
    // before the final blit into the destination's format.
    ImageReference rgba(width, height, rowBytes, kTexFormatRGBA32, buffer.data());
    rgba.BlitImage(source);
    if (usageMode == 2)
        ConvertRGBMToDoubleLDR(width, height, buffer.data(), rowBytes, kTexFormatRGBA32);
    destination.BlitImage(rgba);
    return true;
}
