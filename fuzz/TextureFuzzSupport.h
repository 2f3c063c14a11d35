#pragma once

// What the texture fuzz targets share: the device that reads every byte an
// API device would for each upload (the levels of the size, format and mip
// count it is given, of each face for cube maps), so that the address
// sanitizer sees an upload handed less data than that; and the process
// start with the texture classes registered and that device installed.

#include <cstdint>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Texture.h"
#include "fuzz/FuzzSupport.h"

// Sums the bytes the device reads, so that none is skipped.
inline volatile uint32_t g_TextureFuzzSink;

// Without coverage counters: the loop's comparison traced per byte cost more
// than the loads it checks, for textures of a few megapixels.
__attribute__((noinline, no_sanitize("coverage"))) inline uint32_t TouchTextureBytes(const uint8_t* data, int64_t bytes)
{
    uint32_t sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum += data[i];
    return sum;
}

class TextureReadingDevice : public NullGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t* data, int size, int width, int height, int format,
                         int mipCount, uint32_t, int, int, int) override
    {
        const int64_t needed = CalculateMipMapOffset64(width, height, format, mipCount);
        FUZZ_CHECK(needed <= size);
        g_TextureFuzzSink = TouchTextureBytes(data, needed);
    }
    void UploadTextureCube(TextureID, const uint8_t* data, int size, int faceDataSize, int faceSize, int format,
                           int mipCount, uint32_t, int) override
    {
        const int64_t needed = CalculateMipMapOffset64(faceSize, faceSize, format, mipCount);
        FUZZ_CHECK(needed <= faceDataSize && int64_t(faceDataSize) * 6 <= size);
        for (int face = 0; face < 6; ++face)
            g_TextureFuzzSink = TouchTextureBytes(data + size_t(face) * size_t(faceDataSize), needed);
    }
};

inline void StartTextureFuzzProcess()
{
    StartFuzzProcess();
    InitializeConstantStringTable();
    RegisterTextureClasses();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    static TextureReadingDevice* s_Device = new TextureReadingDevice;
    SetGfxDevice(s_Device);
}
