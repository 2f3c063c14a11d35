/*
 * Stands in for the graphics device in video-texture tests and remembers the traffic that reaches
 * it. Each overridden call first appends a record or bumps a counter, then forwards the same
 * arguments to the null device. Full and sub-image uploads share one list, so their relative order
 * can be checked, and the query methods tell them apart by the full flag. A test installs the
 * device, runs the texture code, then reads the public lists.
 */
#pragma once

// A null graphics device that keeps every 2D texture upload and sampler
// setting a video texture sends, for tests of what reaches the device.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace videotest
{
struct DeviceUpload
{
    bool full = false; // UploadTexture2D (else a sub-image upload)
    TextureID texture;
    int width = 0, height = 0, format = 0, bytes = 0;
    // A copy of the bytes, so a test can still compare them after the caller reuses its buffer.
    // Stays empty when the upload had no data.
    std::vector<uint8_t> pixels;
};

class RecordingVideoDevice : public NullGfxDevice
{
public:
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* srcData, int srcSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override
    {
        uploads.push_back(Make(true, texture, srcData, srcSize, width, height, format));
        NullGfxDevice::UploadTexture2D(texture, dimension, srcData, srcSize, width, height, format, mipCount,
                                       uploadFlags, skipMipLevels, usageMode, colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
        // The mip level and the x, y offset are forwarded but not recorded.
        uploads.push_back(Make(false, texture, srcData, srcSize, width, height, format));
        NullGfxDevice::UploadTextureSubData2D(texture, srcData, srcSize, mipLevel, x, y, width, height, format,
                                              colorSpace);
    }
    void DeleteTexture(TextureID texture) override
    {
        ++deletes;
        NullGfxDevice::DeleteTexture(texture);
    }
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMap,
                          int colorSpace) override
    {
        params.push_back({filter, wrap, anisoLevel, hasMipMap ? 1 : 0});
        NullGfxDevice::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, colorSpace);
    }
    size_t SubUploads() const
    {
        size_t count = 0;
        for (const DeviceUpload& upload : uploads)
            count += upload.full ? 0 : 1;
        return count;
    }
    // The pointer aims into uploads, so a later upload can invalidate it by growing the vector.
    // Null when no sub-image upload was seen.
    const DeviceUpload* LastSubUpload() const
    {
        // The test comes before the decrement, so the unsigned index cannot wrap: three records
        // visit 2, 1, 0, and an empty list visits none.
        for (size_t i = uploads.size(); i-- > 0;)
            if (!uploads[i].full)
                return &uploads[i];
        return nullptr;
    }

    std::vector<DeviceUpload> uploads;
    std::vector<std::vector<int>> params;
    int deletes = 0;

private:
    static DeviceUpload Make(bool full, TextureID texture, const uint8_t* data, int size, int width, int height,
                             int format)
    {
        DeviceUpload upload;
        upload.full = full;
        upload.texture = texture;
        upload.width = width;
        upload.height = height;
        upload.format = format;
        upload.bytes = size;
        // A null pointer or a size of zero leaves pixels empty, while bytes still holds the size
        // that was passed.
        if (data && size > 0)
            upload.pixels.assign(data, data + size);
        return upload;
    }
};

// Installs a recording device as the main device, with the given
// non-power-of-two support level. The engine owns it from then on: the
// engine-state reset destroys it.
inline RecordingVideoDevice* InstallRecordingVideoDevice(int npot)
{
    RecordingVideoDevice* device = KAVIO_NEW(RecordingVideoDevice, kMemGfxDevice);
    SetGfxDevice(device);
    GetGraphicsCaps().npot = npot;
    return device;
}
} // namespace videotest
