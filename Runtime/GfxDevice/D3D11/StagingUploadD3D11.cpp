/*
 * Moves texels from memory into Direct3D 11 textures by two routes. 2D and cube levels pass
 * through UploadLevel, which finds or makes a cached staging texture, maps it, fills it and copies
 * it to the destination; volume levels and sub-rectangles go straight to the device's
 * UpdateSubresource. The level loops walk one packed buffer, stepping by the source format's image
 * size and halving the dimensions down to 1. They return a count, so a skipped or failed level
 * shows only as a lower number.
 */
#include "Runtime/GfxDevice/D3D11/StagingUploadD3D11.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

bool StagingUploaderD3D11::UploadLevel(const uint8_t* data, int textureFormat, int width, int height, bool decompressed,
                                       ID3D11DeviceChild* destination, uint32_t dxgiFormat, bool gdiCompatible,
                                       uint32_t destinationLevel)
{
    if (data == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return false;
    // The substitution has to come first, because the staging shape, the cache key and the channel
    // order of the fill all follow from the final format.
    if (gdiCompatible)
        dxgiFormat = GetGDICompatibleFormat(dxgiFormat);
    const StagingShapeD3D11 shape =
        GetStagingShape(width, height, decompressed, IsDXGIFormatBlockCompressed(dxgiFormat));
    const StagingKeyD3D11 key = GetStagingKey(shape.width, shape.height, dxgiFormat, shape.levels);
    // This refers to the map's own slot, which the lookup creates as null for a new key. Storing
    // the texture through it is what caches it. If creation fails the slot is erased, so no null
    // entry is counted and the next call tries again; the reference must not be used after that.
    ID3D11DeviceChild*& staging = m_Staging[key];
    if (staging == nullptr)
    {
        HRESULT hr = S_OK;
        staging = m_Device.CreateStagingTexture(shape.width, shape.height, shape.levels, dxgiFormat, hr);
        if (staging == nullptr)
        {
            PrintToLog("d3d11: failed to create staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", shape.width,
                       shape.height, int(dxgiFormat), unsigned(hr));
            m_Staging.erase(key);
            return false;
        }
        char name[80];
        std::snprintf(name, sizeof name, "Staging-Texture2D-%dx%d-fmt%d", shape.width, shape.height, int(dxgiFormat));
        staging->SetPrivateData(WKPDID_D3DDebugObjectName, uint32_t(std::strlen(name)), name);
    }
    const uint32_t level = uint32_t(shape.level);
    uint32_t rowPitch = 0;
    HRESULT hr = S_OK;
    uint8_t* mapped = m_Device.MapForWrite(staging, level, rowPitch, hr);
    if (mapped == nullptr)
    {
        PrintToLog("d3d11: failed to map staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", shape.width, shape.height,
                   int(dxgiFormat), unsigned(hr));
        return false;
    }
    bool filled;
    if (decompressed)
    {
        // Decoded into RGBA at the staging size (at least 4 x 4), then into
        // the mapped rows in the target's channel order.
        std::vector<uint8_t> pixels(size_t(4) * size_t(shape.width) * size_t(shape.height));
        // The input is measured at the level's own size and the output at the staging size: a 2 x
        // 2 level decoded at 4 x 4 fills 64 bytes of RGBA.
        filled = DecompressTextureData(textureFormat, width, height, 0, data,
                                       size_t(CalculateImageSize(width, height, textureFormat)), shape.width,
                                       shape.height, pixels.data());
        if (filled)
            filled = ConvertTexelsToRGBA8(
                pixels.data(), 4 * shape.width, kTexFormatRGBA32, shape.width, shape.height, mapped, int(rowPitch),
                dxgiFormat == kDXGIFormatB8G8R8A8UNorm || dxgiFormat == kDXGIFormatB8G8R8A8UNormSRGB);
    }
    else
        filled = FillStagingLevel(mapped, rowPitch, data, textureFormat, width, height, dxgiFormat);
    // Unmapping comes before the check of the fill, since the cached texture has to be mappable
    // again next time even when this level failed.
    m_Device.Unmap(staging, level);
    if (!filled)
        return false;
    if (decompressed)
    {
        // The box cuts off the padding. For a 2 x 2 level in a 4 x 4 staging texture it spans 0 to
        // 2 on both axes, ends excluded, so the copy does not reach outside the destination level.
        const D3D11_BOX box = {0, 0, 0, uint32_t(width), uint32_t(height), 1};
        m_Device.CopySubresourceRegion(destination, destinationLevel, staging, level, &box);
    }
    else
        m_Device.CopySubresourceRegion(destination, destinationLevel, staging, level, nullptr);
    return true;
}

void StagingUploaderD3D11::Clear()
{
    // The cache owns one reference to each texture. Emptying the map afterwards keeps a later
    // call, such as the destructor's, from releasing them twice.
    for (auto& entry : m_Staging)
        if (entry.second != nullptr)
            entry.second->Release();
    m_Staging.clear();
}

int UploadTexture2DLevels(StagingUploaderD3D11& uploader, const Texture2DUploadPlanD3D11& plan, const uint8_t* data,
                          int sourceFormat, bool decompressed, ID3D11DeviceChild* destination, bool gdiCompatible)
{
    if (!plan.upload || data == nullptr)
        return 0;
    const uint8_t* level = data + plan.dataOffset;
    // Source and texture sizes halve side by side. A 4 x 4 source for a 2 x 2 texture with two
    // levels is scaled from 4 to 2 and then from 2 to 1.
    int sw = plan.sourceWidth, sh = plan.sourceHeight, tw = plan.width, th = plan.height;
    int written = 0;
    for (int i = 0; i < plan.mipCount; ++i)
    {
        if (sw == tw && sh == th)
            written += uploader.UploadLevel(level, sourceFormat, sw, sh, decompressed, destination, plan.dxgiFormat,
                                            gdiCompatible, uint32_t(i));
        else if (!decompressed && IsBlittableFormat(sourceFormat))
        {
            Image scaled(tw, th, TextureFormat(sourceFormat));
            // The image reference wants a mutable pointer, hence the cast; the level serves only
            // as the source of the blit.
            const ImageReference source(sw, sh, GetRowSize(sw, sourceFormat), TextureFormat(sourceFormat),
                                        const_cast<uint8_t*>(level));
            scaled.BlitImage(source, ImageReference::kBlitBilinearScale);
            written += uploader.UploadLevel(scaled.GetImageData(), sourceFormat, tw, th, false, destination,
                                            plan.dxgiFormat, gdiCompatible, uint32_t(i));
        }
        // The buffer holds levels at source size, so the step uses that size even when the level
        // was scaled or left out.
        level += CalculateImageSize(sw, sh, sourceFormat);
        sw = sw > 1 ? sw / 2 : 1;
        sh = sh > 1 ? sh / 2 : 1;
        tw = tw > 1 ? tw / 2 : 1;
        th = th > 1 ? th / 2 : 1;
    }
    return written;
}

int UploadTextureCubeLevels(StagingUploaderD3D11& uploader, const uint8_t* data, int faceDataSize, int size, int format,
                            int mipCount, ID3D11DeviceChild* destination, uint32_t dxgiFormat)
{
    if (data == nullptr || size <= 0 || mipCount <= 0 || faceDataSize <= 0)
        return 0;
    int written = 0;
    for (int face = 0; face < 6; ++face)
    {
        // The start is computed afresh from the face number, so a face that stops early does not
        // shift the ones after it.
        const uint8_t* level = data + size_t(face) * size_t(faceDataSize);
        int used = 0, s = size;
        for (int i = 0; i < mipCount; ++i)
        {
            // A 4 x 4 RGBA32 face has levels of 64, 16 and 4 bytes. With a face size of 80 the
            // third would reach 84, so two levels a face are uploaded, 12 in all.
            const int bytes = CalculateImageSize(s, s, format);
            if (used + bytes > faceDataSize)
                break;
            // Direct3D numbers subresources face by face: with 3 levels, level 1 of face 2 is 2 x
            // 3 + 1 = 7. The count passed in must therefore equal the destination's own level
            // count.
            written += uploader.UploadLevel(level, format, s, s, false, destination, dxgiFormat, false,
                                            uint32_t(face * mipCount + i));
            level += bytes;
            used += bytes;
            s = s > 1 ? s / 2 : 1;
        }
    }
    return written;
}

int UploadTexture3DLevels(StagingTextureDeviceD3D11& device, const uint8_t* data, size_t dataSize, int width,
                          int height, int depth, int format, int mipCount, ID3D11DeviceChild* destination,
                          uint32_t dxgiFormat)
{
    if (data == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const bool convert = IsDXGIFormatRGBA8(dxgiFormat);
    std::vector<uint8_t> converted;
    size_t used = 0;
    int written = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        const size_t slice = size_t(CalculateImageSize(width, height, format));
        // A volume level is stored as depth consecutive slices, and depth halves along with width
        // and height. In RGBA32 a 4 x 4 x 4 level takes 256 bytes and the next, 2 x 2 x 2, takes
        // 32.
        const size_t bytes = slice * size_t(depth);
        if (used + bytes > dataSize)
            break;
        const uint8_t* level = data + used;
        uint32_t rowPitch = uint32_t(GetRowSize(width, format));
        uint32_t slicePitch = uint32_t(slice);
        if (IsDXGIFormatBlockCompressed(dxgiFormat))
        {
            // Pitches of compressed formats count rows of 4 x 4 blocks, rounded up: a height of 6
            // has two block rows, and a height of 2 still has one.
            rowPitch = GetDXGIRowPitch(dxgiFormat, width);
            slicePitch = rowPitch * uint32_t((height + 3) / 4);
        }
        if (convert && format != kTexFormatRGBA32)
        {
            rowPitch = 4 * uint32_t(width);
            slicePitch = rowPitch * uint32_t(height);
            // One buffer serves all levels. It can be refilled on the next pass because
            // UpdateSubresource has taken its copy of the data by the time it returns.
            converted.resize(size_t(slicePitch) * size_t(depth));
            bool ok = true;
            for (int z = 0; z < depth && ok; ++z)
                ok = ConvertTexelsToRGBA8(level + slice * size_t(z), GetRowSize(width, format), format, width, height,
                                          converted.data() + size_t(slicePitch) * size_t(z), int(rowPitch));
            if (!ok)
                break;
            level = converted.data();
        }
        device.UpdateSubresource(destination, uint32_t(i), nullptr, level, rowPitch, slicePitch);
        ++written;
        // Advances by the source bytes, not by the size of the converted data, since the next
        // level is read from the caller's buffer.
        used += bytes;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        depth = depth > 1 ? depth / 2 : 1;
    }
    return written;
}

bool UploadTextureSubData2D(StagingTextureDeviceD3D11& device, ID3D11DeviceChild* destination, const uint8_t* data,
                            int mipLevel, int x, int y, int width, int height, int format, uint32_t dxgiFormat,
                            int levelWidth, int levelHeight)
{
    // The upper bounds subtract instead of adding x and width, which could overflow. On a level 64
    // wide, a 16 wide rectangle passes at x = 48 and is refused at 49; one 80 wide gives a limit
    // of -16 and is refused at every x.
    if (destination == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0 ||
        x > levelWidth - width || y > levelHeight - height)
        return false;
    uint32_t rowPitch = IsDXGIFormatBlockCompressed(dxgiFormat) ? GetDXGIRowPitch(dxgiFormat, width)
                                                                : uint32_t(GetRowSize(width, format));
    std::vector<uint8_t> converted;
    if (dxgiFormat == kDXGIFormatR8G8B8A8UNorm && format != kTexFormatRGBA32)
    {
        converted.resize(size_t(4) * size_t(width) * size_t(height));
        if (!ConvertTexelsToRGBA8(data, GetRowSize(width, format), format, width, height, converted.data(), 4 * width))
            return false;
        data = converted.data();
        rowPitch = 4 * uint32_t(width);
    }
    // The box ends are exclusive, and a 2D texture still needs a depth range of 0 to 1, as an
    // empty box would update nothing.
    const D3D11_BOX box = {uint32_t(x), uint32_t(y), 0, uint32_t(x + width), uint32_t(y + height), 1};
    device.UpdateSubresource(destination, uint32_t(mipLevel), &box, data, rowPitch, 0);
    return true;
}
