// The image blitter's bilinear scaling of RGBA32 pictures against
// stb_image_resize on the same bytes with the same filters (triangle along a
// growing axis, box along a shrinking one, edges clamped, linear colour
// space, no alpha weighting), each writing into a buffer kept between
// iterations. Items are destination pixels (Mpixel/s). The cases: the
// 1032 x 2056 picture of a small JPEG scaled up to its power-of-two texture
// (2048 x 4096), the same picture scaled down by a little (1024 x 2048, the
// 2-megapixel case) and a 2048 x 2048 picture halved (a mip level).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "PlatformLayers/ImageBlitter/ImageBlitter.h"

namespace
{
struct Case
{
    int sourceWidth, sourceHeight, width, height;
};
const Case kCases[] = {{1032, 2056, 2048, 4096}, {1032, 2056, 1024, 2048}, {2048, 2048, 1024, 1024}};

std::vector<uint8_t> Picture(int width, int height)
{
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                bytes[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t(127.5 + 120 * std::sin(0.013 * x * (c + 1) + 0.007 * y * (4 - c)));
    return bytes;
}

ImageBlitter::Surface Rgba(std::vector<uint8_t>& bytes, int width, int height)
{
    ImageBlitter::Surface surface;
    surface.width = width;
    surface.height = height;
    surface.pitch = width * 4;
    surface.format = ImageBlitter::MakeMaskedFormat(32, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u);
    surface.data = bytes.data();
    return surface;
}

void BM_BlitterBilinear(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    std::vector<uint8_t> source = Picture(c.sourceWidth, c.sourceHeight);
    std::vector<uint8_t> destination(size_t(c.width) * size_t(c.height) * 4);
    for (auto _ : state)
    {
        ImageBlitter::Blit(Rgba(source, c.sourceWidth, c.sourceHeight), Rgba(destination, c.width, c.height),
                           ImageBlitter::kBlitBilinear);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c.width * c.height);
}

void BM_StbResize(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    std::vector<uint8_t> source = Picture(c.sourceWidth, c.sourceHeight);
    std::vector<uint8_t> destination(size_t(c.width) * size_t(c.height) * 4);
    const auto filter = [](int from, int to) { return to < from ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE; };
    for (auto _ : state)
    {
        stbir_resize(source.data(), c.sourceWidth, c.sourceHeight, c.sourceWidth * 4, destination.data(), c.width,
                     c.height, c.width * 4, STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                     STBIR_EDGE_CLAMP, filter(c.sourceWidth, c.width), filter(c.sourceHeight, c.height),
                     STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c.width * c.height);
}
} // namespace

BENCHMARK(BM_BlitterBilinear)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbResize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
