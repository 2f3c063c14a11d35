// PNG and JPEG decoding of a 1024 x 1024 picture into a texture's data
// (DecodePNG, DecodeJPEG: the texture re-initialised at the picture's size
// and filled bottom row first) against
// - a bare libpng / libjpeg read loop over the same bytes with the same
//   output (PNG: expanded to 8-bit ARGB; JPEG: RGB rows), rows written
//   bottom-up into a buffer kept between iterations, and
// - stb_image's decoder to RGBA / RGB.
// Items are pixels (Mpixel/s). The pictures are made once by stb_image_write
// from a smooth picture with some noise (PNG with alpha, JPEG quality 90).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Textures/Images/ImageDecoding.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Side of both test pictures. SetPixelCounters relies on it too, so the reported rate holds only
// while every decoded picture has this size.
const int kSize = 1024;

std::vector<uint8_t> Picture(int channels)
{
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * size_t(channels));
    // The fixed seed gives the same noise, and so the same compressed bytes, in every run.
    std::mt19937 random(11);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * size_t(channels)];
            // -8 to 8, one value per pixel shared by its channels. The conversion to int comes
            // before the subtraction, which would wrap in unsigned arithmetic.
            const int noise = int(random() % 17) - 8;
            p[0] = uint8_t(std::clamp(128 + int(100 * std::sin(x * 0.02)) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(128 + int(100 * std::cos(y * 0.03)) + noise, 0, 255));
            // At most (1023 + 1023) / 8 = 255, so it fits a byte without clamping.
            p[2] = uint8_t((x + y) / 8);
            if (channels == 4)
                p[3] = uint8_t(std::clamp(255 - x / 5 + noise, 0, 255));
        }
    return pixels;
}

// The stb writers may deliver their output in several pieces, so each call adds to the end of the
// vector passed as context.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Encoded on the first call and kept, so the three PNG benchmarks decode the same bytes. Each
// fetches them before its loop, which keeps the encoding out of the measured time.
const std::vector<uint8_t>& PNGBytes()
{
    static const std::vector<uint8_t> s_Bytes = [] {
        std::vector<uint8_t> out;
        const std::vector<uint8_t> pixels = Picture(4);
        stbi_write_png_to_func(Append, &out, kSize, kSize, 4, pixels.data(), kSize * 4);
        return out;
    }();
    return s_Bytes;
}

// Works like PNGBytes, but from three channels, since JPEG carries no alpha.
const std::vector<uint8_t>& JPEGBytes()
{
    static const std::vector<uint8_t> s_Bytes = [] {
        std::vector<uint8_t> out;
        const std::vector<uint8_t> pixels = Picture(3);
        stbi_write_jpg_to_func(Append, &out, kSize, kSize, 3, pixels.data(), 90);
        return out;
    }();
    return s_Bytes;
}

// The texture classes on the object registry, once; no device (nothing is
// uploaded).
Texture2D& BenchTexture()
{
    // One texture serves the PNG and the JPEG benchmark. The initialiser runs once, and memory and
    // classes have to be ready before the texture is produced.
    static Texture2D* s_Texture = [] {
        InitializeMemory();
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
            }
        } startup;
        RunClassStartup(startup);
        return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    }();
    return *s_Texture;
}

void SetPixelCounters(benchmark::State& state)
{
    // One iteration counts 1024 * 1024 = 1,048,576 items. The product is 64-bit from the first
    // factor on; an int would overflow at 2,048 iterations.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize);
}

// ---- PNG ---------------------------------------------------------------------

struct PNGReader
{
    // Borrowed: the compressed bytes must outlive the decode.
    const uint8_t* data;
    size_t size;
    // Never exceeds size, because it grows only by counts that were checked against what is left.
    size_t offset;
};

void ReadPNGBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<PNGReader*>(png_get_io_ptr(png));
    // Compares with the remaining bytes, so no sum can wrap. png_error does not return; it jumps
    // to the setjmp in BareLibpngDecode.
    if (reader->size - reader->offset < count)
        png_error(png, "short read");
    std::memcpy(out, reader->data + reader->offset, count);
    reader->offset += count;
}

// The caller owns both vectors. They keep their storage between iterations, and a jump out of
// libpng does not pass over their destructors.
bool BareLibpngDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 when set and nonzero after a libpng error, which then lands here to free both
    // structs. It has to be set before the reading calls below.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PNGReader reader{bytes.data(), bytes.size(), 0};
    png_set_read_fn(png, &reader, ReadPNGBytes);
    png_read_info(png, info);
    // The conversions are requested after the header is read and before png_read_update_info. For
    // the RGBA picture used here only the alpha swap changes anything: R, G, B, A = 10, 20, 30,
    // 200 is stored as 200, 10, 20, 30.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_swap_alpha(png);
    // Makes the requested conversions take effect in the row layout, so it must come before the
    // rows are read.
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
    pixels.resize(size_t(width) * size_t(height) * 4);
    rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = pixels.data() + size_t(height - 1 - y) * size_t(width) * 4;
    png_read_image(png, rows.data());
    // Reads on to the end of the file, past the last pixel row.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_PNG_DecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PNGBytes();
    Texture2D& texture = BenchTexture();
    for (auto _ : state)
    {
        uint8_t* rgba = nullptr; // filled only when compressing
        if (!DecodePNG(texture, bytes.data(), bytes.size(), false, &rgba))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(texture.GetRawImageData());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_PNG_DecodeIntoTexture)->Unit(benchmark::kMillisecond);

void BM_PNG_BareLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PNGBytes();
    // Declared outside the loop: the first iteration allocates, later ones reuse the memory.
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    for (auto _ : state)
    {
        if (!BareLibpngDecode(bytes, pixels, rows))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_PNG_BareLibpng)->Unit(benchmark::kMillisecond);

void BM_PNG_StbImage(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PNGBytes();
    for (auto _ : state)
    {
        int width, height, channels;
        // The last argument asks for four channels. stb_image allocates the result anew each time,
        // so allocating and freeing are part of its measured time.
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_PNG_StbImage)->Unit(benchmark::kMillisecond);

// ---- JPEG --------------------------------------------------------------------

struct JPEGError
{
    // Must stay the first member: ExitJPEG casts the jpeg_error_mgr pointer back to the whole
    // JPEGError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's own handler, which ends the process. libjpeg does not expect this function to
// return, so it jumps back into BareLibjpegDecode.
void ExitJPEG(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1);
}

bool BareLibjpegDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info;
    JPEGError error;
    // Fills in every default handler, so the replacement of error_exit has to come after it.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = ExitJPEG;
    // Set before the decompressor is created, because creating it can already report an error
    // through error_exit.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The bytes are read in place, not copied, and must stay valid until decoding is finished.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header sets a default colour space, so the choice is made after it and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is taken after jpeg_start_decompress, which settles it.
    const int width = int(info.output_width), height = int(info.output_height);
    pixels.resize(size_t(width) * size_t(height) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + size_t(height - 1 - int(info.output_scanline)) * size_t(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Finishing early would be an error in libjpeg; the loop above has read every line by now.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void BM_JPEG_DecodeIntoTexture(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JPEGBytes();
    Texture2D& texture = BenchTexture();
    for (auto _ : state)
    {
        uint8_t* rgba = nullptr; // filled only when compressing
        if (!DecodeJPEG(texture, bytes.data(), bytes.size(), false, &rgba))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(texture.GetRawImageData());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_JPEG_DecodeIntoTexture)->Unit(benchmark::kMillisecond);

void BM_JPEG_BareLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JPEGBytes();
    std::vector<uint8_t> pixels;
    for (auto _ : state)
    {
        if (!BareLibjpegDecode(bytes, pixels))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_JPEG_BareLibjpeg)->Unit(benchmark::kMillisecond);

void BM_JPEG_StbImage(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JPEGBytes();
    for (auto _ : state)
    {
        int width, height, channels;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    SetPixelCounters(state);
}
BENCHMARK(BM_JPEG_StbImage)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
