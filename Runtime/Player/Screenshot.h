#pragma once

// Screenshots of the game window that scripts ask for. A request (path, size
// factor N) is remembered on the main thread and carried out once by the
// frame routine's screenshot step: the pixels are read back from the device
// on the main thread; converting them to 24-bit RGB, encoding the PNG and
// writing the file happen on the screenshot thread, so the frame routine
// does not wait for the disk. A size factor of 2 or more renders the frame
// N x N times and interleaves the tiles into one image N times wider and
// higher.
//
// One write at a time: every capture joins the screenshot thread (a write
// still running finishes first) before starting it on the new job. Failures
// are reported, never thrown: "Failed to capture screen shot" (main thread),
// "Failed to store screen shot" (the screenshot thread); the game goes on.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"

// Stands in for the textures subsystem's Image until it lands: an owning
// image of 32-bit RGBA (format 4) or 24-bit RGB (format 3) pixels, rows from
// the bottom up as the device reads them back.
enum
{
    kScreenshotFormatRGB24 = 3,
    kScreenshotFormatRGBA32 = 4
};
struct ScreenshotImage
{
    ScreenshotImage(int width, int height, int format);
    int width;
    int height;
    int format;
    int rowBytes;
    dynamic_array<uint8_t> pixels;

    uint8_t* Row(int y) { return pixels.data() + size_t(y) * size_t(rowBytes); }
    const uint8_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(rowBytes); }
    // RGBA32 to RGB24 in place, same size (nothing for RGB24).
    void ConvertToRGB24();
};

// PNG of an RGB24 image into memory (the top row first, as PNG stores it);
// false for another format or when the encoder fails.
bool EncodeScreenshotPNG(const ScreenshotImage& image, std::vector<uint8_t>& out);

// Remembers the request: a relative path is joined to the current working
// directory; the size factor is limited to 0..16; a pending path is replaced.
void RequestScreenshot(const std::string& path, int sizeFactor);
// The pending request (empty path: none).
const std::string& GetPendingScreenshotPath();
int GetPendingScreenshotSizeFactor();
enum { kMaxScreenshotSizeFactor = 16 };

// The frame routine's screenshot step (main thread). Nothing without a
// pending request.
void UpdateCaptureScreenshot();

// A new image of the game window (N below 2: its size; else N times its
// width and height), or null when the device cannot read it back.
ScreenshotImage* CaptureScreenshotImage(int sizeFactor);

// The screenshot thread's work for one job (runs on the calling thread):
// convert, encode, write; reports "Failed to store screen shot" on failure.
// Takes ownership of the image.
void WriteScreenshotFile(const std::string& path, ScreenshotImage* image);

// Waits for a write in progress (shut-down; with a quit request when asked).
void WaitForScreenshotWriter(bool signalQuit = false);
bool IsScreenshotWriterRunning();

// Installs the capture as the owner of ScreenshotWriterInterface (the frame
// routine's screenshot step and the shut-down's wait for the writer reach it
// there); null again at shut-down.
void InstallScreenshotCapture();
void UninstallScreenshotCapture();

// The file write of the screenshot thread (WriteBytesToFile by default);
// tests replace it to hold a write open. Null restores the default.
typedef bool (*ScreenshotFileWriter)(const void* data, int byteCount, const std::string& path);
void SetScreenshotFileWriterForTests(ScreenshotFileWriter writer);
