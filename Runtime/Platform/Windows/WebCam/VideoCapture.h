#pragma once

// VideoCapture: the machine's cameras for the webcam texture.
//
// One process-wide object, made when the webcam texture class is registered
// and destroyed by its clean-up. It lists at most 20 devices and runs one
// capture graph per opened device: the source streams through the video
// capture layer (PlatformLayers/VideoCapture), converted to 32-bit BGRx, on
// a capture thread of its own, and the grabber callback copies each frame
// into a buffer that the texture polls once per frame (IsFrameNew, then
// GetPixels). A device that stops delivering is restarted after 400 polls
// once 60 polls went by without a frame.
//
// Threads: every operation is the main thread's. Each opened device's
// capture thread only runs the grabber callback; the callback's buffer,
// new-frame flag and freeze counter are shared under the callback's lock,
// and its event tells the capture thread whether the last frame was taken.
//
// Failures are logged with the texts of each step and leave the device not
// set up. Indices outside 0..19 are refused (nothing happens, false, 0).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "PlatformLayers/VideoCapture/VideoCaptureBackend.h"

// A manual-reset event: stays set until reset; waits end at once while set.
class ManualResetEvent
{
public:
    void Set();
    void Reset();
    bool IsSet();
    // True when set within the time-out.
    bool Wait(int timeoutMilliseconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Set = false;
};

// The grabber's callback: runs on the device's capture thread.
class SampleGrabberCallback final : public videocapture::FrameSink
{
public:
    // Allocates the frame buffer of the given size once; false when the size
    // is not positive.
    bool SetupBuffer(size_t byteCount);
    void OnFrame(const uint8_t* data, size_t length) override;

    Mutex m_Lock;             // the critical section
    ManualResetEvent m_Event; // set: a frame waits to be taken
    size_t m_ExpectedBytes = 0;
    EngineVector<uint8_t, kMemWebCam> m_Pixels;
    bool m_NewFrame = false;
    int m_FreezeCount = 0;
    bool m_BufferAllocated = false;
};

// One device slot's record; a stopped device gets a fresh one.
struct VideoCaptureDevice
{
    VideoCaptureDevice();
    // Stops the capture thread and the stream, frees the buffers.
    ~VideoCaptureDevice();
    VideoCaptureDevice(const VideoCaptureDevice&) = delete;
    VideoCaptureDevice& operator=(const VideoCaptureDevice&) = delete;

    // Once only ("Error camera size should not be set more than once"):
    // the size, the buffer size width x height x 4 and the buffers.
    void SetSize(int width, int height);

    int width = 0;
    int height = 0;
    size_t bufferSize = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;

    std::unique_ptr<videocapture::Stream> stream;
    SampleGrabberCallback callback;
    Thread captureThread;
    bool captureThreadStarted = false;

    int physicalConnection = videocapture::kPhysicalComposite;
    int connectionKind = 0;
    bool tryOtherSize = false;
    bool useCrossbar = false;
    bool setUp = false;
    bool sizeSet = false;
    bool formatSet = false;
    bool autoReconnect = true;
    int framesForReconnect = 60;
    int framesRunning = 0;
    int64_t averageTimePerFrame = -1; // 100-nanosecond units, -1: none requested

    EngineVector<uint8_t, kMemWebCam> pixels;
    EngineVector<uint8_t, kMemWebCam> workPixels;
    char name[255] = {};
    std::string path;
};

class VideoCapture
{
public:
    enum
    {
        kMaxDevices = 20,
        kDeviceNameSize = 255,
        // Polls before a silent device may count as frozen.
        kPollsBeforeFreezeCheck = 400,
        kFrameWaitMilliseconds = 1000
    };

    explicit VideoCapture(videocapture::Backend& backend);
    // Stops every device.
    ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    // Lists the devices into the name table (at most 20) and answers their number.
    int ListDevices();
    // The name slot, or null for an index of 20 or more.
    const char* GetDeviceName(int index) const;
    // For a device not set up yet and fps > 0: time per frame = 10,000,000 / fps.
    void SetIdealFramerate(int index, int framesPerSecond);
    bool SetupDevice(int index, int width, int height);
    bool SetupDeviceWithConnection(int index, int width, int height, int connectionKind);
    // 1 a new frame, 0 none, -1 the device is lost (its restart failed).
    int IsFrameNew(int index);
    // Converts the waiting frame into destination rows `pitch` bytes apart
    // (bytes 1, 2, 3 of each pixel get red, green, blue; byte 0 is left).
    // False when no frame came within the wait.
    bool GetPixels(int index, uint8_t* destination, int pitch);
    int GetWidth(int index) const;
    int GetHeight(int index) const;
    void StopDevice(int index);
    bool RestartDevice(int index);
    // Kind 0 composite, 1 S-Video, 2 tuner, 3 USB, 4 IEEE 1394; sets the
    // crossbar routing. Other kinds change nothing.
    void SetRequestedConnection(int index, int connectionKind);

    bool IsDeviceSetup(int index) const;
    int GetDeviceCountSetByLastSetup() const { return m_DeviceCount; }
    // Tests shorten GetPixels' wait for a frame.
    void SetFrameWaitForTests(int milliseconds) { m_FrameWaitMilliseconds = milliseconds; }

private:
    int GetDeviceCount();
    bool SetupDeviceChecked(int index);
    // 0 on success, otherwise the failing step's code; a failure stops the device.
    int BuildGraph(int index);
    void RouteCrossbar(VideoCaptureDevice& device);
    bool FindClosestSizeAndSubtype(VideoCaptureDevice& device, int wantedWidth, int wantedHeight, int& width,
                                   int& height, uint32_t& subtype, int64_t& timePerFrame);
    bool SetSizeAndSubtype(VideoCaptureDevice& device, int width, int height, uint32_t subtype, int64_t timePerFrame);
    int Fail(int index, const char* message, int result);
    VideoCaptureDevice* Device(int index) const;

    struct DeviceDeleter
    {
        void operator()(VideoCaptureDevice* device) const;
    };
    typedef std::unique_ptr<VideoCaptureDevice, DeviceDeleter> DevicePointer;

    videocapture::Backend& m_Backend;
    int m_DeviceCount = 0;
    DevicePointer m_Devices[kMaxDevices];
    char m_DeviceNames[kMaxDevices][kDeviceNameSize] = {};
    int m_FrameWaitMilliseconds = kFrameWaitMilliseconds;
};

// The process-wide object: null before the webcam texture class is
// registered and after its clean-up.
VideoCapture* GetVideoCapture();
void CreateVideoCapture();
void DestroyVideoCapture();
// The backend the next CreateVideoCapture uses; null gives Video4Linux2.
// Owned by the caller, who keeps it alive while an object uses it.
void SetVideoCaptureBackend(videocapture::Backend* backend);
