// Block coding and pixel conversion of a 1024 x 1024 picture:
// - DXT1 and DXT5 software decoding against libsquish's decoder (items are
//   pixels: Mpixel/s), with the ETC2 decoders beside them;
// - CompressImageDXT against a bare loop of stb_dxt block calls over the same
//   picture (the compressor's overhead: gathering and filling the blocks);
// - the blitter's format conversion against memcpy of the destination bytes.
//
// The picture is smooth with some noise, compressed once by stb_dxt, so the
// decoders see realistic blocks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <squish.h>

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageCompression.h"
#include "Runtime/Textures/Images/ImageDecompression.h"

namespace
{
// Times block decoding, block encoding and pixel format conversion on one synthetic picture that
// is built on first use and then shared. Decoding runs take their input from a cache of compressed
// blocks, one entry per format, so making the picture and encoding it stay outside the timed
// loops. The peers for decoding and encoding walk the same 4 x 4 blocks and count the same pixels,
// which makes the item rates directly comparable. The conversion runs first fill a source image
// from the picture and then blit it repeatedly into a second image.
const int kSize = 1024;

const std::vector<uint8_t>& Picture()
{
    // The lambda runs once, on the first call, and the fixed seed gives the same bytes in each
    // process, so timings from separate runs compare.
    static std::vector<uint8_t> s_Picture = [] {
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        std::mt19937 random(5);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                uint8_t* p = &rgba[(size_t(y) * kSize + size_t(x)) * 4];
                // Gives -8 to 8. The remainder is cast to int before the subtraction because the
                // generator's result is unsigned and would wrap below zero.
                const int noise = int(random() % 17) - 8;
                p[0] = uint8_t(std::clamp(128 + int(100 * std::sin(x * 0.02)) + noise, 0, 255));
                p[1] = uint8_t(std::clamp(128 + int(100 * std::cos(y * 0.03)) + noise, 0, 255));
                // Needs no clamp: the largest value is (1023 + 1023) / 8 = 255.
                p[2] = uint8_t((x + y) / 8);
                // Alpha falls from 255 at the left edge to 255 - 1023 / 5 = 51 at the right. Near
                // the left the noise can lift it to 263, which the clamp brings back to 255
                // instead of letting the cast wrap it to 7.
                p[3] = uint8_t(std::clamp(255 - x / 5 + noise, 0, 255));
            }
        return rgba;
    }();
    return s_Picture;
}

// The format value itself indexes the cache, so it must lie in 0 to 63. An empty entry means not
// built yet; a filled one is returned unchanged, so later benchmarks of the same format decode
// identical blocks.
const std::vector<uint8_t>& Compressed(int format)
{
    static std::vector<uint8_t> s_Blocks[64];
    std::vector<uint8_t>& blocks = s_Blocks[format];
    if (blocks.empty())
    {
        blocks.resize(size_t(CalculateImageSize(kSize, kSize, format)));
        if (format == kTexFormatDXT1 || format == kTexFormatDXT5)
            CompressImageDXT(kSize, kSize, Picture().data(), blocks.data(), format == kTexFormatDXT5, false);
        else
        {
            // No ETC2 encoder here: random blocks exercise every mode.
            std::mt19937 random {uint32_t(format)};
            // Seeding with the format gives each one its own repeatable byte stream.
            for (uint8_t& b : blocks)
                b = uint8_t(random());
        }
    }
    return blocks;
}

void Decode(benchmark::State& state, int format)
{
    // Fetched ahead of the loop, because the first request for a format also pays for compressing
    // the picture.
    const std::vector<uint8_t>& blocks = Compressed(format);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(format, kSize, kSize, blocks.data(), kSize, kSize, out.data());
        // Passing the pointer makes the buffer visible to the outside as far as the compiler
        // knows, and the clobber then forces the decoded pixels to be really written in each
        // iteration.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The cast comes first so that the product is 64-bit: at 1024 x 1024 pixels, 2048 iterations
    // already reach 2^31.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

// libsquish's own image loop runs on OpenMP threads; the peer is its block
// decoder in the same single-threaded loop as ours.
void DecodeSquish(benchmark::State& state, int format)
{
    const std::vector<uint8_t>& blocks = Compressed(format);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    const int flags = format == kTexFormatDXT1 ? squish::kDxt1 : squish::kDxt5;
    // A DXT1 block takes 8 bytes and a DXT5 block 16. Any format other than DXT1 is handled as
    // DXT5 here, so callers must pass one of the two.
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    for (auto _ : state)
    {
        const uint8_t* block = blocks.data();
        // One decoded block: 16 pixels of 4 bytes, stored as four consecutive rows of 16 bytes.
        uint8_t pixels[64];
        for (int by = 0; by < kSize / 4; ++by)
            for (int bx = 0; bx < kSize / 4; ++bx, block += blockBytes)
            {
                squish::Decompress(pixels, block, flags);
                // Spreads the block's rows over the picture's stride. For by = 1, bx = 2, row = 3
                // the target is pixel 7 * 1024 + 8 = 7176, byte 28704.
                for (int row = 0; row < 4; ++row)
                    std::memcpy(&out[(size_t(by * 4 + row) * kSize + size_t(bx) * 4) * 4], pixels + row * 16, 16);
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void BM_DecodeDXT1(benchmark::State& state) { Decode(state, kTexFormatDXT1); }
void BM_DecodeDXT1_Squish(benchmark::State& state) { DecodeSquish(state, kTexFormatDXT1); }
void BM_DecodeDXT5(benchmark::State& state) { Decode(state, kTexFormatDXT5); }
void BM_DecodeDXT5_Squish(benchmark::State& state) { DecodeSquish(state, kTexFormatDXT5); }
void BM_DecodeETC2_RGB(benchmark::State& state) { Decode(state, kTexFormatETC2_RGB); }
void BM_DecodeETC2_RGBA1(benchmark::State& state) { Decode(state, kTexFormatETC2_RGBA1); }
void BM_DecodeETC2_RGBA8(benchmark::State& state) { Decode(state, kTexFormatETC2_RGBA8); }
BENCHMARK(BM_DecodeDXT1);
BENCHMARK(BM_DecodeDXT1_Squish);
BENCHMARK(BM_DecodeDXT5);
BENCHMARK(BM_DecodeDXT5_Squish);
BENCHMARK(BM_DecodeETC2_RGB);
BENCHMARK(BM_DecodeETC2_RGBA1);
BENCHMARK(BM_DecodeETC2_RGBA8);

// A 256 x 256 region keeps each run short; the encoder dominates either way.
const int kCompressSize = 256;

void BM_CompressImageDXT(benchmark::State& state)
{
    // Argument 0 selects DXT1 and 1 selects DXT5, here and in the bare loop.
    const bool dxt5 = state.range(0) != 0;
    std::vector<uint8_t> rgba(size_t(kCompressSize) * kCompressSize * 4);
    // Rows start 4096 bytes apart in the picture but 1024 apart in the region. The compressor is
    // given no row pitch, so the region has to be packed first.
    for (int y = 0; y < kCompressSize; ++y)
        std::memcpy(&rgba[size_t(y) * kCompressSize * 4], &Picture()[size_t(y) * kSize * 4], size_t(kCompressSize) * 4);
    std::vector<uint8_t> out(size_t(CalculateImageSize(kCompressSize, kCompressSize, dxt5 ? kTexFormatDXT5 : kTexFormatDXT1)));
    for (auto _ : state)
    {
        CompressImageDXT(kCompressSize, kCompressSize, rgba.data(), out.data(), dxt5, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCompressSize * kCompressSize);
}

// The same blocks, each already gathered: nothing but the encoder calls.
void BM_CompressImageDXT_BareStb(benchmark::State& state)
{
    const bool dxt5 = state.range(0) != 0;
    // 64 x 64 = 4096 blocks, each gathered into 64 bytes of RGBA.
    const int blocks = (kCompressSize / 4) * (kCompressSize / 4);
    std::vector<uint8_t> gathered(size_t(blocks) * 64);
    // Block b sits at column b % 64 and row b / 64 of the block grid. Block 65 is column 1, row 1,
    // so its first row is read from pixel 4 * 1024 + 4 = 4100 of the picture.
    for (int b = 0; b < blocks; ++b)
        for (int row = 0; row < 4; ++row)
            std::memcpy(&gathered[size_t(b) * 64 + size_t(row) * 16],
                        &Picture()[(size_t((b / (kCompressSize / 4)) * 4 + row) * kSize + size_t(b % (kCompressSize / 4)) * 4) * 4],
                        16);
    std::vector<uint8_t> out(size_t(blocks) * (dxt5 ? 16 : 8));
    for (auto _ : state)
    {
        // Rewound for each iteration; the loop then advances it by the size of one encoded block.
        uint8_t* destination = out.data();
        for (int b = 0; b < blocks; ++b, destination += dxt5 ? 16 : 8)
            stb_compress_dxt_block(destination, &gathered[size_t(b) * 64], dxt5 ? 1 : 0, STB_DXT_NORMAL);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCompressSize * kCompressSize);
}
BENCHMARK(BM_CompressImageDXT)->Arg(0)->Arg(1);
BENCHMARK(BM_CompressImageDXT_BareStb)->Arg(0)->Arg(1);

// Conversion of the whole picture; bytes are the destination's.
void Convert(benchmark::State& state, TextureFormat from, TextureFormat to)
{
    Image source(kSize, kSize, from);
    // The cast only satisfies the reference's pointer type. The picture is the source of this blit
    // and is shared with the other benchmarks, so it must not be written through this reference.
    // Filling the source is itself a conversion, kept out of the timing.
    source.BlitImage(ImageReference(kSize, kSize, kSize * 4, kTexFormatRGBA32, const_cast<uint8_t*>(Picture().data())));
    Image destination(kSize, kSize, to);
    for (auto _ : state)
    {
        destination.BlitImage(source);
        benchmark::DoNotOptimize(destination.GetImageData());
        benchmark::ClobberMemory();
    }
    // Counted from the destination's rows, so a wider destination pixel reports more bytes for the
    // same number of pixels.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.GetRowBytes()) * kSize);
}
void BM_BlitRGBA32ToARGB32(benchmark::State& state) { Convert(state, kTexFormatRGBA32, kTexFormatARGB32); }
void BM_BlitRGBA32ToBGRA32(benchmark::State& state) { Convert(state, kTexFormatRGBA32, kTexFormatBGRA32); }
void BM_BlitRGB24ToRGBA32(benchmark::State& state) { Convert(state, kTexFormatRGB24, kTexFormatRGBA32); }
void BM_BlitRGB565ToRGBA32(benchmark::State& state) { Convert(state, kTexFormatRGB565, kTexFormatRGBA32); }
void BM_BlitRGBA32ToRGB565(benchmark::State& state) { Convert(state, kTexFormatRGBA32, kTexFormatRGB565); }
void BM_BlitRGBA32ToARGBFloat(benchmark::State& state) { Convert(state, kTexFormatRGBA32, kTexFormatARGBFloat); }
BENCHMARK(BM_BlitRGBA32ToARGB32);
BENCHMARK(BM_BlitRGBA32ToBGRA32);
BENCHMARK(BM_BlitRGB24ToRGBA32);
BENCHMARK(BM_BlitRGB565ToRGBA32);
BENCHMARK(BM_BlitRGBA32ToRGB565);
BENCHMARK(BM_BlitRGBA32ToARGBFloat);

// The peer: memcpy of as many bytes as a 32-bit destination holds.
void BM_BlitPeer_Memcpy(benchmark::State& state)
{
    // Both buffers are filled here, so their memory has been touched before timing starts. The
    // second size may use the first vector because declarators are initialised from left to right.
    std::vector<uint8_t> source(size_t(kSize) * kSize * 4, 1), destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_BlitPeer_Memcpy);
} // namespace

BENCHMARK_MAIN();
