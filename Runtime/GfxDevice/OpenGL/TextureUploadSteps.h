#pragma once

// The steps every 2D texture upload of a device takes between the engine's
// texel data and the API: whether a format is sent as is, compressed, or
// decompressed on the CPU; the fit of the texture into the video-memory
// budget; one level decompressed into 32-bit pixels; one level converted for
// a usage mode; and the step to the next level. Only the budget fit reads
// shared state (the capability record); the device's thread.

#include <cstdint>
#include <vector>

#include "Runtime/Textures/Images/Image.h"

struct UploadFormatChoice
{
    bool compressed = false; // the source format is a DXT format
    bool decompress = false; // the levels are decompressed into RGBA32 first
};

// Usage mode 2 (RGBM-encoded lightmaps) stays 2, every other becomes 0.
UploadFormatChoice ResolveUploadFormat(int format, int& usageMode, int colorSpace);

// The format the levels are sent in: RGBA32 when decompressing, else the
// source format.
inline int GetUploadFormat(int format, const UploadFormatChoice& choice)
{
    return choice.decompress ? int(kTexFormatRGBA32) : format;
}

struct TextureFit
{
    int baseLevel = 0;
    int lastLevel = 0;
    int uploadWidth = 0;
    int uploadHeight = 0;
    int totalBytes = 0;
    bool reduced = false;
};

// Skips `skipLevels` source levels (a compressed upload keeps levels larger
// than 3 texels), then shrinks the upload size until it is within
// maxTextureSize and 40% of the video memory left beside `usedKB` of
// textures, logging each reduction step. `data`, `width` and `height` come
// back at the base level.
TextureFit FitTextureToMemory(int skipLevels, int format, int uploadFormat, int mipCount, bool compressed,
                              const uint8_t*& data, int& width, int& height, int usedKB);

// The buffers of one upload: allocated on first use at the size of the first
// (largest) level and reused for the smaller ones.
struct UploadBuffers
{
    std::vector<uint8_t> decompressed;
    std::vector<uint8_t> converted;
};

// Decompresses one level (`levelBytes` of it) into RGBA32 pixels with rows
// of width x 4 bytes; usage mode 2 then decodes them as RGBM. Returns the
// pixels (inside `buffer`).
uint8_t* DecompressUploadLevel(int width, int height, int format, const uint8_t* levelData, int levelBytes,
                               std::vector<uint8_t>& buffer, int& rowBytes, int usageMode);

// Converts one level into `destination` for its usage mode: false, doing
// nothing, for usage 0 outside colour space 2 (the caller blits the level
// itself). RGBA32 and ARGB32 sources are blitted straight in; others go
// through an RGBA32 buffer. Usage mode 2 decodes RGBM on the way.
bool ConvertUploadLevel(const ImageReference& source, ImageReference& destination, int sourceFormat, int usageMode,
                        int colorSpace, std::vector<uint8_t>& buffer);

// Advances `data` past the level and halves the sizes (never below 1).
void AdvanceUploadLevel(int format, const uint8_t*& data, int& width, int& height);
void HalveUploadSize(int& width, int& height);
