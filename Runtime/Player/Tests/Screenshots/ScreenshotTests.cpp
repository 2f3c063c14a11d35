// Screenshots over a null device that reads back a defined image: the
// request's path and size factor, the PNG files as libpng reads them back
// (24-bit RGB, the window's size or N times it, the pixels interleaved from
// the tiles), the write on the screenshot thread (the frame step does not
// wait for it; the next capture waits for a write in progress), and the
// failure messages. Over the plain null device (batch mode's), whose capture
// writes no pixel, the file is the window's size in black.

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Player/Screenshot.h"

namespace
{
struct PngFile
{
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = -1;
    std::vector<std::vector<uint8_t>> rows; // top row first
    // Pixel (x, y) with y counted from the bottom, as the device gave it.
    const uint8_t* Pixel(int x, int y) const { return &rows[height - 1 - png_uint_32(y)][size_t(x) * 3]; }
};

PngFile ReadPng(const std::string& path)
{
    PngFile file;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        file.ok = false;
        return file;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    file.width = png_get_image_width(png, info);
    file.height = png_get_image_height(png, info);
    file.bitDepth = png_get_bit_depth(png, info);
    file.colorType = png_get_color_type(png, info);
    file.rows.assign(file.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    for (auto& row : file.rows)
        png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    file.ok = true;
    return file;
}

std::mutex s_ErrorLock;
std::vector<std::string> s_Errors;
bool CaptureErrors(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::string text = buffer;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(s_ErrorLock);
    if (logType == kLogTypeError)
        s_Errors.push_back(text);
    return true;
}
std::vector<std::string> Errors()
{
    std::lock_guard<std::mutex> lock(s_ErrorLock);
    return s_Errors;
}

// A file write the test holds open until it lets go; records how many writes
// ran at once and the order of the paths.
std::atomic<bool> s_GateOpen{true};
std::atomic<int> s_WritesRunning{0};
std::atomic<int> s_MostWritesAtOnce{0};
std::atomic<bool> s_WriteEntered{false};
std::mutex s_OrderLock;
std::vector<std::string> s_WriteOrder;
bool GatedWrite(const void* data, int byteCount, const std::string& path)
{
    const int running = ++s_WritesRunning;
    int most = s_MostWritesAtOnce.load();
    while (running > most && !s_MostWritesAtOnce.compare_exchange_weak(most, running))
    {
    }
    s_WriteEntered = true;
    while (!s_GateOpen.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(s_OrderLock);
        s_WriteOrder.push_back(path);
    }
    const bool ok = WriteBytesToFile(data, byteCount, path);
    --s_WritesRunning;
    return ok;
}

// The null device with a defined back buffer: pixel (x, y) of the window is
// (x mod 256, y mod 256, 128, 255).
class PatternDevice : public NullGfxDevice
{
public:
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override
    {
        if (width < 0 || height < 0 || (!rgba32 && width * height > 0))
            return false;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                uint8_t* pixel = rgba32 + (size_t(row) * size_t(width) + size_t(column)) * 4;
                pixel[0] = uint8_t(x + column);
                pixel[1] = uint8_t(y + row);
                pixel[2] = 128;
                pixel[3] = 255;
            }
        return true;
    }
};

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/kavio-shots-XXXXXX";
        m_Folder = mkdtemp(pattern.data());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        m_SavedCwd = cwd;
        ASSERT_EQ(chdir(m_Folder.c_str()), 0);
        DestroyGfxDevice();
        gGraphicsCaps.InitNull();
        SetGfxDevice(KAVIO_NEW(PatternDevice, kMemGfxDevice));
        CreateScreenManager();
        SetWindowSize(64, 48);
        {
            std::lock_guard<std::mutex> lock(s_ErrorLock);
            s_Errors.clear();
        }
        AddLogListener(CaptureErrors);
    }
    void TearDown() override
    {
        WaitForScreenshotWriter();
        ReleaseLogListeners();
        ResetEngineStateForTests();
        ASSERT_EQ(chdir(m_SavedCwd.c_str()), 0);
        DeleteDirectoryTree(m_Folder);
    }
    void SetWindowSize(int width, int height) { GetScreenManager().SetSizeFromFloat(float(width), float(height)); }
    // One frame's screenshot step for a request, its write waited for, and
    // the file read back.
    PngFile Shoot(const std::string& name, int sizeFactor)
    {
        RequestScreenshot(name, sizeFactor);
        UpdateCaptureScreenshot();
        EXPECT_TRUE(GetPendingScreenshotPath().empty());
        WaitForScreenshotWriter();
        return ReadPng(m_Folder + "/" + name);
    }
    std::string m_Folder;
    std::string m_SavedCwd;
};
} // namespace

TEST_F(ScreenshotTest, RequestsAreMadeAbsoluteAndTheirFactorLimited)
{
    struct Case
    {
        int given, kept;
    } factors[] = {{0, 0}, {1, 1}, {2, 2}, {16, 16}, {20, 16}, {-3, 0}};
    for (const Case& c : factors)
    {
        RequestScreenshot("shot.png", c.given);
        EXPECT_EQ(GetPendingScreenshotSizeFactor(), c.kept) << c.given;
    }
    EXPECT_EQ(GetPendingScreenshotPath(), m_Folder + "/shot.png"); // the working directory, not the data folder
    RequestScreenshot("/var/tmp/a.png", 1);
    EXPECT_EQ(GetPendingScreenshotPath(), "/var/tmp/a.png");
    RequestScreenshot("C:/shots/a.png", 1);
    EXPECT_EQ(GetPendingScreenshotPath(), "C:/shots/a.png");
    RequestScreenshot("\\shots\\a.png", 1);
    EXPECT_EQ(GetPendingScreenshotPath(), "\\shots\\a.png");
}

TEST_F(ScreenshotTest, PlainCaptureIsARgbPngOfTheWindowsSize)
{
    const PngFile png = Shoot("plain.png", 1);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    for (int y : {0, 1, 47})
        for (int x : {0, 5, 63})
        {
            const uint8_t* p = png.Pixel(x, y);
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], 128);
        }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScreenshotTest, OverTheNullDeviceTheFileIsTheWindowsSizeInBlack)
{
    DestroyGfxDevice();
    SetGfxDevice(CreateNullGfxDevice());
    const PngFile png = Shoot("batch.png", 1);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 64u);
    EXPECT_EQ(png.height, 48u);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    size_t lit = 0;
    for (const std::vector<uint8_t>& row : png.rows)
        for (uint8_t value : row)
            lit += value != 0;
    EXPECT_EQ(lit, 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScreenshotTest, SupersampledCapturesInterleaveTheirTiles)
{
    const PngFile twice = Shoot("double.png", 2);
    ASSERT_TRUE(twice.ok);
    EXPECT_EQ(twice.width, 128u);
    EXPECT_EQ(twice.height, 96u);
    EXPECT_EQ(twice.colorType, PNG_COLOR_TYPE_RGB);
    // Result pixel (x N + j, y N + i) is tile pixel (x, y).
    for (int y : {0, 1, 2, 95})
        for (int x : {0, 1, 2, 127})
        {
            const uint8_t* p = twice.Pixel(x, y);
            EXPECT_EQ(p[0], x / 2) << x << ',' << y;
            EXPECT_EQ(p[1], y / 2) << x << ',' << y;
        }

    // Above 16 the factor is 16.
    SetWindowSize(4, 3);
    const PngFile many = Shoot("many.png", 20);
    ASSERT_TRUE(many.ok);
    EXPECT_EQ(many.width, 64u);
    EXPECT_EQ(many.height, 48u);
    EXPECT_EQ(many.Pixel(63, 47)[0], 3);
    EXPECT_EQ(many.Pixel(63, 47)[1], 2);
}

TEST_F(ScreenshotTest, TheFrameDoesNotWaitAndTheNextCaptureWaitsForTheWrite)
{
    SetScreenshotFileWriterForTests(GatedWrite);
    s_GateOpen = false;
    s_WriteEntered = false;
    s_WritesRunning = 0;
    s_MostWritesAtOnce = 0;
    s_WriteOrder.clear();

    RequestScreenshot("first.png", 0);
    UpdateCaptureScreenshot(); // returns while the write is held open
    while (!s_WriteEntered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(IsScreenshotWriterRunning());
    EXPECT_FALSE(FileExists(m_Folder + "/first.png"));

    // The next frame's capture joins the first write before starting its own.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s_GateOpen = true;
    });
    RequestScreenshot("second.png", 0);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    opener.join();

    EXPECT_EQ(s_MostWritesAtOnce.load(), 1);
    ASSERT_EQ(s_WriteOrder.size(), 2u);
    EXPECT_EQ(s_WriteOrder[0], m_Folder + "/first.png");
    EXPECT_EQ(s_WriteOrder[1], m_Folder + "/second.png");
    EXPECT_TRUE(ReadPng(m_Folder + "/first.png").ok);
    EXPECT_TRUE(ReadPng(m_Folder + "/second.png").ok);
}

TEST_F(ScreenshotTest, TwoRequestsInOneFrameWriteOnlyTheSecond)
{
    RequestScreenshot("a.png", 0);
    RequestScreenshot("b.png", 0);
    UpdateCaptureScreenshot();
    UpdateCaptureScreenshot(); // nothing pending any more
    WaitForScreenshotWriter();
    EXPECT_FALSE(FileExists(m_Folder + "/a.png"));
    EXPECT_TRUE(ReadPng(m_Folder + "/b.png").ok);
}

TEST_F(ScreenshotTest, FailuresAreReportedAndTheGameGoesOn)
{
    RequestScreenshot(m_Folder + "/missing-folder/shot.png", 0);
    UpdateCaptureScreenshot();
    WaitForScreenshotWriter();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Failed to store screen shot"});
    EXPECT_FALSE(FileExists(m_Folder + "/missing-folder/shot.png"));

    // A window of no size cannot be read back.
    SetWindowSize(0, 0);
    RequestScreenshot("none.png", 0);
    UpdateCaptureScreenshot();
    EXPECT_TRUE(GetPendingScreenshotPath().empty());
    EXPECT_EQ(Errors().back(), "Failed to capture screen shot");
}

TEST_F(ScreenshotTest, TheFrameAndTheShutDownReachTheCaptureThroughItsOwnerInterface)
{
    InstallScreenshotCapture();
    SetScreenshotFileWriterForTests(GatedWrite);
    s_GateOpen = false;
    s_WriteEntered = false;
    RequestScreenshot("last.png", 0);
    GetScreenshotWriterInterface().UpdateCaptureScreenshot(); // the frame routine's step
    std::thread opener([] {
        while (!s_WriteEntered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_GateOpen = true;
    });
    GetScreenshotWriterInterface().WaitForWriter();
    opener.join();
    EXPECT_FALSE(IsScreenshotWriterRunning());
    EXPECT_TRUE(ReadPng(m_Folder + "/last.png").ok);
    UninstallScreenshotCapture();
}
