// Drives the software decoders with arbitrary blocks and sizes.
//
// The first four bytes choose the format (among every value, decodable or
// not), the image size (1-64 per axis), how the destination differs from
// the padded size and whether the source is the level's own size (the sized
// form) or whole blocks; the rest are the blocks, repeated to fill it. The
// source and destination are heap blocks of exactly their size, so the
// address sanitizer sees any access past them. Besides memory safety the
// target checks the decoders' promises: true exactly for the six decodable
// formats and an adequate destination, and nothing written on false or
// outside the pixels a decoder may write.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageDecompression.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size < 5)
        return 0;
    const int format = data[0] % 64;
    const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    // Destinations from 3 pixels under the padded size to 3 over, per axis.
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    const int destWidth = std::max(1, paddedWidth - 3 + (data[3] & 7) % 7);
    const int destHeight = std::max(1, paddedHeight - 3 + (data[3] >> 3 & 7) % 7);
    const bool sized = (data[3] & 0x40) != 0;
    data += 4;
    size -= 4;

    const int64_t wholeBlocks = int64_t((width + 3) / 4) * ((height + 3) / 4) * GetBlockBytes(format);
    const size_t sourceSize =
        size_t(std::max<int64_t>(sized ? CalculateImageSize64(width, height, format) : wholeBlocks, 1));
    std::unique_ptr<uint8_t[]> source(new uint8_t[sourceSize]);
    for (size_t i = 0; i < sourceSize; ++i)
        source[i] = data[i % size];
    const size_t destinationSize = size_t(destWidth) * size_t(destHeight) * 4;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[destinationSize]);
    std::memset(destination.get(), 0xA5, destinationSize);

    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    const bool etc2 = format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 || format == kTexFormatETC2_RGBA8;
    const bool fits = destWidth >= paddedWidth && destHeight >= paddedHeight;
    const bool decoded =
        sized ? DecompressTextureData(format, width, height, 0, source.get(), sourceSize, destWidth, destHeight,
                                      destination.get())
              : DecompressNativeTextureFormat(format, width, height, source.get(), destWidth, destHeight,
                                              destination.get());
    FUZZ_CHECK(decoded == (etc2 || (dxt && fits)));
    if (!decoded)
    {
        for (size_t i = 0; i < destinationSize; ++i)
            FUZZ_CHECK(destination[i] == 0xA5);
        return 0;
    }
    // Nothing beyond the blocks the image has.
    for (int y = 0; y < destHeight; ++y)
        for (int x = 0; x < destWidth; ++x)
            if (x >= paddedWidth || y >= paddedHeight)
                FUZZ_CHECK(std::memcmp(&destination[(size_t(y) * size_t(destWidth) + size_t(x)) * 4],
                                       "\xA5\xA5\xA5\xA5", 4) == 0);
    // ETC2 opaque formats write opaque pixels everywhere they write.
    if (format == kTexFormatETC2_RGB)
        for (int y = 0; y < std::min(destHeight, paddedHeight); ++y)
            for (int x = 0; x < std::min(destWidth, paddedWidth); ++x)
                FUZZ_CHECK(destination[(size_t(y) * size_t(destWidth) + size_t(x)) * 4 + 3] == 255);
    return 0;
}
