/*
 * Plans which source levels of a 2D texture are uploaded and at what size, shapes the staging
 * texture for a level and fills its mapped memory. PlanTexture2DUpload settles the DXGI format,
 * and that same format tells FillStagingLevel whether to convert texels, copy rows or copy rows of
 * blocks. The functions share no state, so the caller has to carry the plan's format, sizes and
 * data offset from one step to the next.
 */
#include "Runtime/GfxDevice/D3D11/TextureUploadD3D11.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Follows the mip chain, where a side that has reached 1 stays there: 8 x 1 becomes 4 x 1.
void Halve(int& w, int& h)
{
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
}
} // namespace

Texture2DUploadPlanD3D11 PlanTexture2DUpload(int width, int height, int format, int mipCount, int skippedLevels,
                                             const UploadFormatChoice& choice, int colorSpace, int featureLevelIndex,
                                             int maxTextureSize, bool gdiCompatible, size_t dataSize)
{
    Texture2DUploadPlanD3D11 plan;
    if (width <= 0 || height <= 0 || mipCount <= 0)
        return plan;
    // Data that stays compressed never starts below 4 x 4.
    if (choice.compressed && !choice.decompress)
        while (skippedLevels > 0 && ((width >> skippedLevels) < 4 || (height >> skippedLevels) < 4))
            --skippedLevels;
    // For 16 x 16 compressed data a request to skip 3 levels is now 2, since 16 >> 3 is 2 but 16
    // >> 2 is 4. A negative request counts as none.
    skippedLevels = std::max(0, skippedLevels);
    // At least one level is left to upload, however many were to be skipped.
    const int first = std::min(skippedLevels, mipCount - 1);
    int sw = width, sh = height;
    size_t offset = 0;
    for (int i = 0; i < first; ++i)
    {
        offset += size_t(CalculateImageSize(sw, sh, format));
        Halve(sw, sh);
    }
    plan.firstLevel = first;
    int tw = sw, th = sh;
    // With a limit of 2048, a 4096 x 4096 texture with more levels starts at its next one, and
    // both sizes become 2048. With a single level only tw and th shrink, so the plan is scaled.
    // The test against 4 ends the loop even for a tiny limit.
    while ((tw > maxTextureSize || th > maxTextureSize) && (tw > 4 || th > 4))
    {
        if (plan.firstLevel < mipCount - 1)
        {
            // Added before halving, as the bytes to skip are those of the level being left.
            offset += size_t(CalculateImageSize(sw, sh, format));
            Halve(sw, sh);
            ++plan.firstLevel;
        }
        Halve(tw, th);
    }
    plan.dataOffset = offset;
    plan.sourceWidth = sw;
    plan.sourceHeight = sh;
    plan.width = tw;
    plan.height = th;
    // A scaled plan has exactly one level, because tw and th part from sw and sh only at the last
    // source level.
    plan.mipCount = mipCount - plan.firstLevel;
    plan.scaled = tw != sw || th != sh;
    plan.uploadFormat = GetUploadFormat(format, choice);
    plan.dxgiFormat = GetTextureDXGIFormat(plan.uploadFormat, featureLevelIndex, colorSpace);
    if (gdiCompatible)
        plan.dxgiFormat = GetGDICompatibleFormat(plan.dxgiFormat);
    // The levels must all be there.
    size_t need = offset;
    // Sizes are counted in the source format and at source size, because dataSize measures the
    // data before any decompression or scaling.
    int w = sw, h = sh;
    for (int i = 0; i < plan.mipCount; ++i)
    {
        need += size_t(CalculateImageSize(w, h, format));
        Halve(w, h);
    }
    plan.upload = need <= dataSize;
    return plan;
}

StagingShapeD3D11 GetStagingShape(int width, int height, bool decompressed, bool blockCompressed)
{
    StagingShapeD3D11 s;
    s.width = width;
    s.height = height;
    // Decompressed data is padded within a single level: 2 x 8 is staged as 4 x 8.
    if (decompressed)
    {
        s.width = std::max(4, width);
        s.height = std::max(4, height);
    }
    else if (blockCompressed)
        while (s.width < 4 || s.height < 4)
        {
            // Both sides double together so that the last level has the wanted size again: 2 x 1
            // grows to 4 x 2, then 8 x 4 with 3 levels, and level 2 of that is 2 x 1. The sizes
            // passed in must be positive, as zero never grows.
            s.width *= 2;
            s.height *= 2;
            ++s.levels;
        }
    s.level = s.levels - 1;
    return s;
}

StagingKeyD3D11 GetStagingKey(int width, int height, uint32_t dxgiFormat, int levels)
{
    // An 8 x 4 texture of format 71 with 3 levels gives {0x00400008, 0x00030047}. The level count
    // keeps it apart from a one-level texture of the same size.
    return {uint32_t(width) | uint32_t(height) << 20, dxgiFormat | uint32_t(levels) << 16};
}

bool FillStagingLevel(uint8_t* mapped, uint32_t rowPitch, const uint8_t* source, int textureFormat, int width,
                      int height, uint32_t dxgiFormat)
{
    if (mapped == nullptr || source == nullptr || width <= 0 || height <= 0)
        return false;
    const bool bgra = dxgiFormat == kDXGIFormatB8G8R8A8UNorm || dxgiFormat == kDXGIFormatB8G8R8A8UNormSRGB;
    if (IsDXGIFormatRGBA8(dxgiFormat) || bgra)
    {
        // RGBA32 data for R8G8B8A8 and BGRA32 data for B8G8R8A8 are already
        // in place: copied below.
        const bool inPlace = bgra ? textureFormat == kTexFormatBGRA32 : textureFormat == kTexFormatRGBA32;
        if (!inPlace)
            return ConvertTexelsToRGBA8(source, GetRowSize(width, textureFormat), textureFormat, width, height, mapped,
                                        int(rowPitch), bgra);
    }
    const bool blocks = IsDXGIFormatBlockCompressed(dxgiFormat);
    const uint32_t sourcePitch =
        blocks ? GetDXGIRowPitch(dxgiFormat, width) : uint32_t(GetRowSize(width, textureFormat));
    // Block formats are copied by rows of blocks: height 5 makes 2 rows.
    const int rows = blocks ? (height + 3) / 4 : height;
    if (sourcePitch == 0)
        return false;
    // A mapped row may be longer than the data because of padding, so unequal pitches need a copy
    // per row. The smaller pitch bounds each copy, and padding bytes are left as they were.
    if (sourcePitch == rowPitch)
        std::memcpy(mapped, source, size_t(rowPitch) * size_t(rows));
    else
        for (int y = 0; y < rows; ++y)
            std::memcpy(mapped + size_t(y) * rowPitch, source + size_t(y) * sourcePitch,
                        std::min(sourcePitch, rowPitch));
    return true;
}
