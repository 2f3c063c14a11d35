// A 1920 x 1080 screenshot: the whole job as the player runs it (the null
// device's read-back on the calling thread, then conversion to 24-bit RGB and
// the PNG encode on the screenshot thread, waited for) against a plain libpng
// encode of the same RGB pixels with the same settings. The file write is left
// out of both: the bytes are dropped.
//
// Goal: the screenshot job within 1.2x of the plain encode.

#include <benchmark/benchmark.h>

#include <png.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Player/Screenshot.h"

namespace
{
const int kWidth = 1920;
const int kHeight = 1080;

bool DropBytes(const void* data, int byteCount, const std::string&)
{
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(byteCount);
    return true;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}
void NoFlush(png_structp) {}

struct Scene
{
    Scene()
    {
        SetGfxDevice(CreateNullGfxDevice());
        CreateScreenManager();
        GetScreenManager().SetSizeFromFloat(float(kWidth), float(kHeight));
        SetScreenshotFileWriterForTests(DropBytes);
    }
    ~Scene()
    {
        WaitForScreenshotWriter();
        SetScreenshotFileWriterForTests(nullptr);
        ReleaseScreenManager();
        DestroyGfxDevice();
    }
};

void BM_ScreenshotOnItsThread(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        RequestScreenshot("/dev/null", 1);
        UpdateCaptureScreenshot();
        WaitForScreenshotWriter();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenshotOnItsThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLibpngEncode(benchmark::State& state)
{
    Scene scene;
    ScreenshotImage image(kWidth, kHeight, kScreenshotFormatRGBA32);
    GetGfxDevice().CaptureScreenshot(0, 0, kWidth, kHeight, image.pixels.data());
    image.ConvertToRGB24();
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y)
        rows[size_t(y)] = image.Row(kHeight - 1 - y);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        out.clear();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, AppendBytes, NoFlush);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLibpngEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
