// A 1920 x 1080 screenshot encoded to PNG on the screenshot thread (the
// conversion to 24-bit RGB and the encode, on a thread started and joined as
// the capture does) against a plain libpng encode of the same RGB pixels with
// the same settings; and, for information, the whole request as a frame makes
// it (the null device's read-back on the calling thread as well). The file
// write is left out: the bytes are dropped.
//
// Goal: the encode on the screenshot thread within 1.2x of the plain encode.

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"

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

// The screenshot thread's own work, the goal's measure: a captured 1920 x 1080
// image (copied in before each run, outside the timing) converted to RGB and
// encoded on a thread started as the capture starts it, and joined.
void* WriteJob(void* image)
{
    WriteScreenshotFile("/dev/null", static_cast<ScreenshotImage*>(image));
    return nullptr;
}
void BM_EncodeOnTheScreenshotThread(benchmark::State& state)
{
    Scene scene;
    ScreenshotImage* captured = CaptureScreenshotImage(1);
    Thread thread;
    for (auto _ : state)
    {
        state.PauseTiming();
        ScreenshotImage* image = KAVIO_NEW(ScreenshotImage, kMemTexture, kWidth, kHeight, kScreenshotFormatRGBA32);
        std::memcpy(image->pixels.data(), captured->pixels.data(), captured->pixels.size());
        state.ResumeTiming();
        thread.Run(WriteJob, image);
        thread.WaitForExit();
    }
    KAVIO_DELETE(captured, kMemTexture);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeOnTheScreenshotThread)->Unit(benchmark::kMillisecond)->UseRealTime();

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
