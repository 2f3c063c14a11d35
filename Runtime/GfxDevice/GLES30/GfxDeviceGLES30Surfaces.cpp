// The OpenGL ES 3.0 device's textures and render surfaces: the format table
// with its CPU fallbacks, uploads, sampler parameters and deletion; surface
// objects over textures, render buffers and placeholders, the framebuffer
// cache keyed by attachments, render-target switching with deferred
// invalidation, blit resolves, grabs and read-back.

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GLES30/GLES30Context.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT_ 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT_ 0x83F3

// --- textures ----------------------------------------------------------------------------------

struct TextureFormatInfoGLES30
{
    int kind; // 0 unsupported, 1 uncompressed, 2 convert, 3 compressed
    // These GL fields are filled for kinds 1 and 3, and compressed entries leave format and type
    // at 0 because a compressed upload takes neither. A kind 2 entry leaves all four at 0, so an
    // upload must look up the entry of target to learn what to send.
    GLenum internalFormat;
    // Zero means there is no sRGB variant. Uploads then use internalFormat even when the colour
    // space asks for sRGB.
    GLenum srgbFormat;
    GLenum format;
    GLenum type;
    int target; // kind 2: the TextureFormat converted to
};

namespace
{
// These values must stay in step with the numbers listed beside TextureFormatInfoGLES30::kind,
// which is a plain int.
enum { kKindNone = 0, kKindPlain = 1, kKindConvert = 2, kKindCompressed = 3 };

// The ASTC block sizes 4x4, 5x5, 6x6, 8x8, 10x10, 12x12.
GLenum AstcFormat(int format)
{
    // The remainder folds two runs of six formats onto one table: 48 and 54 both pick entry 0, 53
    // and 59 both pick entry 5. A format below 48 would give a negative index, so the range check
    // in FormatInfo has to come first.
    static const GLenum kAstc[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
    return kAstc[(format - 48) % 6];
}

// Maps an engine texture format to the way it reaches GL. The answer depends on the number alone
// and not on the device's capabilities; PlanUpload checks those afterwards. A converted format
// must name a target that is itself plain, since the uploads look the target up once and send it
// uncompressed.
TextureFormatInfoGLES30 FormatInfo(int format)
{
    auto plain = [](GLenum internal, GLenum srgb, GLenum transfer, GLenum type) {
        return TextureFormatInfoGLES30{kKindPlain, internal, srgb, transfer, type, 0};
    };
    auto compressed = [](GLenum internal, GLenum srgb = 0) {
        return TextureFormatInfoGLES30{kKindCompressed, internal, srgb, 0, 0, 0};
    };
    auto convert = [](int target) { return TextureFormatInfoGLES30{kKindConvert, 0, 0, 0, 0, target}; };
    switch (format)
    {
    case 1: return plain(GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
    case 2: return plain(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case 3: return plain(GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    case 4: return plain(GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Format 5 has no direct GL pairing in this table, so its pixels are rewritten as format 4
    // before sending. Format 37 takes the same route, and format 8 goes to 3.
    case 5: return convert(4);
    case 6: return plain(GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
    case 7: return plain(GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case 8: return convert(3);
    case 9: return plain(GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    case 10: return compressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0x8C4C);
    case 11: return compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT_, 0x8C4E);
    case 12: return compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT_, 0x8C4F);
    case 13: return plain(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case 30: return compressed(0x8C01);
    case 31: return compressed(0x8C03);
    case 32: return compressed(0x8C00);
    case 33: return compressed(0x8C02);
    // Format 34 is reported as ETC1 in CompressedFamilyName but is sent as ETC2 RGB8. ETC2
    // decoders read ETC1 blocks unchanged, so no conversion is needed.
    case 34: return compressed(GL_COMPRESSED_RGB8_ETC2);
    case 35: return compressed(0x8C92);
    case 36: return compressed(0x87EE);
    case 37: return convert(4);
    case 41: return compressed(GL_COMPRESSED_R11_EAC);
    case 42: return compressed(GL_COMPRESSED_SIGNED_R11_EAC);
    case 43: return compressed(GL_COMPRESSED_RG11_EAC);
    case 44: return compressed(GL_COMPRESSED_SIGNED_RG11_EAC);
    case 45: return compressed(GL_COMPRESSED_RGB8_ETC2);
    case 46: return compressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    case 47: return compressed(GL_COMPRESSED_RGBA8_ETC2_EAC);
    default:
        if (format >= 48 && format <= 59)
            return compressed(AstcFormat(format));
        // Unknown formats end here, negative ones included. The kind keeps PlanUpload from using
        // such a number as an index into the capability table.
        return TextureFormatInfoGLES30{kKindNone, 0, 0, 0, 0, 0};
    }
}

TextureFormatInfoGLES30 GetFormatInfoGLES30(int format)
{
    return FormatInfo(format);
}

// Supplies the family name for the decompression warning. Formats in the ASTC range 48 to 59 have
// no entry and print as UNKNOWN.
const char* CompressedFamilyName(int format)
{
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format == 34)
        return "ETC1";
    if (format == 35 || format == 36)
        return "ATC";
    if (format >= 41 && format <= 44)
        return "EAC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    return "UNKNOWN";
}

// Builds the key under which a texture's GL memory is recorded with the allocation tracker. It is
// an identity and not an address, so it must never be dereferenced. The constant in the upper half
// sets these keys apart from bare texture ids, and the same id gives the same key for registering
// and unregistering.
const void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<const void*>(uintptr_t(texture.m_ID) | (uintptr_t(0x54474C33) << 32));
}

// How one upload sends its levels, decided once with its warning.
struct UploadPlan
{
    TextureFormatInfoGLES30 info;
    bool decompress = false;
    // For a decompressed or converted upload this differs from the caller's format. Sizes of the
    // source data must still be computed from the caller's format.
    int sendFormat = 0; // the format the levels are in when sent
};

// Chooses between sending as is, decompressing and converting. It prints a warning for the last
// two, so callers make one plan per upload call and reuse it for the levels instead of planning
// again for each.
UploadPlan PlanUpload(int format)
{
    UploadPlan plan;
    plan.info = GetFormatInfoGLES30(format);
    plan.sendFormat = format;
    // The kind is tested before the capability table is indexed, so only the formats FormatInfo
    // lists as compressed, 10 to 59, ever reach the lookup.
    if (plan.info.kind == kKindCompressed && !gGraphicsCaps.supportsTextureFormat[format])
    {
        PrintToLog("WARNING: %s compressed texture format not supported, decompressing!\n",
                   CompressedFamilyName(format));
        plan.decompress = true;
        plan.sendFormat = kTexFormatRGBA32;
    }
    else if (plan.info.kind == kKindConvert)
    {
        PrintToLog("WARNING: no native support for texture format %d, converting to %d!\n", format,
                   plan.info.target);
        plan.sendFormat = plan.info.target;
    }
    return plan;
}

// One level in the form it is sent: decompressed into RGBA8, converted by
// the image blit, or the source bytes. Answers the bytes to send.
const uint8_t* PrepareLevel(const UploadPlan& plan, int sourceFormat, const uint8_t* data, int width, int height,
                            std::vector<uint8_t>& buffer, int& bytes, bool& failed)
{
    failed = false;
    // This is the size of the level in the source format. It bounds what the decompressor may read
    // and is also the answer when the bytes go out untouched.
    const int levelBytes = CalculateImageSize(width, height, sourceFormat);
    if (plan.decompress)
    {
        // Decoders write whole blocks, so the output is rounded up to the format's alignment and
        // to at least 4 pixels a side. With alignment 4, a 6x3 level decodes into 8x4; a 1x1 level
        // decodes into 4x4.
        const int alignment = std::max(4, GetDecompressAlignment(sourceFormat));
        const int paddedWidth = std::max(4, (width + alignment - 1) / alignment * alignment);
        const int paddedHeight = std::max(4, (height + alignment - 1) / alignment * alignment);
        const size_t paddedBytes = size_t(paddedWidth) * size_t(paddedHeight) * 4;
        // The buffer only grows. Levels shrink down the chain, so the first one normally sets the
        // size and the later ones reuse the memory.
        if (buffer.size() < paddedBytes)
            buffer.resize(paddedBytes, 0);
        failed = !DecompressTextureData(sourceFormat, width, height, 0, data, size_t(std::max(levelBytes, 0)),
                                        paddedWidth, paddedHeight, buffer.data());
        // Closes the gap the padding leaves at the end of each row, because GL is told the rows
        // are tightly packed. For width 6 padded to 8, row 1 moves from byte 32 to byte 24. Row 0
        // is already in place. Source and target can overlap, hence memmove, and going downwards
        // never overwrites a row that is still to be moved.
        if (paddedWidth != width)
            for (int y = 1; y < height; ++y)
                std::memmove(buffer.data() + size_t(y) * size_t(width) * 4,
                             buffer.data() + size_t(y) * size_t(paddedWidth) * 4, size_t(width) * 4);
        // Counts the visible pixels only; the padding rows and columns are not sent.
        bytes = width * height * 4;
        return buffer.data();
    }
    if (plan.info.kind == kKindConvert)
    {
        const int target = plan.info.target;
        const int targetBytes = CalculateImageSize(width, height, target);
        // Unlike the decompression path, the buffer is sized exactly and zeroed for each level.
        // The returned pointer is valid only until the next call with the same buffer, which may
        // reallocate it.
        buffer.assign(size_t(std::max(targetBytes, 0)), 0);
        ImageReference source(width, height, CalculateImageSize(width, 1, sourceFormat), TextureFormat(sourceFormat),
                              const_cast<uint8_t*>(data));
        // Source and destination have the same size, so the blit changes only the pixel format.
        // Each side gets its own row size, computed as the size of an image one row high.
        ImageReference destination(width, height, CalculateImageSize(width, 1, target), TextureFormat(target),
                                   buffer.data());
        destination.BlitImage(source);
        bytes = targetBytes;
        return buffer.data();
    }
    // Nothing was copied: the result points into the caller's data, which must stay alive until GL
    // has taken it.
    bytes = levelBytes;
    return data;
}

bool UsesSRGB(int colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}
} // namespace

// Returns the GL name behind an engine texture id and creates one on first use. Registering it at
// once lets later queries, attachments and DeleteTexture find the same name. The name has no
// storage until something uploads to it or MakeSurfaceStorage allocates it.
GLuint GfxDeviceGLES30::EnsureGLTexture(TextureID texture)
{
    GLuint name = GLuint(TextureIdMap::Query(texture));
    if (!name)
    {
        gGLES.GenTextures(1, &name);
        TextureIdMap::Register(texture, intptr_t(name));
    }
    return name;
}

// Sends a run of levels to one target, which is either the 2D target or a single cube face. The
// texture must already be bound and the unpack alignment set. The levels lie one after another in
// data, largest first, and uploadedBytes is added to rather than set, so a cube map can total its
// six faces.
void GfxDeviceGLES30::UploadTextureLevels(GLenum target, const uint8_t* data, int width, int height, int format,
                                          int levels, int colorSpace, int& uploadedBytes)
{
    const UploadPlan plan = PlanUpload(format);
    std::vector<uint8_t> buffer;
    // For a converted format the GL enums come from the target's entry, because the original entry
    // holds only zeros. The decompression path ignores this value and names RGBA8 itself.
    const TextureFormatInfoGLES30 sent = plan.info.kind == kKindConvert ? GetFormatInfoGLES30(plan.info.target)
                                                                         : plan.info;
    for (int level = 0; level < levels; ++level)
    {
        // Each side halves per level and stops at 1. A 8x2 texture goes 8x2, 4x1, 2x1, 1x1.
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        const int sourceBytes = CalculateImageSize(w, h, format);
        if (plan.info.kind == kKindCompressed && !plan.decompress)
        {
            const GLenum internal = UsesSRGB(colorSpace) && plan.info.srgbFormat ? plan.info.srgbFormat
                                                                                 : plan.info.internalFormat;
            gGLES.CompressedTexImage2D(target, level, internal, w, h, 0, sourceBytes, data);
            uploadedBytes += sourceBytes;
        }
        else
        {
            int bytes = 0;
            bool failed = false;
            const uint8_t* pixels = PrepareLevel(plan, format, data, w, h, buffer, bytes, failed);
            // A failed decode is reported, but the level is still uploaded from the buffer, so the
            // level exists and the chain has no hole in it.
            if (failed)
                ErrorString(Format("Decompressing level %d failed!", level).c_str());
            if (plan.decompress)
                gGLES.TexImage2D(target, level, GLint(UsesSRGB(colorSpace) ? GL_SRGB8_ALPHA8 : GL_RGBA8), w, h, 0,
                                 GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            else
            {
                const GLenum internal =
                    UsesSRGB(colorSpace) && sent.srgbFormat ? sent.srgbFormat : sent.internalFormat;
                gGLES.TexImage2D(target, level, GLint(internal), w, h, 0, sent.format, sent.type, pixels);
            }
            // Counts what was sent and not what was read: a decompressed 8x8 level adds 256 bytes
            // whatever its compressed size was.
            uploadedBytes += bytes;
        }
        // The step is always the size in the source format. Using the sent size would misplace
        // every level after the first whenever the data was decompressed or converted.
        data += sourceBytes;
    }
}

void GfxDeviceGLES30::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize,
                                      int width, int height, int format, int mipCount, uint32_t uploadFlags,
                                      int skipMipLevels, int usageMode, int colorSpace)
{
    EnsureGLTexture(texture);
    // The GL calls below act on whatever is bound to their target, so the texture has to be bound
    // first. Going through SetTexture, and not straight to GL, lets the device's own record of
    // bound textures follow the change on unit 0.
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    // Rows arrive without padding. Under GL's default alignment of 4, a 3 pixel wide RGB8 row of 9
    // bytes would be read as 12 and the image would shear.
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // At least one level is always kept. With mipCount 5 and skipMipLevels 2, a 64 wide texture
    // starts at 16 and sends 3 levels; with skipMipLevels 9 the skip is held to 4 and only the
    // last level goes out.
    const int skip = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    const uint8_t* data = srcData;
    // Skipped levels are still present in the source data, so their sizes are added up to find the
    // first level that is sent.
    for (int level = 0; level < skip; ++level)
        data += CalculateImageSize(std::max(1, width >> level), std::max(1, height >> level), format);
    const int baseWidth = std::max(1, width >> skip), baseHeight = std::max(1, height >> skip);
    const int levels = std::max(mipCount - skip, 1);
    int uploaded = 0;
    UploadTextureLevels(GL_TEXTURE_2D, data, baseWidth, baseHeight, format, levels, colorSpace, uploaded);
    // GL's default maximum level is far above what was uploaded. Without this limit a chain that
    // stops before 1x1 would count as incomplete when sampled with a mip filter.
    gGLES.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // A texture can be uploaded more than once. Dropping the old record first makes the new size
    // replace the earlier one under the same key.
    UnregisterAllocation(TextureMemoryKey(texture));
    RegisterAllocation(TextureMemoryKey(texture), size_t(uploaded), nullptr, __FILE__, __LINE__);
}

void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                        int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDimCube, INFINITY);
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int levels = std::max(mipCount, 1);
    int uploaded = 0;
    // The six face targets are consecutive enum values starting at positive X, so the source faces
    // must be in that same order. Faces begin faceDataSize bytes apart, each holding its own full
    // chain of levels.
    for (int face = 0; face < 6; ++face)
        UploadTextureLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), srcData + size_t(face) * size_t(faceDataSize),
                            faceSize, faceSize, format, levels, colorSpace, uploaded);
    gGLES.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    UnregisterAllocation(TextureMemoryKey(texture));
    RegisterAllocation(TextureMemoryKey(texture), size_t(uploaded), nullptr, __FILE__, __LINE__);
}

// Replaces a rectangle of a level that already has storage. The format must lead to the same GL
// format the texture was created with, and the memory record is left alone because the size of the
// texture does not change.
void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel,
                                             int x, int y, int width, int height, int format, int colorSpace)
{
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const UploadPlan plan = PlanUpload(format);
    if (plan.info.kind == kKindCompressed && !plan.decompress)
    {
        // GL requires this to equal the internal format of the existing level, so colorSpace has
        // to match the one given at the full upload. The uncompressed path below has no such
        // choice, since its transfer format is the same for linear and sRGB storage.
        const GLenum internal =
            UsesSRGB(colorSpace) && plan.info.srgbFormat ? plan.info.srgbFormat : plan.info.internalFormat;
        typedef void (*SubImage)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*);
        // The entry point is looked up by name on each call. If it cannot be found, the update is
        // skipped without a message.
        if (SubImage sub = reinterpret_cast<SubImage>(GetGLESEntryPoint("glCompressedTexSubImage2D")))
            sub(GL_TEXTURE_2D, mipLevel, x, y, width, height, internal, CalculateImageSize(width, height, format),
                srcData);
        return;
    }
    std::vector<uint8_t> buffer;
    int bytes = 0;
    bool failed = false;
    const uint8_t* pixels = PrepareLevel(plan, format, srcData, width, height, buffer, bytes, failed);
    if (failed)
        ErrorString("Decompressing texture data failed!");
    // Only format and type are used from this entry. Decompressed data is described by the RGBA32
    // entry, because the plan still carries that of the compressed source.
    const TextureFormatInfoGLES30 sent =
        plan.decompress ? GetFormatInfoGLES30(kTexFormatRGBA32)
                        : (plan.info.kind == kKindConvert ? GetFormatInfoGLES30(plan.info.target) : plan.info);
    gGLES.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, sent.format, sent.type, pixels);
}

void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                      int depth, int format, int mipCount, uint32_t uploadFlags)
{
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim3D, INFINITY);
    const TextureFormatInfoGLES30 info = GetFormatInfoGLES30(format);
    // Compressed formats are refused before any plan is made, so PrepareLevel is reached here only
    // for conversion. By now the texture has a GL name and is bound, but it gets no storage.
    if (info.kind == kKindCompressed)
    {
        ErrorString("Compressed 3D textures are not supported!");
        return;
    }
    const UploadPlan plan = PlanUpload(format);
    const TextureFormatInfoGLES30 sent = info.kind == kKindConvert ? GetFormatInfoGLES30(info.target) : info;
    gGLES.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* data = srcData;
    int uploaded = 0;
    const int levels = std::max(mipCount, 1);
    for (int level = 0; level < levels; ++level)
    {
        // Depth halves along with width and height, unlike the layers of an array. A 16x16x4
        // volume goes on to 8x8x2, 4x4x1 and 2x2x1.
        const int w = std::max(1, width >> level), h = std::max(1, height >> level), d = std::max(1, depth >> level);
        const int sliceBytes = CalculateImageSize(w, h, format);
        std::vector<uint8_t> converted;
        const uint8_t* pixels = data;
        if (info.kind == kKindConvert)
        {
            std::vector<uint8_t> slice;
            // PrepareLevel handles flat images, so a volume is converted slice by slice and the
            // results are joined. The slice buffer is overwritten on each pass, which is why its
            // bytes are copied out straight away.
            for (int z = 0; z < d; ++z)
            {
                int bytes = 0;
                bool failed = false;
                const uint8_t* out = PrepareLevel(plan, format, data + size_t(z) * size_t(sliceBytes), w, h, slice,
                                                  bytes, failed);
                converted.insert(converted.end(), out, out + bytes);
            }
            pixels = converted.data();
        }
        gGLES3.TexImage3D(GL_TEXTURE_3D, level, GLint(sent.internalFormat), w, h, d, 0, sent.format, sent.type,
                          pixels);
        // Converted levels are counted at their new size, while the source pointer below moves on
        // by the original size of all the slices.
        uploaded += info.kind == kKindConvert ? int(converted.size()) : sliceBytes * d;
        data += size_t(sliceBytes) * size_t(d);
    }
    gGLES.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    UnregisterAllocation(TextureMemoryKey(texture));
    RegisterAllocation(TextureMemoryKey(texture), size_t(uploaded), nullptr, __FILE__, __LINE__);
}

void GfxDeviceGLES30::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap, int colorSpace)
{
    EnsureGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    const GLenum target = TextureTargetGLES30(dimension);
    // A dimension with no GL target leaves the sampler state untouched.
    if (!target)
        return;
    // The anisotropy parameter belongs to an extension and raises a GL error where that is absent.
    // The requested level is capped at the device maximum: 16 on a device that offers 8 becomes 8.
    if (gGraphicsCaps.hasAnisoFilter)
        gGLES.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            float(std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel)));
    // Only the value 1 clamps; every other wrap value repeats.
    const GLint wrapMode = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gGLES.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gGLES.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (filter == 2 && !hasMipMap)
        filter = 1;
    const GLint mag = filter == 0 ? GL_NEAREST : GL_LINEAR;
    gGLES.TexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    static const GLint kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // A mip filter is chosen only if the texture has mips, because GL treats a texture that lacks
    // the levels its minifying filter needs as incomplete. Without mips the magnifying filter
    // serves both ways. With mips, filter 1 is linear inside one level and filter 2 also blends
    // between two levels.
    gGLES.TexParameteri(target, GL_TEXTURE_MIN_FILTER, hasMipMap ? kMipFilters[std::clamp(filter, 0, 2)] : mag);
}

// Frees the GL texture and every record the device keeps of it. An id that never got a GL name is
// ignored, so deleting twice does nothing the second time. Surfaces over a 2D texture come through
// here too when they are destroyed.
void GfxDeviceGLES30::DeleteTexture(TextureID texture)
{
    GLuint name = GLuint(TextureIdMap::Query(texture));
    if (!name)
        return;
    UnregisterAllocation(TextureMemoryKey(texture));
    gGLES.DeleteTextures(1, &name);
    if (gGraphicsCaps.gles.isEmulator)
    {
        GLuint spare = 0;
        gGLES.GenTextures(1, &spare);
    }
    // GL unbinds a deleted texture and may hand its name out again. A stage that still remembered
    // the name could take a new texture for the one already bound and skip the bind, so matching
    // stages are reset.
    for (int unit = 0; unit < std::min(gGraphicsCaps.maxTexUnits, int(kGLESMaxTextureStages)); ++unit)
        if (m_FF.stages[unit].texture == int(name))
            m_FF.stages[unit].Reset();
    // The mapping goes last because the name was needed by the steps above. After this,
    // EnsureGLTexture would create a fresh texture for the same id.
    TextureIdMap::Unregister(texture);
}

// The result is the GL texture name carried in a pointer, not an address. It is null when the id
// has no texture.
void* GfxDeviceGLES30::GetNativeTexturePointer(TextureID texture)
{
    return reinterpret_cast<void*>(TextureIdMap::Query(texture));
}

// --- surfaces ------------------------------------------------------------------------------

enum SurfaceKindGLES30 : int
{
    // The kind decides which fields of RenderSurfaceGLES30 count, how Attach binds the surface and
    // what DestroySurfaceObject frees.
    kSurfaceTexture2D = 0,
    kSurfaceTextureCube = 1,
    kSurfaceRenderBuffer = 2,
    kSurfaceRenderBufferCube = 3,
    // A placeholder has a size but no GL storage. It can sit in a framebuffer key, yet nothing is
    // attached for it.
    kSurfacePlaceholder = 4
};

struct RenderSurfaceGLES30 : RenderSurfaceBase
{
    int kind = kSurfacePlaceholder;
    // This is the sized GL format of the storage, and it stays 0 for a placeholder. The blit paths
    // compare it, since a multisample resolve needs equal formats on both sides.
    GLenum format = 0;
    // Bit 0 records a discard requested while the surface was not part of the bound framebuffer.
    // SetRenderTargets carries it out and clears it the next time it binds a framebuffer holding
    // the surface.
    uint32_t discardPending = 0;
    bool isColor = true;
    // Used only by the render buffer kind. The cube variant leaves it 0 and owns six separate
    // surfaces in faces instead.
    GLuint renderBuffer = 0;
    RenderSurfaceGLES30* faces[6] = {};

    bool HasStencil() const { return format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8; }

    void AttachColor(int index, int face) const
    {
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + GLenum(index);
        Attach(attachment, face);
    }
    void AttachDepth(int face) const
    {
        Attach(GL_DEPTH_ATTACHMENT, face);
        // Packed depth-stencil storage is attached at both points. Without the second, the stencil
        // bits would exist but stencil testing would have no buffer to work on.
        if (HasStencil())
            Attach(GL_STENCIL_ATTACHMENT, face);
    }
    void Attach(GLenum attachment, int face) const
    {
        // A face of -1, the default in a framebuffer key, becomes face 0. Kinds without faces
        // ignore the value.
        const int f = std::clamp(face, 0, 5);
        switch (kind)
        {
        case kSurfaceTexture2D:
            // Level 0 is attached under the GL name the id has at this moment. The framebuffer is
            // cached afterwards, so the surface must be destroyed through DestroySurface if that
            // name is to change.
            gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D,
                                       GLuint(TextureIdMap::Query(textureID)), 0);
            break;
        case kSurfaceTextureCube:
            gGLES.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f),
                                       GLuint(TextureIdMap::Query(textureID)), 0);
            break;
        case kSurfaceRenderBuffer:
            gGLES.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderBuffer);
            break;
        case kSurfaceRenderBufferCube:
            // Each face is a plain render buffer surface of its own, so the call repeats once on
            // that face and ends in the case above.
            if (faces[f])
                faces[f]->Attach(attachment, 0);
            break;
        default: break;
        }
    }
};

// Identifies a framebuffer by the addresses of its surfaces. An entry must therefore leave the
// cache before one of its surfaces is freed, or a new surface at the same address would match a
// dead framebuffer. Slots beyond colorCount should stay null, because the ordering compares all
// four.
struct FramebufferKeyGLES30
{
    int colorCount = 0;
    RenderSurfaceGLES30* colors[4] = {};
    RenderSurfaceGLES30* depth = nullptr;
    int face = -1;

    bool Uses(const RenderSurfaceGLES30* surface) const
    {
        if (depth == surface)
            return true;
        for (int i = 0; i < colorCount && i < 4; ++i)
            if (colors[i] == surface)
                return true;
        return false;
    }
};
// Gives the map a strict ordering over every field, so two keys are equal only if count, depth,
// face and all four colours agree. Pointers go through std::less because the built-in comparison
// of unrelated pointers has no guaranteed order.
struct FramebufferKeyLessGLES30
{
    bool operator()(const FramebufferKeyGLES30& a, const FramebufferKeyGLES30& b) const
    {
        if (a.colorCount != b.colorCount)
            return a.colorCount < b.colorCount;
        if (a.depth != b.depth)
            return std::less<const void*>()(a.depth, b.depth);
        if (a.face != b.face)
            return a.face < b.face;
        for (int i = 0; i < 4; ++i)
            if (a.colors[i] != b.colors[i])
                return std::less<const void*>()(a.colors[i], b.colors[i]);
        return false;
    }
};

struct FramebufferGLES30
{
    GLuint name = 0;
    // The copy of the key lets code holding only m_BoundFramebuffer find out which surfaces are
    // attached.
    FramebufferKeyGLES30 key;
};

struct FramebufferCacheGLES30
{
    // The cache owns these framebuffers but not the surfaces in their keys. m_BoundFramebuffer
    // points at one of them, so it must be cleared or changed before that entry is freed.
    std::map<FramebufferKeyGLES30, FramebufferGLES30*, FramebufferKeyLessGLES30> framebuffers;
    // Scratch buffers for resolves, owned by the cache and keyed by format, width and height. They
    // stay until the whole cache is emptied, so each new size adds one.
    std::map<std::tuple<GLenum, int, int>, RenderSurfaceGLES30*> renderBuffers;
};

namespace
{
GLenum ColorFormatGLES30(int format, uint32_t flags)
{
    // The sRGB flag overrides the requested format: format 2 with this bit set gives 8-bit sRGB
    // and not half float.
    if (flags & 0x4)
        return GL_SRGB8_ALPHA8;
    switch (format)
    {
    case 1:
    case 3: return 0;
    case 2: return GL_RGBA16F;
    case 4: return GL_RGB565;
    case 5: return GL_RGBA4;
    case 6: return GL_RGB5_A1;
    case 8: return GL_RGB10_A2;
    case 9: return GL_R11F_G11F_B10F;
    case 11: return GL_RGBA32F;
    case 12: return GL_RG32F;
    case 13: return GL_RG16F;
    case 14: return GL_R32F;
    case 15: return GL_R16F;
    case 16: return GL_R8;
    case 17: return GL_RGBA32I;
    case 18: return GL_RG32I;
    case 19: return GL_R32I;
    // Numbers without a case of their own, such as 0, 7 and 10, get plain RGBA8.
    default: return GL_RGBA8;
    }
}

// The first format and type the standard pairs with a sized format.
void TransferFormat(GLenum internal, GLenum& format, GLenum& type)
{
    // GL checks the format and type against the internal format even when no pixels are passed, so
    // allocating an empty texture still needs a valid pair. An internal format not listed leaves
    // both at 0.
    format = 0, type = 0;
    switch (internal)
    {
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8: format = GL_RGBA, type = GL_UNSIGNED_BYTE; break;
    case GL_RGB8:
    case GL_SRGB8: format = GL_RGB, type = GL_UNSIGNED_BYTE; break;
    case GL_RGB565: format = GL_RGB, type = GL_UNSIGNED_BYTE; break;
    case GL_RGBA4:
    case GL_RGB5_A1: format = GL_RGBA, type = GL_UNSIGNED_BYTE; break;
    case GL_RGB10_A2: format = GL_RGBA, type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
    case GL_RGBA16F: format = GL_RGBA, type = GL_HALF_FLOAT; break;
    case GL_RGBA32F: format = GL_RGBA, type = GL_FLOAT; break;
    case GL_RG16F: format = GL_RG, type = GL_HALF_FLOAT; break;
    case GL_RG32F: format = GL_RG, type = GL_FLOAT; break;
    case GL_R16F: format = GL_RED, type = GL_HALF_FLOAT; break;
    case GL_R32F: format = GL_RED, type = GL_FLOAT; break;
    case GL_R11F_G11F_B10F: format = GL_RGB, type = GL_UNSIGNED_INT_10F_11F_11F_REV; break;
    case GL_R8: format = GL_RED, type = GL_UNSIGNED_BYTE; break;
    case GL_RGBA32I: format = GL_RGBA_INTEGER, type = GL_INT; break;
    case GL_RG32I: format = GL_RG_INTEGER, type = GL_INT; break;
    case GL_R32I: format = GL_RED_INTEGER, type = GL_INT; break;
    case GL_DEPTH_COMPONENT16: format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_SHORT; break;
    case GL_DEPTH_COMPONENT24: format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_INT; break;
    case GL_DEPTH24_STENCIL8: format = GL_DEPTH_STENCIL, type = GL_UNSIGNED_INT_24_8; break;
    case GL_DEPTH32F_STENCIL8: format = GL_DEPTH_STENCIL, type = GL_FLOAT_32_UNSIGNED_INT_24_8_REV; break;
    default: break;
    }
}

// Accepts the normalised fixed-point colour formats, which GL lets ReadPixels return as RGBA
// bytes. Float and integer targets are turned away, and so is a placeholder with its format of 0.
bool IsScreenshotFormat(GLenum format)
{
    switch (format)
    {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_R8:
    case GL_RG8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565: return true;
    default: return false;
    }
}

// The window's colour format from its bit depths.
GLenum WindowColorFormat()
{
    // The bit depths describe the framebuffer bound at the time, so the window must be bound when
    // this is called. Both callers get here only when m_BoundFramebuffer is null.
    GLint r = 0, g = 0, b = 0, a = 0;
    gGLES.GetIntegerv(GL_RED_BITS, &r);
    gGLES.GetIntegerv(GL_GREEN_BITS, &g);
    gGLES.GetIntegerv(GL_BLUE_BITS, &b);
    gGLES.GetIntegerv(GL_ALPHA_BITS, &a);
    if (r == 4 && g == 4 && b == 4 && a == 4)
        return GL_RGBA4;
    if (r == 5 && g == 5 && b == 5 && a == 1)
        return GL_RGB5_A1;
    if (r == 5 && g == 6 && b == 5 && a == 0)
        return GL_RGB565;
    // An 8-bit window with an alpha depth other than 0 or 8 has no match and gives 0, as does any
    // other unlisted combination. GetTemporaryRenderBuffer answers a format of 0 with no buffer.
    if (r == 8 && g == 8 && b == 8)
        return a == 8 ? GL_RGBA8 : (a == 0 ? GL_RGB8 : 0);
    return 0;
}

// Creates a render buffer with its storage and wraps it in a surface the caller owns. The sample
// count is used as given, so it must already be within the device limit; MakeSurfaceStorage clamps
// it.
RenderSurfaceGLES30* MakeRenderBuffer(GLenum format, int width, int height, int samples)
{
    RenderSurfaceGLES30* s = KAVIO_NEW(RenderSurfaceGLES30, kMemGfxDevice);
    s->kind = kSurfaceRenderBuffer;
    s->format = format;
    s->width = width, s->height = height, s->samples = samples;
    gGLES.GenRenderbuffers(1, &s->renderBuffer);
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, s->renderBuffer);
    if (samples <= 1)
        gGLES.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    else
        gGLES3.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    // Leaves no render buffer bound, whatever was bound before the call.
    gGLES.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return s;
}

// Frees a surface and the GL object it owns; null is ignored. Cached framebuffers are not touched
// here, so a caller must first remove those that use the surface, as DestroySurface does.
void DestroySurfaceObject(RenderSurfaceGLES30* s, GfxDeviceGLES30& device)
{
    if (!s)
        return;
    switch (s->kind)
    {
    // A surface over a 2D texture owns that texture. Deletion goes through the device so that the
    // memory record, the stage records and the id mapping are cleared with it.
    case kSurfaceTexture2D: device.DeleteTexture(s->textureID); break;
    case kSurfaceRenderBuffer:
        if (s->renderBuffer)
            gGLES.DeleteRenderbuffers(1, &s->renderBuffer);
        break;
    case kSurfaceRenderBufferCube:
        for (RenderSurfaceGLES30* face : s->faces)
            DestroySurfaceObject(face, device);
        break;
    default: break;
    }
    KAVIO_DELETE(s, kMemGfxDevice);
}

const char* FramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case 0x8CD6: return "INCOMPLETE_ATTACHMENT";
    case 0x8CD7: return "INCOMPLETE_MISSING_ATTACHMENT";
    case 0x8CD9: return "INCOMPLETE_DIMENSIONS";
    case 0x8CDD: return "UNSUPPORTED";
    default: return "unknown error";
    }
}

// Returns the framebuffer for a set of attachments, building it on the first request. On a miss it
// binds the new framebuffer and then restores the old one to both the read and the draw binding.
// Callers that bind these two separately must therefore fetch all their framebuffers beforehand,
// or a miss would undo their binding.
FramebufferGLES30* GetFramebuffer(FramebufferCacheGLES30& cache, const FramebufferKeyGLES30& key)
{
    const auto found = cache.framebuffers.find(key);
    if (found != cache.framebuffers.end())
        return found->second;
    GLint previous = 0;
    gGLES.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    FramebufferGLES30* fb = KAVIO_NEW(FramebufferGLES30, kMemGfxDevice);
    fb->key = key;
    gGLES.GenFramebuffers(1, &fb->name);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, fb->name);
    // Null and placeholder colours leave a gap but keep their index, so colour 2 is always
    // attachment 2.
    for (int i = 0; i < key.colorCount && i < 4; ++i)
        if (key.colors[i] && key.colors[i]->kind != kSurfacePlaceholder)
            key.colors[i]->AttachColor(i, key.face);
    if (key.depth && key.depth->kind != kSurfacePlaceholder)
        key.depth->AttachDepth(key.face);
    const GLenum status = gGLES.CheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is reported but still cached and returned. The message appears
    // once for each key, since later requests find the entry.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ErrorString(Format("Framebuffer is not complete: %s", FramebufferStatusName(status)).c_str());
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    cache.framebuffers.emplace(key, fb);
    return fb;
}

// A cached single-sample render buffer of the format and size.
RenderSurfaceGLES30* GetTemporaryRenderBuffer(FramebufferCacheGLES30& cache, GLenum format, int width, int height)
{
    if (!format)
        return nullptr;
    // The reference is to the map slot itself, which a first lookup creates as null. Assigning
    // through it stores the new buffer in the cache.
    RenderSurfaceGLES30*& surface = cache.renderBuffers[std::make_tuple(format, width, height)];
    if (!surface)
        surface = MakeRenderBuffer(format, width, height, 1);
    return surface;
}

FramebufferGLES30* GetTemporaryFramebuffer(FramebufferCacheGLES30& cache, GLenum colorFormat, GLenum depthFormat,
                                           int width, int height)
{
    // The face keeps its default of -1, so repeated requests with the same formats and size reach
    // the same cached framebuffer. A format of 0 leaves that attachment out.
    FramebufferKeyGLES30 key;
    key.colors[0] = GetTemporaryRenderBuffer(cache, colorFormat, width, height);
    key.colorCount = key.colors[0] ? 1 : 0;
    key.depth = GetTemporaryRenderBuffer(cache, depthFormat, width, height);
    return GetFramebuffer(cache, key);
}
} // namespace

FramebufferCacheGLES30& GfxDeviceGLES30::GetFramebufferCache()
{
    // The cache is made on first use, and again if something asks for it after
    // DestroySurfacesAndFramebuffers has freed it.
    if (!m_Framebuffers)
        m_Framebuffers = KAVIO_NEW(FramebufferCacheGLES30, kMemGfxDevice);
    return *m_Framebuffers;
}

bool GfxDeviceGLES30::BoundTargetHasColor() const
{
    // A null m_BoundFramebuffer means the window is the target, and that counts as having colour.
    if (!m_BoundFramebuffer)
        return true;
    const FramebufferKeyGLES30& key = m_BoundFramebuffer->key;
    for (int i = 0; i < key.colorCount && i < 4; ++i)
        if (key.colors[i] && key.colors[i]->kind != kSurfacePlaceholder)
            return true;
    // Reached for a depth-only target, including one whose colour surfaces are all placeholders.
    return false;
}

void GfxDeviceGLES30::BindWindowFramebuffer()
{
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum back = GL_BACK;
    // Draw buffers are state of the bound framebuffer, so this has to follow the bind. The window
    // accepts GL_BACK and not the colour attachment names.
    gGLES3.DrawBuffers(1, &back);
    m_BoundFramebuffer = nullptr;
}

// Allocates the storage for a colour or depth surface. A texture with at most one sample is
// rendered into directly; without a texture, or with more samples, render buffers are made
// instead. Any dimension other than 2D or cube gives null. The texture id is not stored here, so
// the caller must set it before the surface is first attached.
RenderSurfaceGLES30* GfxDeviceGLES30::MakeSurfaceStorage(TextureID texture, GLenum internal, int width, int height,
                                                         int samples, int dimension, bool shadow)
{
    if (dimension != kTexDim2D && dimension != kTexDimCube)
        return nullptr;
    RenderSurfaceGLES30* s = nullptr;
    if (texture.m_ID && samples <= 1)
    {
        // Into the texture's levels 0.
        s = KAVIO_NEW(RenderSurfaceGLES30, kMemGfxDevice);
        s->kind = dimension == kTexDim2D ? kSurfaceTexture2D : kSurfaceTextureCube;
        s->format = internal;
        s->width = width, s->height = height, s->samples = 1;
        EnsureGLTexture(texture);
        SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
        GLenum transfer = 0, type = 0;
        TransferFormat(internal, transfer, type);
        const GLenum target = TextureTargetGLES30(dimension);
        // Passing null reserves the storage and leaves the contents undefined until something is
        // drawn or cleared.
        if (dimension == kTexDim2D)
            gGLES.TexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, transfer, type, nullptr);
        else
            for (int face = 0; face < 6; ++face)
                gGLES.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), 0, GLint(internal), width, height, 0,
                                 transfer, type, nullptr);
        if (shadow)
        {
            // Sampling a shadow map returns the result of comparing a reference depth with the
            // stored one. Less-or-equal makes a reference at or in front of the stored depth count
            // as lit.
            gGLES.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gGLES.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return s;
    }
    // Render buffers (one a face for a cube), multisampled up to the limit.
    const int count = std::clamp(samples, 1, std::max(gGraphicsCaps.gles.maxSamples, 1));
    if (dimension == kTexDim2D)
        return MakeRenderBuffer(internal, width, height, count);
    s = KAVIO_NEW(RenderSurfaceGLES30, kMemGfxDevice);
    s->kind = kSurfaceRenderBufferCube;
    s->format = internal;
    s->width = width, s->height = height, s->samples = count;
    // Each face is a complete surface with its own render buffer. DestroySurfaceObject frees them
    // along with the outer one.
    for (RenderSurfaceGLES30*& face : s->faces)
        face = MakeRenderBuffer(internal, width, height, count);
    return s;
}

RenderSurfaceHandle GfxDeviceGLES30::CreateColorSurface(TextureID texture, int width, int height, int samples,
                                                        int volumeDepth, int dimension, int format,
                                                        uint32_t createFlags)
{
    RenderSurfaceGLES30* s = nullptr;
    // This flag asks for a surface without storage. Its kind stays at the placeholder default, so
    // it records a size and attaches nothing.
    if (createFlags & 0x40)
    {
        s = KAVIO_NEW(RenderSurfaceGLES30, kMemGfxDevice);
        s->width = width, s->height = height, s->samples = 1;
    }
    else
    {
        s = MakeSurfaceStorage(texture, ColorFormatGLES30(format, createFlags), width, height, samples, dimension,
                               false);
        if (!s)
            return RenderSurfaceHandle();
    }
    // Set only now, but in time: Attach looks the GL name up by this id when a framebuffer is
    // first built.
    s->textureID = texture;
    s->isColor = true;
    s->flags = kSurfaceColor;
    return RenderSurfaceHandle(s);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, int depthFormat, uint32_t createFlags)
{
    RenderSurfaceGLES30* s = nullptr;
    // A depth format of 0 means no depth buffer is wanted. The caller still gets a valid surface
    // object, which framebuffers skip when attaching.
    if (depthFormat == 0 || (createFlags & 0x40))
    {
        s = KAVIO_NEW(RenderSurfaceGLES30, kMemGfxDevice);
        s->width = width, s->height = height, s->samples = 1;
    }
    else
    {
        const bool shadow = (createFlags & 0x8) != 0;
        // Shadow maps use depth-only formats, 16 bits for depth format 1 and 24 bits for the
        // others. Every other depth surface gets a packed stencil, so HasStencil is true for it.
        const GLenum internal = shadow ? (depthFormat == 1 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24)
                                       : GL_DEPTH24_STENCIL8;
        s = MakeSurfaceStorage(texture, internal, width, height, samples, dimension, shadow);
        if (!s)
            return RenderSurfaceHandle();
    }
    s->textureID = texture;
    s->isColor = false;
    s->flags = 0;
    return RenderSurfaceHandle(s);
}

void GfxDeviceGLES30::DestroySurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* s = static_cast<RenderSurfaceGLES30*>(handle.object);
    if (!s)
        return;
    // This must happen before the framebuffers are deleted, or m_BoundFramebuffer would point at
    // freed memory. Rendering falls back to the window.
    if (m_BoundFramebuffer && m_BoundFramebuffer->key.Uses(s))
        BindWindowFramebuffer();
    if (m_Framebuffers)
    {
        // One surface can appear in many cached framebuffers with different partners or faces, so
        // the whole map is searched. The iterator comes from erase, because the erased one is no
        // longer valid.
        for (auto it = m_Framebuffers->framebuffers.begin(); it != m_Framebuffers->framebuffers.end();)
        {
            if (it->first.Uses(s))
            {
                gGLES.DeleteFramebuffers(1, &it->second->name);
                KAVIO_DELETE(it->second, kMemGfxDevice);
                it = m_Framebuffers->framebuffers.erase(it);
            }
            else
                ++it;
        }
    }
    DestroySurfaceObject(s, *this);
    // Clearing the caller's handle makes a second call with it do nothing. Other copies of the
    // handle still hold the old pointer.
    handle = RenderSurfaceHandle();
}

void GfxDeviceGLES30::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                       int mipLevel, int cubeFace)
{
    RenderSurfaceGLES30* color0 = count > 0 ? static_cast<RenderSurfaceGLES30*>(colorHandles[0].object) : nullptr;
    RenderSurfaceGLES30* depth = static_cast<RenderSurfaceGLES30*>(depthHandle.object);
    // Only a pair of back buffer surfaces selects the window. One back buffer combined with an
    // off-screen surface goes through the framebuffer cache.
    const bool window = color0 && depth && (color0->flags & kSurfaceBackBuffer) && (depth->flags & kSurfaceBackBuffer);
    if (window)
    {
        if (m_BoundFramebuffer)
        {
            BindWindowFramebuffer();
        }
        return;
    }
    FramebufferKeyGLES30 key;
    key.colorCount = std::clamp(count, 0, 4);
    for (int i = 0; i < key.colorCount; ++i)
        key.colors[i] = static_cast<RenderSurfaceGLES30*>(colorHandles[i].object);
    key.depth = depth;
    key.face = cubeFace;
    const FramebufferGLES30* fb = GetFramebuffer(GetFramebufferCache(), key);
    // The same attachments and face are already bound, so no GL call is made. No discard is
    // missed, because DiscardContents invalidates surfaces of the bound framebuffer at once.
    if (fb == m_BoundFramebuffer)
        return;

    GLenum drawBuffers[4];
    int drawCount = 0;
    // Room for the worst case: four colours plus depth and stencil.
    GLenum invalidate[6];
    int invalidateCount = 0;
    for (int i = 0; i < key.colorCount; ++i)
    {
        RenderSurfaceGLES30* c = key.colors[i];
        if (!c)
            continue;
        drawBuffers[drawCount++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
        if (c->discardPending & 1)
        {
            invalidate[invalidateCount++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
            // The request is used up here, so binding the surface again later keeps what has been
            // drawn since.
            c->discardPending &= ~1u;
        }
    }
    if (depth && depth->kind != kSurfacePlaceholder && (depth->discardPending & 1))
    {
        invalidate[invalidateCount++] = GL_DEPTH_ATTACHMENT;
        invalidate[invalidateCount++] = GL_STENCIL_ATTACHMENT;
        depth->discardPending &= ~1u;
    }
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, fb->name);
    gGLES3.DrawBuffers(drawCount, drawBuffers);
    // Invalidation acts on the bound framebuffer and so has to come after the bind. It tells the
    // driver the old contents are not needed, which spares tile-based GPUs from loading them.
    if (invalidateCount > 0)
        gGLES3.InvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
    m_BoundFramebuffer = fb;
}

// Averages a multisampled colour surface into a single-sampled one by a framebuffer blit. The
// rectangle is taken from the destination and used on both sides, because GL demands identical
// rectangles when the source is multisampled. A missing surface on either side makes the call do
// nothing.
void GfxDeviceGLES30::ResolveMSAASurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderSurfaceGLES30* from = static_cast<RenderSurfaceGLES30*>(source.object);
    RenderSurfaceGLES30* to = static_cast<RenderSurfaceGLES30*>(destination.object);
    if (!from || !to)
        return;
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    FramebufferKeyGLES30 a, b;
    a.colorCount = b.colorCount = 1;
    a.colors[0] = from;
    b.colors[0] = to;
    // Both framebuffers are fetched before either is bound, since building one resets the read and
    // draw bindings.
    const FramebufferGLES30* read = GetFramebuffer(cache, a);
    const FramebufferGLES30* draw = GetFramebuffer(cache, b);
    gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER, read->name);
    gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, draw->name);
    gGLES3.BlitFramebuffer(0, 0, to->width, to->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER sets read and draw together, which brings both back to the current
    // render target.
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer ? m_BoundFramebuffer->name : 0);
}

// Copies depth from the current render target into the given depth surface. The source is whatever
// is bound, not a parameter. The colour surface only serves as the destination's colour
// attachment, as the blit copies depth alone.
void GfxDeviceGLES30::ResolveDepthToTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceGLES30* color = static_cast<RenderSurfaceGLES30*>(colorHandle.object);
    RenderSurfaceGLES30* depth = static_cast<RenderSurfaceGLES30*>(depthHandle.object);
    if (!depth)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = color ? 1 : 0;
    key.colors[0] = color;
    key.depth = depth;
    const FramebufferGLES30* fb = GetFramebuffer(GetFramebufferCache(), key);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, fb->name);
    // The read buffer is state of the framebuffer bound here, so it has to be set before the read
    // binding moves to the source.
    gGLES3.ReadBuffer(GL_NONE);
    gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER, m_BoundFramebuffer ? m_BoundFramebuffer->name : 0);
    gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fb->name);
    // Depth can only be blitted with nearest filtering, and GL requires the two depth formats to
    // match.
    gGLES3.BlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height, GL_DEPTH_BUFFER_BIT,
                           GL_NEAREST);
    gGLES.BindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer ? m_BoundFramebuffer->name : 0);
}

void GfxDeviceGLES30::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* s = static_cast<RenderSurfaceGLES30*>(handle.object);
    if (!s)
        return;
    // A surface that is attached right now can be invalidated at once. Any other has to wait,
    // since GL invalidates attachments of a bound framebuffer and not surfaces on their own.
    if (m_BoundFramebuffer && m_BoundFramebuffer->key.Uses(s))
    {
        const FramebufferKeyGLES30& key = m_BoundFramebuffer->key;
        // Four colours and one combined depth-stencil entry fit exactly.
        GLenum attachments[5];
        int count = 0;
        for (int i = 0; i < key.colorCount && i < 4; ++i)
            if (key.colors[i] == s)
                attachments[count++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
        if (key.depth == s)
            attachments[count++] = GL_DEPTH_STENCIL_ATTACHMENT;
        if (count > 0)
        {
            gGLES3.InvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
            return;
        }
    }
    // Kept until SetRenderTargets next binds a framebuffer holding this surface.
    s->discardPending |= 1;
}

RenderSurfaceHandle GfxDeviceGLES30::GetBoundColorSurface(int index) const
{
    if (!m_BoundFramebuffer || index < 0 || index >= 4)
        return RenderSurfaceHandle();
    // A slot past the bound colour count is null, so the handle then holds no surface. While the
    // window is bound, the handle is empty as well.
    return RenderSurfaceHandle(m_BoundFramebuffer->key.colors[index]);
}

RenderSurfaceHandle GfxDeviceGLES30::GetBoundDepthSurface() const
{
    return m_BoundFramebuffer ? RenderSurfaceHandle(m_BoundFramebuffer->key.depth) : RenderSurfaceHandle();
}

// Reads a rectangle of the current target as tightly packed RGBA bytes, so the buffer must hold
// width * height * 4 of them. A single-sampled target is read directly. A multisampled one is
// first resolved into a temporary framebuffer, because GL refuses ReadPixels on multisampled
// framebuffers. The render target is bound again before returning.
bool GfxDeviceGLES30::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (width < 0 || height < 0 || (!rgba32 && width * height > 0))
        return false;
    gGLES.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_BoundFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_BoundFramebuffer->key;
        int index = -1;
        // Finds the first colour slot in use; the loop stops as soon as index is set.
        for (int i = 0; i < key.colorCount && i < 4 && index < 0; ++i)
            if (key.colors[i])
                index = i;
        const RenderSurfaceGLES30* color = index >= 0 ? key.colors[index] : nullptr;
        if (!color || !IsScreenshotFormat(color->format))
        {
            ErrorString("Active FBO is not compatible with screenshots");
            return false;
        }
        if (color->samples <= 1)
        {
            gGLES3.ReadBuffer(GL_COLOR_ATTACHMENT0 + GLenum(index));
            gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
            return true;
        }
        const FramebufferGLES30* temporary =
            GetTemporaryFramebuffer(GetFramebufferCache(), color->format, 0, color->width, color->height);
        gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary->name);
        const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
        gGLES3.DrawBuffers(1, &attachment0);
        // The read binding is still the multisampled target, so this picks the colour found above,
        // while the draw buffer call just before went to the temporary.
        gGLES3.ReadBuffer(GL_COLOR_ATTACHMENT0 + GLenum(index));
        // The blit starts at the origin and not at x, y, so pixels keep their coordinates and both
        // rectangles are the same. For x 10 and width 100 it covers columns 0 to 109, and the read
        // below can use x and y unchanged.
        gGLES3.BlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
        gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER, temporary->name);
        gGLES3.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer->name);
        return true;
    }
    GLint sampleBuffers = 0, samples = 0;
    gGLES.GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    gGLES.GetIntegerv(GL_SAMPLES, &samples);
    if (sampleBuffers > 0 || samples > 1)
    {
        // The window path sizes the temporary by the requested region, so captures with another
        // right or top edge use another cached buffer.
        const FramebufferGLES30* temporary =
            GetTemporaryFramebuffer(GetFramebufferCache(), WindowColorFormat(), 0, x + width, y + height);
        gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary->name);
        const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
        gGLES3.DrawBuffers(1, &attachment0);
        gGLES3.ReadBuffer(GL_BACK);
        gGLES3.BlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT,
                               GL_NEAREST);
        gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER, temporary->name);
        gGLES3.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
        BindWindowFramebuffer();
        gGLES3.ReadBuffer(GL_BACK);
        return true;
    }
    gGLES.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Reads part of the current target into an image at destX, destY. Empty sizes, negative
// destinations, rectangles that leave the image and images without data are refused before GL is
// touched.
bool GfxDeviceGLES30::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX > image.GetWidth() - width ||
        destY > image.GetHeight() - height || !image.GetImageData())
        return false;
    // If the rows match exactly, the pixels land straight in the image from row destY on. That
    // takes the RGBA32 format, no horizontal offset and a row size of width * 4, since
    // CaptureScreenshot writes without gaps.
    if (destX == 0 && image.GetFormat() == kTexFormatRGBA32 && image.GetRowBytes() == width * 4)
        return CaptureScreenshot(x, y, width, height, image.GetRowPtr(destY));
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (!CaptureScreenshot(x, y, width, height, pixels.data()))
        return false;
    ImageReference source(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    // In all other cases the scratch pixels are blitted in, which takes care of the offset, the
    // row size and the image's own format.
    image.BlitImageAt(destX, destY, source);
    return true;
}

// Copies a rectangle of the current target to the origin of a render surface, with depth if both
// sides have it. From the window to a plain 2D texture without depth, one copy call is enough.
// Everything else is a blit, with a detour through a temporary framebuffer where GL would refuse a
// direct one.
void GfxDeviceGLES30::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                            int y, int width, int height)
{
    RenderSurfaceGLES30* color = static_cast<RenderSurfaceGLES30*>(colorHandle.object);
    RenderSurfaceGLES30* depth = static_cast<RenderSurfaceGLES30*>(depthHandle.object);
    if (!color || width <= 0 || height <= 0)
        return;
    if (color->samples > 1 || (depth && depth->samples > 1))
    {
        ErrorString("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    // The copy reads from the window, which is bound when m_BoundFramebuffer is null.
    if (color->kind == kSurfaceTexture2D && !depth && !m_BoundFramebuffer)
    {
        SetTexture(kShaderFragment, 0, 0, color->textureID, kTexDim2D, INFINITY);
        gGLES.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = color;
    key.depth = depth;
    // Fetched before any separate read or draw binding is made, because a cache miss rebinds both.
    const FramebufferGLES30* destination = GetFramebuffer(cache, key);

    GLenum readBuffer = GL_BACK;
    bool hasColor = false, hasDepth = false, colorMSAA = false, depthMSAA = false;
    GLenum colorFormat = 0, depthFormat = 0;
    // These defaults reach just far enough to contain the rectangle in the window. An off-screen
    // source replaces them with its full size below.
    int sourceWidth = x + width, sourceHeight = y + height;
    if (m_BoundFramebuffer)
    {
        const FramebufferKeyGLES30& bound = m_BoundFramebuffer->key;
        const RenderSurfaceGLES30* source = bound.colorCount > 0 ? bound.colors[0] : nullptr;
        readBuffer = GL_COLOR_ATTACHMENT0;
        hasColor = source != nullptr;
        // Depth is copied only if the destination has a depth surface and the source does too.
        hasDepth = depth && bound.depth;
        colorMSAA = source && source->samples > 1;
        depthMSAA = bound.depth && bound.depth->samples > 1;
        colorFormat = source ? source->format : 0;
        depthFormat = bound.depth ? bound.depth->format : 0;
        if (source)
            sourceWidth = source->width, sourceHeight = source->height;
    }
    else
    {
        GLint samples = 0;
        gGLES.GetIntegerv(GL_SAMPLES, &samples);
        colorFormat = WindowColorFormat();
        hasColor = colorFormat != 0;
        hasDepth = depth != nullptr;
        // The window's depth format is taken to be 24-bit depth with 8-bit stencil; only its
        // colour depths are queried.
        depthFormat = GL_DEPTH24_STENCIL8;
        colorMSAA = depthMSAA = samples > 1;
    }
    const GLbitfield mask = (hasColor ? GL_COLOR_BUFFER_BIT : 0) | (hasDepth ? GL_DEPTH_BUFFER_BIT : 0);
    // A multisampled source can be blitted straight to the destination only with equal formats and
    // equal rectangles. The destination starts at 0, 0, so a rectangle at x 16 breaks the second
    // condition. Any offset takes the detour, even from a single-sampled source.
    const bool direct = (!colorMSAA || colorFormat == color->format) &&
                        (!depthMSAA || !depth || depthFormat == depth->format) && x == 0 && y == 0;
    const GLenum attachment0 = GL_COLOR_ATTACHMENT0;
    if (!direct)
    {
        const FramebufferGLES30* temporary = GetTemporaryFramebuffer(
            cache, hasColor ? colorFormat : 0, hasDepth ? depthFormat : 0, sourceWidth, sourceHeight);
        gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, temporary->name);
        gGLES3.DrawBuffers(1, &attachment0);
        gGLES3.ReadBuffer(readBuffer);
        // The first blit resolves the whole source area at unchanged coordinates and in its own
        // formats. The second then reads single-sampled data, where an offset is allowed.
        gGLES3.BlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight, mask, GL_NEAREST);
        gGLES.BindFramebuffer(GL_READ_FRAMEBUFFER, temporary->name);
        // The source is now the temporary, whose colour is attachment 0 even when the original was
        // the window's back buffer.
        readBuffer = GL_COLOR_ATTACHMENT0;
    }
    gGLES.BindFramebuffer(GL_DRAW_FRAMEBUFFER, destination->name);
    gGLES3.DrawBuffers(1, &attachment0);
    gGLES3.ReadBuffer(readBuffer);
    gGLES3.BlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, mask, GL_NEAREST);
    if (m_BoundFramebuffer)
    {
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer->name);
        // The read buffer is put back along with the binding, so a later read finds the first
        // colour attachment here, or the back buffer in the window case.
        gGLES3.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    else
    {
        gGLES.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gGLES3.ReadBuffer(GL_BACK);
    }
}

// Drops the cached framebuffers and temporary render buffers without a single GL call. The GL
// names are forgotten, not deleted, which suits names that no longer belong to a live context. The
// empty cache object stays and fills again on demand; surfaces made by CreateColorSurface and
// CreateDepthSurface are left alone.
void GfxDeviceGLES30::ForgetFramebuffers()
{
    // Cleared first because it points at one of the entries freed below.
    m_BoundFramebuffer = nullptr;
    if (!m_Framebuffers)
        return;
    for (auto& entry : m_Framebuffers->framebuffers)
        KAVIO_DELETE(entry.second, kMemGfxDevice);
    for (auto& entry : m_Framebuffers->renderBuffers)
    {
        entry.second->renderBuffer = 0;
        KAVIO_DELETE(entry.second, kMemGfxDevice);
    }
    m_Framebuffers->framebuffers.clear();
    m_Framebuffers->renderBuffers.clear();
}

// Tears everything down with proper GL deletes, so the context must still be current. The cached
// objects go first and the screen surfaces last.
void GfxDeviceGLES30::DestroySurfacesAndFramebuffers()
{
    // The window is bound before the entries go, so that m_BoundFramebuffer does not outlive the
    // framebuffer it points to.
    if (m_BoundFramebuffer)
        BindWindowFramebuffer();
    if (m_Framebuffers)
    {
        for (auto& entry : m_Framebuffers->framebuffers)
        {
            gGLES.DeleteFramebuffers(1, &entry.second->name);
            KAVIO_DELETE(entry.second, kMemGfxDevice);
        }
        for (auto& entry : m_Framebuffers->renderBuffers)
            DestroySurfaceObject(entry.second, *this);
        KAVIO_DELETE(m_Framebuffers, kMemGfxDevice);
        // With the pointer cleared, the DestroySurface calls below skip their search through the
        // cache, whose framebuffers are already gone.
        m_Framebuffers = nullptr;
    }
    DestroySurface(m_ScreenColorSurface);
    DestroySurface(m_ScreenDepthSurface);
}
