#pragma once

// The OpenGL ES 2.0 texture uploads: the format table (GL format, sRGB
// format, type, fallback), the choice of what is uploaded when the GPU
// cannot sample a format (decompressed or blitted on the CPU), the byte
// sizes of compressed levels, the level-by-level upload of a bound 2D
// texture or cube face (skipped levels, levels above the size limit dropped)
// and the sampler parameters. The device binds the texture and keeps the
// memory records; these steps only talk to the bound texture.
//
// Calls go through gGLES; the context's thread.

#include <cstdint>

#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

// The upload of a texture format: its GL format, the one for sRGB sampling,
// its type (0 for a compressed or unuploadable format) and its fallback
// format (0 meaning RGBA32). A format of 0 is not uploadable as it is.
struct TextureFormatGLES
{
    GLenum format;
    GLenum srgbFormat;
    GLenum type;
    int fallback;
};
const TextureFormatGLES& GetTextureFormatGLES(int format);
// DXT (10-12), PVRTC, ETC1, ATC (30-36) and the newer families (38-59).
bool IsCompressedFormatGLES(int format);

// The format actually uploaded: the format itself when the table names a GL
// format and the capability record supports it; else its fallback, with
// the levels decompressed (a compressed format, announced with the family's
// warning) or blitted (any other).
int ChooseUploadFormatGLES(int format, bool& outDecompress, bool& outCompressed);

// A compressed level's internal format (the sRGB column when srgb) and byte
// size; an internal format of 0 when the table has none.
void CompressedImageSizeGLES(bool srgb, int width, int height, int format, GLenum& outInternalFormat, int& outSize);

// Uploads the levels of `data` (source format `format`, `mipCount` levels of
// width x height halving) into the bound texture's `target` (GL_TEXTURE_2D
// or a cube face). Levels below `skipLevels` (at most the last level) are
// not sent; with `dropOversized`, a level above the size limit is not sent
// and every later level moves one GL level up. Returns the source bytes of
// all levels; a format with no GL form logs "Format not supported: %u!"
// and ends the upload there.
int UploadTextureLevelsGLES(GLenum target, const uint8_t* data, int width, int height, int format, int mipCount,
                            int skipLevels, int colorSpace, bool dropOversized);

// Sampler parameters of the texture bound to `target`: anisotropy (with the
// capability), wrap 0 repeat / 1 clamp, filter 0 point, 1 bilinear,
// 2 trilinear (bilinear without mipmaps).
void SetSamplerParametersGLES(GLenum target, int filter, int wrap, int anisoLevel, bool hasMipMap);
