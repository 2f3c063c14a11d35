// Loads arbitrary bytes as a PNG or JPEG into a texture.
//
// The first byte chooses the compression (none, DXT, dithered DXT), whether
// the device takes DXT, whether the texture has mips and the size and format
// it has before the load (so that loads that keep the texture and loads that
// re-initialise it both run); the rest is the file. The reading device
// (TextureFuzzSupport.h) sees a texture whose data disagrees with its size
// and format. The seeds are small files of each kind the loaders take, made
// by fuzz/corpus/make_image_seeds.py. Pictures declaring more than a
// megapixel are skipped (see DeclaredPixels).

#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "fuzz/TextureFuzzSupport.h"

namespace
{
// The pixels a PNG's header or a JPEG's frame header declares (0 when the
// bytes hold neither). Decoding, scaling to the texture's size and making
// its mip maps cost in proportion to them: a picture of a few megapixels
// takes a second or more under the sanitizers, which held the target far
// below a thousand runs a second, while smaller pictures reach the same
// code. Pictures above a megapixel are left out.
uint64_t DeclaredPixels(const uint8_t* data, size_t size)
{
    const auto be16 = [data](size_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; };
    const auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return uint64_t(be32(16)) * be32(20);
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    uint64_t largest = 0;
    // Every frame header among the segments (each: FF, marker, length).
    for (size_t at = 2; at + 4 <= size;)
    {
        if (data[at] != 0xFF)
        {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
        {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        const uint32_t length = be16(at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && at + 9 <= size)
            largest = std::max<uint64_t>(largest, uint64_t(be16(at + 5)) * be16(at + 7));
        at += 2 + length;
    }
    return largest;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTextureFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || DeclaredPixels(data + 1, size - 1) > (uint64_t(1) << 20))
        return 0;
    const uint8_t choice = data[0];
    GetGraphicsCaps().hasS3TCCompression = (choice & 4) != 0;
    Texture2D texture(kMemTexture, kCreateObjectFromNonMainThread);
    const TextureFormat formats[4] = {kTexFormatARGB32, kTexFormatRGB24, kTexFormatDXT1, kTexFormatDXT5};
    const int side = 1 << ((choice >> 5) & 3);
    texture.InitTexture(side, side, formats[(choice >> 3) & 3], (choice & 0x80) ? Texture2D::kMipmapMask : 0);
    LoadMemoryImageIntoTexture(texture, data + 1, size - 1, choice % 3, (choice & 0x40) != 0 && (choice & 0x20) != 0);
    if (texture.GetRawImageData())
        g_TextureFuzzSink = texture.GetPixel(0, texture.GetDataWidth() - 1, texture.GetDataHeight() - 1).r > 0.5f;
    return 0;
}
