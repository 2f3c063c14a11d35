/*
 * Turns a texture's source bytes into GL texture image calls on whatever texture is bound. A
 * static table indexed by format number gives each format's GL enums and fallback; the upload
 * consults it once for the whole mip chain, then walks the levels, sending each as it is,
 * decompressed or blitted to the fallback. One scratch buffer serves the converted levels, so its
 * contents last only until the next one. The capability record decides format support, size limit,
 * anisotropy and flushing, so it must be filled in before these calls.
 */
#include "Runtime/GfxDevice/OpenGL/GLESTextures.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Enums of the extensions the table names (not all are in the system's
// headers).
enum : GLenum
{
    kHalfFloatOES = 0x8D61,
    kSRGB = 0x8C40,
    kSRGBAlpha = 0x8C42,
    kBGRA = 0x80E1,
    kDXT1 = 0x83F0,
    kDXT3 = 0x83F2,
    kDXT5 = 0x83F3,
    kSRGBDXT1 = 0x8C4C,
    kSRGBAlphaDXT3 = 0x8C4E,
    kSRGBAlphaDXT5 = 0x8C4F,
    kPVRTCRGB2 = 0x8C01,
    kPVRTCRGBA2 = 0x8C03,
    kPVRTCRGB4 = 0x8C00,
    kPVRTCRGBA4 = 0x8C02,
    kETC1 = 0x8D64,
    kATCRGB = 0x8C92,
    kATCRGBA = 0x87EE,
    kMaxAnisotropy = 0x84FE
};

// A zero GL format means the format cannot be sent as it is, and a zero fallback leads to RGBA32.
// It has static storage because lookups return it by reference for numbers out of range.
const TextureFormatGLES kNone = {0, 0, 0, 0};

TextureFormatGLES Entry(int format)
{
    switch (format)
    {
    case 1: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 2: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 3: return {GL_RGB, kSRGB, GL_UNSIGNED_BYTE, 0};
    case 4: return {GL_RGBA, kSRGBAlpha, GL_UNSIGNED_BYTE, 0};
    // No GL form, only a fallback: format 5 is blitted to 4, just as 8 goes to 3 and 9 to 1.
    case 5: return {0, 0, 0, 4};
    case 6: return {GL_RGBA, kSRGBAlpha, kHalfFloatOES, 4};
    case 7: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case 8: return {0, 0, 0, 3};
    case 9: return {0, 0, 0, 1};
    case 10: return {kDXT1, kSRGBDXT1, 0, 0};
    case 11: return {kDXT3, kSRGBAlphaDXT3, 0, 0};
    case 12: return {kDXT5, kSRGBAlphaDXT5, 0, 0};
    case 13: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 14: return {kBGRA, kBGRA, GL_UNSIGNED_BYTE, 0};
    // From here on the sRGB column is 0, so an sRGB upload that keeps one of these formats stops
    // with the "Format not supported" message.
    case 30: return {kPVRTCRGB2, 0, 0, 0};
    case 31: return {kPVRTCRGBA2, 0, 0, 0};
    case 32: return {kPVRTCRGB4, 0, 0, 0};
    case 33: return {kPVRTCRGBA4, 0, 0, 0};
    case 34: return {kETC1, 0, 0, 0};
    case 35: return {kATCRGB, 0, 0, 0};
    case 36: return {kATCRGBA, 0, 0, 0};
    default: return kNone;
    }
}

struct FormatTable
{
    TextureFormatGLES entries[kTextureFormatCount];
    FormatTable()
    {
        for (int i = 0; i < kTextureFormatCount; ++i)
            entries[i] = Entry(i);
    }
};

const char* DecompressWarning(int format)
{
    if (format >= 10 && format <= 12)
        return "WARNING: DXT texture format is not supported, decompressing texture\n";
    if (format >= 30 && format <= 33)
        return "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    if (format == 34)
        return "WARNING: ETC texture format is not supported, decompressing texture\n";
    if (format == 35 || format == 36)
        return "WARNING: ATC texture format is not supported, decompressing texture\n";
    return nullptr; // the newer families: silently
}
} // namespace

const TextureFormatGLES& GetTextureFormatGLES(int format)
{
    // Built on the first call and constant afterwards, so the returned references stay valid for
    // the life of the process.
    static const FormatTable s_Table;
    return format >= 0 && format < kTextureFormatCount ? s_Table.entries[format] : kNone;
}

bool IsCompressedFormatGLES(int format)
{
    // 37 lies in neither range: it counts as uncompressed and would take the blit path.
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

int ChooseUploadFormatGLES(int format, bool& outDecompress, bool& outCompressed)
{
    outCompressed = IsCompressedFormatGLES(format);
    outDecompress = false;
    const TextureFormatGLES& entry = GetTextureFormatGLES(format);
    // Both the table and the driver's capability must agree. Formats 38-59 have no table entry, so
    // they are decompressed even where the capability is set.
    if (entry.format > 0 && format >= 0 && format < kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format])
        return format;
    if (outCompressed)
    {
        outDecompress = true;
        if (const char* warning = DecompressWarning(format))
            PrintToLog("%s", warning);
    }
    // The fallback is returned without a capability test of its own. Unsupported DXT1 (10) has
    // fallback 0 and so becomes RGBA32.
    return entry.fallback == 0 ? int(kTexFormatRGBA32) : entry.fallback;
}

void CompressedImageSizeGLES(bool srgb, int width, int height, int format, GLenum& outInternalFormat, int& outSize)
{
    const TextureFormatGLES& entry = GetTextureFormatGLES(format);
    outInternalFormat = srgb ? entry.srgbFormat : entry.format;
    // Partial 4 x 4 blocks count as whole ones: 5 x 5 gives 2 * 2 = 4 blocks, 32 bytes at 8 bytes
    // each, and a 1 x 1 level still takes one block.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case 10:
    case 35:
    case 34: outSize = blocks * 8; break;
    case 11:
    case 12:
    case 36: outSize = blocks * 16; break;
    case 30:
    // PVRTC levels have a minimum size of 16 x 8 texels at 2 bits and 8 x 8 at 4 bits, so a 4 x 4
    // level takes 32 bytes in either.
    case 31: outSize = (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8; break;
    case 32:
    case 33: outSize = (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8; break;
    default: outSize = 0; break;
    }
}

int UploadTextureLevelsGLES(GLenum target, const uint8_t* data, int width, int height, int format, int mipCount,
                            int skipLevels, int colorSpace, bool dropOversized)
{
    bool decompress = false, compressed = false;
    const int upload = ChooseUploadFormatGLES(format, decompress, compressed);
    const bool convert = !decompress && upload != format;
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const TextureFormatGLES& entry = GetTextureFormatGLES(upload);
    const int lastLevel = std::max(0, mipCount - 1);
    // Clamped so that the last level is not skipped; a mipCount of 0 still handles one level.
    const int skip = std::min(lastLevel, std::max(0, skipLevels));
    std::vector<uint8_t> buffer;
    int totalBytes = 0;
    int dropped = 0;
    for (int level = 0; level <= lastLevel; ++level)
    {
        const int levelBytes = CalculateImageSize(width, height, format);
        const uint8_t* levelData = data;
        // The source pointer, byte total and size advance before any skip or drop, so later levels
        // are still read from the right offset and the total includes unsent levels.
        data += levelBytes;
        totalBytes += levelBytes;
        const int w = width, h = height;
        HalveUploadSize(width, height);
        if (level < skip)
            continue;
        if (dropOversized && (w > gGraphicsCaps.maxTextureSize || h > gGraphicsCaps.maxTextureSize))
        {
            ++dropped;
            continue;
        }
        // GL levels must start at 0, so the levels left out are subtracted. With skip 1, a limit
        // of 1024 and a 4096 base, level 0 is skipped, level 1 (2048) dropped, and level 2 (1024)
        // becomes 2 - 1 - 1 = 0.
        const GLint glLevel = level - skip - dropped;
        const uint8_t* pixels = levelData;
        if (decompress)
        {
            int rowBytes = 0;
            pixels = DecompressUploadLevel(w, h, format, levelData, levelBytes, buffer, rowBytes, 0);
        }
        else if (convert)
        {
            const int bytes = CalculateImageSize(w, h, upload);
            // Grows only; smaller levels reuse the space.
            if (buffer.size() < size_t(bytes))
                buffer.resize(size_t(bytes));
            ImageReference source(w, h, CalculateImageSize(w, 1, format), TextureFormat(format),
                                  const_cast<uint8_t*>(levelData));
            ImageReference destination(w, h, CalculateImageSize(w, 1, upload), TextureFormat(upload), buffer.data());
            destination.BlitImage(source);
            pixels = buffer.data();
        }
        // Tests the uploaded format, not the source's: a decompressed level is RGBA32 by now and
        // takes the other branch.
        if (IsCompressedFormatGLES(upload))
        {
            GLenum internalFormat = 0;
            int size = 0;
            CompressedImageSizeGLES(srgb, w, h, upload, internalFormat, size);
            if (internalFormat < 1)
            {
                LogString(Format("Format not supported: %u!", unsigned(upload)));
                // The total here covers the levels up to and including this one.
                return totalBytes;
            }
            gGLES.CompressedTexImage2D(target, glLevel, internalFormat, w, h, 0, size, pixels);
        }
        else
        {
            const GLenum glFormat = srgb ? entry.srgbFormat : entry.format;
            if (glFormat < 1)
            {
                LogString(Format("Format not supported: %u!", unsigned(upload)));
                return totalBytes;
            }
            // OpenGL ES 2.0 requires the internal format to equal the pixel format, hence the same
            // value twice.
            gGLES.TexImage2D(target, glLevel, GLint(glFormat), w, h, 0, glFormat, entry.type, pixels);
        }
        if (gGraphicsCaps.gles.isAdrenoTexture)
            gGLES.Flush();
    }
    return totalBytes;
}

void SetSamplerParametersGLES(GLenum target, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    if (gGraphicsCaps.hasAnisoFilter)
        gGLES.TexParameteri(target, kMaxAnisotropy, std::min(gGraphicsCaps.maxAnisoLevel, anisoLevel));
    const GLint wrapMode = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gGLES.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gGLES.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Without mipmaps trilinear has nothing to blend between, so it becomes bilinear.
    if (filter == 2 && !hasMipMap)
        filter = 1;
    const GLint mag = filter == 0 ? GL_NEAREST : GL_LINEAR;
    static const GLint kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // A mipmap filter on a texture without its mip chain would leave it incomplete in GL, so
    // minification then uses the plain magnification filter. The clamp keeps the table index in
    // range.
    const GLint min = hasMipMap ? kMipFilters[std::clamp(filter, 0, 2)] : mag;
    gGLES.TexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    gGLES.TexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
}
