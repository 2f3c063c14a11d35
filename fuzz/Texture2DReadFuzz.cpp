// Reads a Texture2D or a Cubemap from arbitrary bytes, uploads it and runs
// the pixel operations over it.
//
// The first byte chooses the class, the byte order, the device's support
// for sizes that are not powers of two and whether it forbids them for
// compressed formats; the rest is the stored form. The reading device sees
// each upload (TextureFuzzSupport.h); afterwards single pixels, a whole level,
// the scaled extraction, mip rebuilding and edge smoothing run over what
// was kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Textures/Cubemap.h"
#include "fuzz/TextureFuzzSupport.h"

namespace
{
template <bool kSwap>
void Run(Texture2D& texture, const std::vector<UInt8>& bytes)
{
    ReadFromBytes<kSwap>(bytes, texture);
    texture.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    texture.UploadTexture(true);
    if (!texture.GetRawImageData())
        return;
    texture.GetPixel(0, 1, 1);
    texture.GetPixelBilinear(texture.GetImageCount() - 1, 0.3f, 0.7f);
    texture.SetPixel(0, 0, 0, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    const int levels = texture.CountDataMipmaps();
    const int level = levels - 1;
    const int width = std::max(texture.GetDataWidth() >> level, 1), height = std::max(texture.GetDataHeight() >> level, 1);
    if (int64_t(width) * height <= 1 << 16)
    {
        std::vector<ColorRGBA32> colors(size_t(width) * size_t(height));
        texture.GetPixels32(level, colors.data());
    }
    Image image(5, 3, kTexFormatRGBA32);
    texture.ExtractImage(&image, 0);
    texture.RebuildMipMaps();
    if (Cubemap* cube = dynamic_cast<Cubemap*>(&texture))
        cube->SmoothEdges(2);
    texture.UploadTexture(false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTextureFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    GetGraphicsCaps().npot = (choice >> 2) % 3;
    GetGraphicsCaps().npotForbidsCompressed = (choice & 0x10) != 0;
    const std::vector<UInt8> bytes(data + 1, data + size);
    const bool big = (choice & 2) != 0;
    if (choice & 1)
    {
        Cubemap cube(kMemTexture, kCreateObjectFromNonMainThread);
        big ? Run<true>(cube, bytes) : Run<false>(cube, bytes);
    }
    else
    {
        Texture2D texture(kMemTexture, kCreateObjectFromNonMainThread);
        big ? Run<true>(texture, bytes) : Run<false>(texture, bytes);
    }
    return 0;
}
