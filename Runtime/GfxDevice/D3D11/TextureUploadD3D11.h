#pragma once

// The parts of a Direct3D 11 texture upload that are plain arithmetic and
// memory: which source level a 2D texture starts at and how large it is
// made, the staging texture a level goes through, and filling a mapped
// staging level from the engine's texels. The device's texture manager
// creates the textures and staging textures, maps them and copies the
// levels; these steps decide what it creates and writes.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/OpenGL/TextureUploadSteps.h"

struct Texture2DUploadPlanD3D11
{
    bool upload = false;                   // false: nothing to create (no size) or the data is short of its levels
    int firstLevel = 0;                    // the source level the texture starts at
    size_t dataOffset = 0;                 // bytes of the skipped source levels
    int sourceWidth = 0, sourceHeight = 0; // the first uploaded source level
    int width = 0, height = 0;             // the texture's base level
    int mipCount = 0;                      // the texture's levels
    int uploadFormat = 0;                  // RGBA32 when decompressing
    uint32_t dxgiFormat = 0;
    // The texture is smaller than its source levels (no level was left to
    // skip): levels are scaled down into it when their format can be scaled,
    // else left unwritten. Full-size data never goes into the smaller level.
    bool scaled = false;
};

// `choice` is ResolveUploadFormat's for the format; `dataSize` the bytes
// the caller has from its base level on.
Texture2DUploadPlanD3D11 PlanTexture2DUpload(int width, int height, int format, int mipCount, int skippedLevels,
                                             const UploadFormatChoice& choice, int colorSpace, int featureLevelIndex,
                                             int maxTextureSize, bool gdiCompatible, size_t dataSize);

// The staging texture a level goes through: decompressed data is staged at
// least 4 x 4; block-compressed levels smaller than 4 x 4 use a staging
// texture doubled until 4 x 4 with one more level a doubling, and go to its
// last level.
struct StagingShapeD3D11
{
    int width = 0, height = 0;
    int levels = 1;
    int level = 0; // the level the data goes to
};
StagingShapeD3D11 GetStagingShape(int width, int height, bool decompressed, bool blockCompressed);
// The staging cache's key: {width | height << 20, format | levels << 16}.
struct StagingKeyD3D11
{
    uint32_t size = 0, format = 0;
    bool operator<(const StagingKeyD3D11& o) const { return size != o.size ? size < o.size : format < o.format; }
};
StagingKeyD3D11 GetStagingKey(int width, int height, uint32_t dxgiFormat, int levels);

// Fills a mapped level of `rowPitch` bytes a row: RGBA8 and BGRA8 targets
// are converted from the engine format row by row; other data is copied
// whole when the pitches match, else row by row (rows of blocks for block
// formats). False when the format cannot be converted.
bool FillStagingLevel(uint8_t* mapped, uint32_t rowPitch, const uint8_t* source, int textureFormat, int width,
                      int height, uint32_t dxgiFormat);
