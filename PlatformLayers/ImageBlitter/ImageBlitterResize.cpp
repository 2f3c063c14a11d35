// Bilinear scaling through stb_image_resize: the source becomes a picture of
// 8-bit (or float) R, G, B, A, which stb resizes with the triangle filter
// along an axis that keeps or grows its size (linear interpolation between
// pixel centres) and the box filter along one that shrinks (the covered
// area's average), edges clamped, no alpha weighting, no colour-space
// conversion; the result is packed into the destination format.

#include <cstring>
#include <vector>

#include "PlatformLayers/ImageBlitter/ImageBlitterInternal.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace ImageBlitter
{
namespace Internal
{
namespace
{
stbir_filter FilterFor(int sourceSize, int destinationSize)
{
    return destinationSize < sourceSize ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
}

template <typename T>
void ScaleThrough(const Surface& source, const Surface& destination, stbir_datatype type)
{
    RowCodec from(source.format);
    RowCodec to(destination.format);
    if constexpr (sizeof(T) != 1)
    {
        from.PrepareFloats();
        to.PrepareFloats();
    }
    std::vector<T> in(size_t(source.width) * size_t(source.height) * 4);
    std::vector<T> out(size_t(destination.width) * size_t(destination.height) * 4);
    for (int y = 0; y < source.height; ++y)
    {
        T* row = in.data() + size_t(y) * size_t(source.width) * 4;
        if constexpr (sizeof(T) == 1)
            from.UnpackBytes(PixelAddress(source, 0, y), source.width, row);
        else
            from.UnpackFloats(PixelAddress(source, 0, y), source.width, row);
    }
    stbir_resize(in.data(), source.width, source.height, int(source.width * 4 * sizeof(T)), out.data(),
                 destination.width, destination.height, int(destination.width * 4 * sizeof(T)), type, 4,
                 STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                 FilterFor(source.width, destination.width), FilterFor(source.height, destination.height),
                 STBIR_COLORSPACE_LINEAR, nullptr);
    for (int y = 0; y < destination.height; ++y)
    {
        const T* row = out.data() + size_t(y) * size_t(destination.width) * 4;
        if constexpr (sizeof(T) == 1)
            to.PackBytes(row, destination.width, PixelAddress(destination, 0, y));
        else
            to.PackFloats(row, destination.width, PixelAddress(destination, 0, y));
    }
}
} // namespace

void ScaleBilinear(const Surface& source, const Surface& destination)
{
    if (NeedsFloatRow(source.format) || NeedsFloatRow(destination.format))
        ScaleThrough<float>(source, destination, STBIR_TYPE_FLOAT);
    else
        ScaleThrough<uint8_t>(source, destination, STBIR_TYPE_UINT8);
}
} // namespace Internal
} // namespace ImageBlitter
