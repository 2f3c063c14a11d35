#include "Runtime/Player/Screenshot.h"

// The supersampled capture keeps the device's own pixel order: each tile is
// read back at the window's size and its pixel (x, y) goes to (x N + j,
// y N + i) of the result, where (j, i) is the tile's sub-pixel offset. The
// camera and texture steps around the tiles belong to the camera and texture
// subsystems and are marked below where they go.

#include <atomic>
#include <cctype>
#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Interfaces/ScreenshotWriterInterface.h"
#include "Runtime/Textures/Images/Image.h"
#include "Runtime/Textures/Images/ImageEncoding.h"

namespace
{
const char kCaptureFailed[] = "Failed to capture screen shot";
const char kStoreFailed[] = "Failed to store screen shot";

struct ScreenshotJob
{
    std::string path;
    ScreenshotImage* image;
};

// Everything this file keeps for the process, as it is at process start.
struct ScreenshotState
{
    std::string pendingPath; // empty: none
    int pendingSizeFactor = 0;
    Thread* writerThread = nullptr;
    // Read by the writer thread.
    std::atomic<ScreenshotFileWriter> fileWriter{nullptr};
};
ScreenshotState s_ScreenshotState;

Thread& WriterThread()
{
    if (!s_ScreenshotState.writerThread)
    {
        s_ScreenshotState.writerThread = new Thread;
        s_ScreenshotState.writerThread->SetName("Screenshot");
    }
    return *s_ScreenshotState.writerThread;
}

class ScreenshotWriterOwner : public ScreenshotWriterInterface
{
public:
    void WaitForWriter() override { WaitForScreenshotWriter(true); }
    void UpdateCaptureScreenshot() override { ::UpdateCaptureScreenshot(); }
};
ScreenshotWriterOwner s_Owner;

void ResetScreenshots()
{
    WaitForScreenshotWriter();
    delete s_ScreenshotState.writerThread; // release what it owns first
    s_ScreenshotState.writerThread = nullptr;
    s_ScreenshotState.pendingPath.clear();
    s_ScreenshotState.pendingSizeFactor = 0;
    s_ScreenshotState.fileWriter.store(nullptr);
}
const bool s_ScreenshotResetRegistered = RegisterStateReset(ResetScreenshots, kStateResetPlayer);

void* ScreenshotThreadEntry(void* userData)
{
    ScreenshotJob* job = static_cast<ScreenshotJob*>(userData);
    WriteScreenshotFile(job->path, job->image);
    delete job;
    return nullptr;
}

bool StartsAbsolute(const std::string& path)
{
    return !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                             (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))));
}

} // namespace

ScreenshotImage::ScreenshotImage(int w, int h, int f)
    : width(w), height(h), format(f), rowBytes(w * (f == kScreenshotFormatRGB24 ? 3 : 4)), pixels(kMemTexture)
{
    pixels.resize_initialized(size_t(rowBytes) * size_t(h));
}

void ScreenshotImage::ConvertToRGB24()
{
    if (format != kScreenshotFormatRGBA32)
        return;
    const size_t count = size_t(width) * size_t(height);
    uint8_t* data = pixels.data();
    // Front to back in place: the destination never overtakes the source.
    for (size_t i = 0; i < count; ++i)
    {
        data[i * 3 + 0] = data[i * 4 + 0];
        data[i * 3 + 1] = data[i * 4 + 1];
        data[i * 3 + 2] = data[i * 4 + 2];
    }
    format = kScreenshotFormatRGB24;
    rowBytes = width * 3;
    pixels.resize_uninitialized(count * 3);
}

bool EncodeScreenshotPNG(const ScreenshotImage& image, std::vector<uint8_t>& out)
{
    out.clear();
    if (image.format != kScreenshotFormatRGB24 || image.width <= 0 || image.height <= 0)
        return false;
    // The textures' PNG encoder: the image's last row first, as PNG stores it.
    const ImageReference rows(image.width, image.height, image.rowBytes, kTexFormatRGB24,
                              const_cast<uint8_t*>(image.pixels.data()));
    dynamic_array<uint8_t> bytes(kMemTexture);
    if (!ConvertImageToPNGBuffer(rows, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

void RequestScreenshot(const std::string& path, int sizeFactor)
{
    std::string absolute = path;
    if (!StartsAbsolute(path))
    {
        const std::string folder = GetCurrentWorkingDirectory();
        absolute = folder.empty() ? path : (folder.back() == '/' ? folder + path : folder + "/" + path);
    }
    s_ScreenshotState.pendingPath = absolute;
    s_ScreenshotState.pendingSizeFactor =
        sizeFactor < 0 ? 0 : (sizeFactor > kMaxScreenshotSizeFactor ? kMaxScreenshotSizeFactor : sizeFactor);
}

const std::string& GetPendingScreenshotPath()
{
    return s_ScreenshotState.pendingPath;
}

int GetPendingScreenshotSizeFactor()
{
    return s_ScreenshotState.pendingSizeFactor;
}

ScreenshotImage* CaptureScreenshotImage(int sizeFactor)
{
    if (!IsGfxDevice())
        return nullptr;
    // CALL POINT (camera registry): the game window rectangle of
    // GetCameraRegistry(), truncated to integers; until it lands, the screen
    // manager's window from the origin.
    const int x = 0, y = 0;
    const int width = IsScreenManagerCreated() ? GetScreenManager().GetWidth() : 0;
    const int height = IsScreenManagerCreated() ? GetScreenManager().GetHeight() : 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();

    if (sizeFactor < 2)
    {
        ScreenshotImage* image = KAVIO_NEW(ScreenshotImage, kMemTexture, width, height, kScreenshotFormatRGBA32);
        if (!device.CaptureScreenshot(x, y, width, height, image->pixels.data()))
        {
            KAVIO_DELETE(image, kMemTexture);
            return nullptr;
        }
        return image;
    }

    const int n = sizeFactor;
    ScreenshotImage* result = KAVIO_NEW(ScreenshotImage, kMemTexture, width * n, height * n, kScreenshotFormatRGBA32);
    ScreenshotImage tile(width, height, kScreenshotFormatRGBA32);
    // CALL POINT (camera registry, textures): save every camera's normalized
    // viewport rectangle; save every texture's mip-map bias and the global
    // anisotropy limits, set the limits to 16/16 and give each texture with
    // mip maps bias + (-log2(N) - 1), re-applying its settings.
    bool captured = true;
    for (int i = 0; i < n && captured; ++i)
        for (int j = 0; j < n && captured; ++j)
        {
            // CALL POINT (camera registry, GUI): offset every saved camera's
            // projection by dx = (j / N - 0.5) / (w x 0.5), dy = (i / N - 0.5) /
            // (h x 0.5) (orthographic: elements 12 and 13 less; perspective:
            // elements 8 and 9 more), then CameraRegistry::RenderCameras and
            // GUIEventDispatcher::Repaint.
            captured = device.CaptureScreenshot(x, y, width, height, tile.pixels.data());
            for (int ty = 0; ty < height && captured; ++ty)
            {
                const uint32_t* source = reinterpret_cast<const uint32_t*>(tile.Row(ty));
                uint32_t* target = reinterpret_cast<uint32_t*>(result->Row(ty * n + i)) + j;
                for (int tx = 0; tx < width; ++tx)
                    target[size_t(tx) * size_t(n)] = source[tx];
            }
        }
    // CALL POINT (camera registry, textures): restore the anisotropy limits
    // and each texture's bias (re-applying its settings), each camera's
    // viewport rectangle and its implicit projection.
    if (!captured)
    {
        KAVIO_DELETE(result, kMemTexture);
        return nullptr;
    }
    return result;
}

void WriteScreenshotFile(const std::string& path, ScreenshotImage* image)
{
    image->ConvertToRGB24();
    std::vector<uint8_t> bytes;
    ScreenshotFileWriter writer = s_ScreenshotState.fileWriter.load();
    if (!writer)
        writer = WriteBytesToFile;
    if (!EncodeScreenshotPNG(*image, bytes) || !writer(bytes.data(), int(bytes.size()), path))
        LogMessage(kStoreFailed, 0, "", __LINE__, kModeError);
    KAVIO_DELETE(image, kMemTexture);
}

void UpdateCaptureScreenshot()
{
    if (s_ScreenshotState.pendingPath.empty())
        return;
    if (ScreenshotImage* image = CaptureScreenshotImage(s_ScreenshotState.pendingSizeFactor))
    {
        ScreenshotJob* job = new ScreenshotJob{s_ScreenshotState.pendingPath, image};
        Thread& thread = WriterThread();
        thread.WaitForExit();
        thread.Run(ScreenshotThreadEntry, job);
    }
    else
        LogMessage(kCaptureFailed, 0, "", __LINE__, kModeError);
    s_ScreenshotState.pendingPath.clear();
    s_ScreenshotState.pendingSizeFactor = 0;
}

void WaitForScreenshotWriter(bool signalQuit)
{
    if (s_ScreenshotState.writerThread)
        s_ScreenshotState.writerThread->WaitForExit(signalQuit);
}

bool IsScreenshotWriterRunning()
{
    return s_ScreenshotState.writerThread && s_ScreenshotState.writerThread->IsRunning();
}

void InstallScreenshotCapture()
{
    SetScreenshotWriterInterface(&s_Owner);
}

void UninstallScreenshotCapture()
{
    SetScreenshotWriterInterface(nullptr);
}

void SetScreenshotFileWriterForTests(ScreenshotFileWriter writer)
{
    s_ScreenshotState.fileWriter.store(writer);
}
