// Loads arbitrary bytes as a PNG or JPEG into a texture.
//
// The first byte chooses the compression (none, DXT, dithered DXT), whether
// the device takes DXT, whether the texture has mips and the size and format
// it has before the load (so that loads that keep the texture and loads that
// re-initialise it both run); the rest is the file. The reading device
// (TextureFuzzSupport.h) sees a texture whose data disagrees with its size
// and format. The seeds are small files of each kind the loaders take, made
// by fuzz/corpus/make_image_seeds.py.

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Texture2D.h"
#include "fuzz/TextureFuzzSupport.h"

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
