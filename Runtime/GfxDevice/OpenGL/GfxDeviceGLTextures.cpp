// Textures on desktop OpenGL: a TextureID becomes a GL texture object on
// first use; uploads go level by level, decompressing, converting and
// shrinking on the way as the shared upload steps decide. Every upload first
// checks that the data holds all the levels it describes: a short buffer is
// refused, never read past.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"
#include "Runtime/Textures/Images/Image.h"

// Gives the GL side of an engine format: linear internal format, sRGB internal format, pixel
// layout, component type and whether it is compressed. Formats with no sRGB counterpart repeat the
// linear one, so asking for sRGB changes nothing for them. The result is false for an unlisted
// format, with out left untouched, and the uploads here then return without logging.
bool GetTextureFormatGL(int format, TextureFormatGL& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, false}; return true;
    // With the reversed type the first component, blue, sits in the lowest four bits, so the word
    // 0xF123 reads as A=F, R=1, G=2, B=3.
    case kTexFormatARGB4444: out = {GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
    case kTexFormatRGB24: out = {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, false}; return true;
    case kTexFormatRGBA32: out = {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false}; return true;
    // The packed type puts blue in the top byte of a 32-bit word, so on a little-endian machine
    // the bytes lie in memory as A, R, G, B.
    case kTexFormatARGB32: out = {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, false}; return true;
    case kTexFormatRGB565: out = {GL_RGB5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false}; return true;
    case kTexFormatBGR24: out = {GL_RGB8, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE, false}; return true;
    case kTexFormatAlphaLum16: out = {GL_ALPHA16, GL_ALPHA16, GL_ALPHA, GL_UNSIGNED_SHORT, false}; return true;
    // Compressed formats have no pixel layout or type. The zero layout is also a marker:
    // UploadSparseTextureTile tests its stored copy to pick the compressed call.
    case kTexFormatDXT1:
        out = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, true};
        return true;
    case kTexFormatDXT3:
        out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, true};
        return true;
    case kTexFormatDXT5:
        out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, true};
        return true;
    // Not reversed, unlike ARGB4444: red takes the top four bits, so 0x123F reads as R=1, G=2,
    // B=3, A=F.
    case kTexFormatRGBA4444: out = {GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false}; return true;
    case kTexFormatBGRA32: out = {GL_RGBA8, GL_SRGB8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
    default: return false;
    }
}

namespace
{
// False (logged) when `available` bytes cannot hold the `needed` ones.
bool HoldsTextureData(const uint8_t* data, int available, int64_t needed)
{
    // The need is counted in 64 bits because large sizes do not fit in 32: 32768 x 32768 at 4
    // bytes is 4294967296, which would wrap to 0 and pass. A negative need is refused too, and
    // null data is reported as 0 bytes given.
    if (data && needed >= 0 && int64_t(available) >= needed)
        return true;
    ErrorString(Format("Texture data is too short for its levels: %i bytes given, %lld needed", data ? available : 0,
                       static_cast<long long>(needed)));
    return false;
}

// GL by default expects rows padded to 4 bytes: a 3 pixel RGB24 row holds 9 bytes but GL would
// step 12 and skew the image. Row length 0 means rows are as wide as the upload itself. This is
// global GL state, so the uploads set it before sending.
void UnpackTightly()
{
    gGL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Sends one level to the texture bound at target, which is a face for cube maps. With create the
// level is defined anew; without it the pixels are replaced in place, so the level must already
// exist with this size and format. The format argument is what pixels holds now, after any
// conversion, since the compressed byte count is computed from it.
void SendLevel(GLenum target, int level, bool create, const TextureFormatGL& gl, GLenum internalFormat,
               bool compressed, int width, int height, int format, const void* pixels)
{
    if (compressed)
    {
        const int size = CalculateImageSize(width, height, format);
        if (create)
            gGL.CompressedTexImage2D(target, level, internalFormat, width, height, 0, size, pixels);
        else
            gGL.CompressedTexSubImage2D(target, level, 0, 0, width, height, internalFormat, size, pixels);
    }
    else if (create)
        gGL.TexImage2D(target, level, GLint(internalFormat), width, height, 0, gl.pixelFormat, gl.type, pixels);
    else
        gGL.TexSubImage2D(target, level, 0, 0, width, height, gl.pixelFormat, gl.type, pixels);
}

// Makes a key for the allocation tracker out of the ID; it is not an address and must not be
// dereferenced. Going through uint32_t keeps a negative ID from being sign-extended on 64-bit
// builds.
const void* TrackingKey(TextureID texture)
{
    return reinterpret_cast<const void*>(uintptr_t(uint32_t(texture.m_ID)));
}
} // namespace

// Records the size of a texture, replacing any earlier record: tracking 1000 bytes and then 400
// for the same ID leaves 400 in the total. The map, the total and the allocation tracker must
// change together.
void GfxDeviceGL::TrackTextureMemory(TextureID texture, size_t bytes)
{
    DropTextureMemory(texture);
    m_TextureMemory[texture.m_ID] = bytes;
    m_TextureMemoryTotal += bytes;
    RegisterAllocation(TrackingKey(texture), bytes, nullptr, __FILE__, __LINE__);
}

void GfxDeviceGL::DropTextureMemory(TextureID texture)
{
    // An untracked texture is a no-op, so uploads and deletion can call this without knowing
    // whether a size was recorded. The size is subtracted before the erase, which invalidates the
    // iterator.
    auto it = m_TextureMemory.find(texture.m_ID);
    if (it == m_TextureMemory.end())
        return;
    m_TextureMemoryTotal -= it->second;
    m_TextureMemory.erase(it);
    UnregisterAllocation(TrackingKey(texture));
}

// Uploads a whole mip chain. The source size (width, height) and the device size (uploadWidth,
// uploadHeight) are walked side by side, and each level is decompressed or converted, then scaled
// if the two differ, then sent. Bit 0 of uploadFlags forces the levels to be defined anew.
void GfxDeviceGL::UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width,
                                  int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                  int usageMode, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    // The offset of the first level past the chain equals the size of the chain: 4x4 RGBA32 with 3
    // levels needs 64 + 16 + 4 = 84 bytes. A mipCount of 0 counts as one level.
    if (width <= 0 || height <= 0 ||
        !HoldsTextureData(srcData, srcSize, CalculateMipMapOffset64(width, height, format, std::max(1, mipCount))))
        return;
    const UploadFormatChoice choice = ResolveUploadFormat(format, usageMode, colorSpace);
    const int uploadFormat = GetUploadFormat(format, choice);
    // This describes what GL receives, not the source: compressed data that gets decompressed
    // first is sent as plain pixels.
    const bool compressed = choice.compressed && !choice.decompress;
    TextureFormatGL gl;
    if (!GetTextureFormatGL(uploadFormat, gl))
        return;
    const GLenum internalFormat = gl.InternalFormat(colorSpace);

    const uint8_t* data = srcData;
    // The loop below starts at fit.baseLevel and reads data, width and height as they stand, so
    // after this call they have to describe that level rather than level 0.
    const TextureFit fit = FitTextureToMemory(skipMipLevels, format, uploadFormat, mipCount, compressed, data, width,
                                              height, int(GetTextureMemoryBytes() / 1024));
    // Must be worked out before GetOrCreateGLTexture, which gives the ID a GL object; a query
    // after it could no longer tell that the texture is new and has no levels to update in place.
    const bool create = (uploadFlags & 1) != 0 || TextureIdMap::Query(texture) == 0;
    DropTextureMemory(texture);
    GetOrCreateGLTexture(texture);
    // The GL upload calls act on whatever is bound, so the texture has to stay bound on unit 0
    // until the last level is sent.
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    UnpackTightly();

    // These buffers live across levels so that smaller levels reuse the memory of the first. The
    // pixels pointer may point into them, so it is good only until the next level is prepared.
    UploadBuffers buffers;
    std::vector<uint8_t> scaled;
    int uploadWidth = fit.uploadWidth, uploadHeight = fit.uploadHeight;
    size_t uploaded = 0;
    for (int level = fit.baseLevel; level <= fit.lastLevel; ++level)
    {
        const int levelBytes = CalculateImageSize(width, height, format);
        const uint8_t* pixels = data;
        int rowBytes = GetRowSize(width, format);
        // A level takes one of three routes: decompressed, converted, or sent straight from the
        // source. A nonzero usageMode takes the conversion route even when the format stays the
        // same.
        if (choice.decompress)
            pixels = DecompressUploadLevel(width, height, format, data, levelBytes, buffers.decompressed, rowBytes,
                                           usageMode);
        else if (uploadFormat != format || usageMode != 0)
        {
            rowBytes = GetRowSize(width, uploadFormat);
            if (buffers.converted.size() < size_t(rowBytes) * size_t(height))
                buffers.converted.resize(size_t(rowBytes) * size_t(height));
            const ImageReference source(width, height, GetRowSize(width, format), TextureFormat(format),
                                        const_cast<uint8_t*>(data));
            ImageReference destination(width, height, rowBytes, TextureFormat(uploadFormat), buffers.converted.data());
            // When no special conversion applies, a plain blit changes the format. Either way the
            // result has to land in the converted buffer, which is what gets sent.
            if (!ConvertUploadLevel(source, destination, format, usageMode, colorSpace, buffers.decompressed))
                destination.BlitImage(source);
            pixels = buffers.converted.data();
        }

        // A level smaller on the device than in the data is scaled down; one
        // the blitter cannot scale (compressed) goes at its own size.
        int levelWidth = width, levelHeight = height;
        if ((uploadWidth != width || uploadHeight != height) && !compressed && IsBlittableFormat(uploadFormat))
        {
            const int scaledRowBytes = GetRowSize(uploadWidth, uploadFormat);
            scaled.resize(size_t(scaledRowBytes) * size_t(uploadHeight));
            const ImageReference source(width, height, rowBytes, TextureFormat(uploadFormat),
                                        const_cast<uint8_t*>(pixels));
            ImageReference destination(uploadWidth, uploadHeight, scaledRowBytes, TextureFormat(uploadFormat),
                                       scaled.data());
            destination.BlitImage(source, ImageReference::kBlitBilinearScale);
            pixels = scaled.data();
            levelWidth = uploadWidth;
            levelHeight = uploadHeight;
        }

        // Compressed blocks cover 4x4 pixels, and levels smaller than a block are defined anew
        // rather than updated in place. For an 8x8 DXT texture that means the 2x2 and 1x1 levels.
        const bool createLevel = create || (compressed && (levelWidth < 4 || levelHeight < 4));
        // GL levels count from 0 whatever was skipped: with a base level of 2, source level 2
        // becomes GL level 0.
        SendLevel(GL_TEXTURE_2D, level - fit.baseLevel, createLevel, gl, internalFormat, compressed, levelWidth,
                  levelHeight, uploadFormat, pixels);
        // Counts the level in the size and format that were sent, so scaling and decompression
        // show up in the tracked memory.
        uploaded += size_t(CalculateImageSize(levelWidth, levelHeight, uploadFormat));
        AdvanceUploadLevel(format, data, width, height);
        HalveUploadSize(uploadWidth, uploadHeight);
    }
    TrackTextureMemory(texture, uploaded);
}

// Replaces a rectangle of an existing level and never creates a texture; an ID without a GL object
// is ignored. Storage does not grow, so tracked memory stays as it is. For compressed formats the
// internal format must match the one the level was created with, colorSpace included, and x and y
// must fall on 4 pixel block edges.
void GfxDeviceGL::UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x,
                                         int y, int width, int height, int format, int colorSpace)
{
    if (TextureIdMap::Query(texture) == 0)
        return;
    TextureFormatGL gl;
    if (width <= 0 || height <= 0 || !GetTextureFormatGL(format, gl) ||
        !HoldsTextureData(srcData, srcSize, CalculateImageSize64(width, height, format)))
        return;
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    UnpackTightly();
    if (gl.compressed)
        gGL.CompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.InternalFormat(colorSpace),
                                    CalculateImageSize(width, height, format), srcData);
    else
        gGL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, gl.pixelFormat, gl.type, srcData);
}

// Uploads six faces, each with its own mip chain, starting faceDataSize bytes apart. Levels are
// defined anew each time, so there is no create decision and uploadFlags is not consulted.
void GfxDeviceGL::UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize,
                                    int faceSize, int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    (void)uploadFlags;
    const int levels = std::max(1, mipCount);
    const int64_t chainBytes = CalculateMipMapOffset64(faceSize, faceSize, format, levels);
    // The last face needs only its chain, not the padding after it. With 16x16 RGBA32 faces of one
    // level (1024 bytes) spaced 1040 apart, 5 * 1040 + 1024 = 6224 bytes are enough.
    if (faceSize <= 0 || faceDataSize < 0 ||
        !HoldsTextureData(srcData, srcSize, int64_t(faceDataSize) * 5 + chainBytes))
        return;
    const bool isDXT = format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
    // DXT is decompressed only when the hardware lacks support for it, while the other listed
    // ranges are decompressed regardless. Either way RGBA32 is what gets sent.
    const bool decompress = isDXT ? !gGraphicsCaps.hasS3TCCompression
                                  : (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
    const int uploadFormat = decompress ? int(kTexFormatRGBA32) : format;
    const bool compressed = isDXT && !decompress;
    TextureFormatGL gl;
    if (!GetTextureFormatGL(uploadFormat, gl))
        return;
    const GLenum internalFormat = gl.InternalFormat(colorSpace);

    DropTextureMemory(texture);
    GetOrCreateGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDimCube, INFINITY);
    UnpackTightly();
    // The order matches the faces in the source data: face 0 is +X, face 1 is -X, and so on.
    static const GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                     GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    std::vector<uint8_t> buffer;
    size_t tracked = 0;
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* data = srcData + size_t(face) * size_t(faceDataSize);
        int width = faceSize, height = faceSize;
        for (int level = 0; level < levels; ++level)
        {
            const int levelBytes = CalculateImageSize(width, height, format);
            const uint8_t* pixels = data;
            if (decompress)
            {
                int rowBytes = 0;
                pixels = DecompressUploadLevel(width, height, format, data, levelBytes, buffer, rowBytes, 0);
            }
            SendLevel(kFaces[face], level, true, gl, internalFormat, compressed, width, height, uploadFormat,
                      pixels);
            tracked += size_t(levelBytes);
            AdvanceUploadLevel(format, data, width, height);
        }
    }
    TrackTextureMemory(texture, tracked);
}

// Sends volume levels straight from the source without conversion, so compressed and unlisted
// formats are turned away. There is no colour space argument, and the linear internal format is
// used.
void GfxDeviceGL::UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height,
                                  int depth, int format, int mipCount, uint32_t uploadFlags)
{
    (void)uploadFlags;
    if (!gGraphicsCaps.has3DTextures || width <= 0 || height <= 0 || depth <= 0)
        return;
    TextureFormatGL gl;
    if (!GetTextureFormatGL(format, gl) || gl.compressed)
        return;
    const int levels = std::max(1, mipCount);
    int64_t needed = 0;
    // Depth halves along with width and height, each stopping at 1. For 8x8x4 RGBA32 with 3 levels
    // this adds 4 * 256 + 2 * 64 + 1 * 16 = 1168 bytes. The upload loop must shrink the sizes the
    // same way to stay within the checked data.
    for (int level = 0, w = width, h = height, d = depth; level < levels; ++level)
    {
        needed += int64_t(d) * CalculateImageSize64(w, h, format);
        w = std::max(1, w / 2), h = std::max(1, h / 2), d = std::max(1, d / 2);
    }
    if (!HoldsTextureData(srcData, srcSize, needed))
        return;

    DropTextureMemory(texture);
    GetOrCreateGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim3D, INFINITY);
    UnpackTightly();
    const uint8_t* data = srcData;
    size_t tracked = 0;
    for (int level = 0; level < levels; ++level)
    {
        gGL.TexImage3D(GL_TEXTURE_3D, level, GLint(gl.linearFormat), width, height, depth, 0, gl.pixelFormat, gl.type,
                       data);
        data += size_t(depth) * size_t(CalculateImageSize(width, height, format));
        tracked += size_t(GetBytesPerPixel(format)) * size_t(width) * size_t(height) * size_t(depth);
        width = std::max(1, width / 2), height = std::max(1, height / 2), depth = std::max(1, depth / 2);
    }
    TrackTextureMemory(texture, tracked);
}

// Releases the GL object and everything recorded under the ID. The name is looked up first and the
// ID is unregistered last, because the steps between need the name.
void GfxDeviceGL::DeleteTexture(TextureID texture)
{
    const GLuint name = GLuint(TextureIdMap::Query(texture));
    if (name == 0)
        return;
    m_SparseTextures.erase(texture.m_ID);
    DropTextureMemory(texture);
    // GL unbinds a deleted texture and may hand the same name out again. A unit still remembering
    // the old name could then take a new texture for one already bound, hence the invalidation
    // below.
    gGL.DeleteTextures(1, &name);
    // Every unit that held it sends its state again.
    for (TextureUnitStateGL& unit : m_State.textures)
        if (unit.texture == int(name))
            unit.Invalidate();
    TextureIdMap::Unregister(texture);
}

// Reserves a texture whose memory is committed tile by tile through UploadSparseTextureTile. The
// tile sizes stay 1x1 on each early return, and the record that tile uploads depend on is added
// only at the end, so a refused texture ignores its tiles.
void GfxDeviceGL::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                      int colorSpace, int* outTileWidth, int* outTileHeight)
{
    *outTileWidth = 1;
    *outTileHeight = 1;
    m_SparseTextures.erase(texture.m_ID);
    GetOrCreateGLTexture(texture);
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    if (format == kTexFormatAlpha8)
    {
        ErrorString("Sparse textures on OpenGL can't use Alpha8 format");
        return;
    }
    TextureFormatGL gl;
    if (!GetTextureFormatGL(format, gl))
        return;
    const GLenum internalFormat = gl.InternalFormat(colorSpace);
    // Without the query function the tile size stays 1x1, which divides any size, so the check
    // below passes.
    GLint tileWidth = 1, tileHeight = 1;
    if (gGL.GetInternalformativ)
    {
        gGL.GetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tileWidth);
        gGL.GetInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &tileHeight);
    }
    tileWidth = std::max(1, tileWidth);
    tileHeight = std::max(1, tileHeight);
    // With 128x128 tiles a width of 1000 is refused, since 1000 % 128 leaves 104.
    if (width % tileWidth != 0 || height % tileHeight != 0)
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is "
                           "%ix%i; trying to create texture of size %ix%i",
                           tileWidth, tileHeight, width, height));
        return;
    }
    UnpackTightly();
    // The sparse flag has to be set before the storage call, which fixes the texture's layout for
    // good.
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, GL_TRUE);
    gGL.TexStorage2D(GL_TEXTURE_2D, std::max(1, mipCount), internalFormat, width, height);
    // Levels below this number are committed one tile at a time; those from it upward form the mip
    // tail, committed as a unit.
    GLint sparseLevels = 0;
    gGL.GetTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
    // The mip tail is resident from the start.
    if (sparseLevels < mipCount && gGL.TexPageCommitmentARB)
        gGL.TexPageCommitmentARB(GL_TEXTURE_2D, sparseLevels, 0, 0, 0, std::max(1, width >> sparseLevels),
                                 std::max(1, height >> sparseLevels), 1, GL_TRUE);
    m_SparseTextures[texture.m_ID] = {width,  height,         tileWidth,      tileHeight, int(sparseLevels),
                                      format, internalFormat, gl.pixelFormat, gl.type};
    *outTileWidth = tileWidth;
    *outTileHeight = tileHeight;
}

// Fills one tile, or releases its memory when data is null. Tile coordinates count tiles, not
// pixels: tileX 2 with 128 pixel tiles starts at x = 256.
void GfxDeviceGL::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data,
                                          int dataSize, int rowPitch)
{
    (void)rowPitch;
    auto it = m_SparseTextures.find(texture.m_ID);
    if (it == m_SparseTextures.end())
        return;
    const SparseTextureGL& sparse = it->second;
    SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    const int x = tileX * sparse.tileWidth, y = tileY * sparse.tileHeight;
    const bool sparseLevel = mipLevel < sparse.sparseLevels;
    // Committing comes before the upload because GL discards writes to uncommitted pages. Tail
    // levels skip this, so null data does nothing for them.
    if (sparseLevel && gGL.TexPageCommitmentARB)
        gGL.TexPageCommitmentARB(GL_TEXTURE_2D, mipLevel, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1,
                                 data ? GL_TRUE : GL_FALSE);
    if (!data)
        return;
    // A level can be smaller than a tile: a 512 wide texture is 64 wide at level 3, so a 128 pixel
    // tile is cut to 64.
    const int width = std::min(sparse.tileWidth, std::max(1, sparse.width >> mipLevel));
    const int height = std::min(sparse.tileHeight, std::max(1, sparse.height >> mipLevel));
    if (!HoldsTextureData(data, dataSize, CalculateImageSize64(width, height, sparse.format)))
        return;
    if (sparse.pixelFormat == 0)
        gGL.CompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, sparse.internalFormat,
                                    CalculateImageSize(width, height, sparse.format), data);
    else
        gGL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, sparse.pixelFormat, sparse.type, data);
}
