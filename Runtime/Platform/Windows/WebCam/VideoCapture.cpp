// The capture graph of each opened camera, on the video capture layer.
//
// A graph here is the opened stream, the grabber callback and the capture
// thread that moves frames from the stream into the callback. Building it
// follows the steps of the capture graph the engine was designed on: find the
// source by index, route the crossbar when asked, read the stream's
// capabilities and current format, pick and set the closest size, then run.
//
// The frame buffer is sized from the format the device negotiated, read back
// after the size was set: a driver may adjust a size it is given, and a
// buffer sized from the request would then refuse (or, trusted, overrun on)
// every frame. The callback takes a frame only when its length equals that
// size, so nothing is ever copied past the buffer.

#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"

#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct VideoCaptureState
{
    // Set by CreateVideoCapture and cleared by DestroyVideoCapture. GetVideoCapture hands it out
    // without creating anything.
    VideoCapture* capture = nullptr;          // owned
    videocapture::Backend* backend = nullptr; // the caller's; null: the system's
};
VideoCaptureState s_VideoCaptureState;

// SetupDeviceChecked compares only with kBuildOK, so callers of the public methods see both
// failure codes as a plain false.
enum BuildResult
{
    kBuildOK = 0,
    kBuildFailed = 1,
    kBuildNotFound = 2
};

// The thread borrows the device record and never frees it, so the record must outlive the thread;
// the destructor waits for the exit. The loop also ends by itself when DeliverFrame answers 0 or
// less. setUp stays true then, and the loss shows up only through the freeze counter that
// IsFrameNew reads.
void* CaptureThreadMain(void* userData)
{
    VideoCaptureDevice& device = *static_cast<VideoCaptureDevice*>(userData);
    while (!device.captureThread.IsQuitSignaled())
    {
        if (device.stream->DeliverFrame(device.callback) <= 0)
            break;
    }
    return nullptr;
}

// Reads the closest value to `wanted` in min..max stepping by `step`; true when met exactly.
bool ClosestInRange(int minimum, int maximum, int step, int wanted, int& closest)
{
    int64_t best = -1;
    // The 64-bit counter keeps the last addition from overflowing when maximum lies near the int
    // limit.
    for (int64_t value = minimum; value <= maximum; value += step)
    {
        if (value == wanted)
        {
            closest = wanted;
            return true;
        }
        const int64_t distance = std::llabs(value - wanted);
        // The strict comparison lets the smaller value win a tie: for 160..640 by 160 and 400
        // wanted, 320 and 480 are both 80 away and 320 stays.
        if (best < 0 || distance < best)
        {
            best = distance;
            closest = int(value);
        }
    }
    return false;
}

// Source frames are width x height pixels of blue, green, red and an unused
// byte; destination bytes 1, 2, 3 get red, green, blue and byte 0 keeps its
// value. Rows are not flipped.
void ConvertFrameToImage(const uint8_t* source, int width, int height, uint8_t* destination, int pitch)
{
    // Source rows follow each other without padding, while destination rows start `pitch` bytes
    // apart, so `pitch` should be at least width * 4. The products are formed in size_t so that
    // large frames don't overflow int.
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = source + size_t(y) * size_t(width) * 4;
        uint8_t* out = destination + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x, in += 4, out += 4)
        {
            // A source pixel 10, 20, 30 (blue, green, red) is written as 30, 20, 10 into bytes 1
            // to 3.
            out[1] = in[2];
            out[2] = in[1];
            out[3] = in[0];
        }
    }
}

void ResetVideoCaptureState()
{
    // Destroy first: the assignment below overwrites the owning pointer, and an object still alive
    // then would leak. The assignment also forgets a backend set by SetVideoCaptureBackend.
    DestroyVideoCapture();
    s_VideoCaptureState = VideoCaptureState();
}
// The variable exists for its initializer, which registers the reset while the program's static
// objects are set up.
const bool s_VideoCaptureStateResetRegistered = RegisterStateReset(ResetVideoCaptureState, kStateResetSubsystems);
} // namespace

// ManualResetEvent -----------------------------------------------------------

void ManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Set = true;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a mutex
    // still held here.
    m_Changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Set = false;
}

bool ManualResetEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Set;
}

bool ManualResetEvent::Wait(int timeoutMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate is tested before sleeping and after every wake-up, so an event already set
    // returns true at once and a spurious wake-up does not end the wait. A time-out of zero or
    // less becomes a plain poll. The event stays set; the caller has to reset it.
    return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds > 0 ? timeoutMilliseconds : 0),
                              [this] { return m_Set; });
}

// SampleGrabberCallback ------------------------------------------------------

bool SampleGrabberCallback::SetupBuffer(size_t byteCount)
{
    if (byteCount == 0)
        return false;
    // Later calls keep the first buffer and still answer true, even for another size.
    // VideoCaptureDevice::SetSize allows one call per record, so the buffer keeps matching the
    // record's size.
    if (!m_BufferAllocated)
    {
        Mutex::AutoLock lock(m_Lock);
        m_Pixels.assign(byteCount, 0);
        m_ExpectedBytes = byteCount;
        m_BufferAllocated = true;
    }
    return true;
}

void SampleGrabberCallback::OnFrame(const uint8_t* data, size_t length)
{
    // The previous frame has not been taken: this one is dropped.
    if (m_Event.IsSet())
        return;
    {
        Mutex::AutoLock lock(m_Lock);
        // A refused frame leaves m_FreezeCount alone, so a device that sends nothing but wrong
        // lengths ends up counted as frozen, just like a silent one.
        if (!m_BufferAllocated || length != m_ExpectedBytes)
        {
            ErrorString("SampleCB() - buffer sizes do not match");
            return;
        }
        std::memcpy(m_Pixels.data(), data, length);
        m_NewFrame = true;
        // Restarts the count of polls without a frame, which IsFrameNew raises by one per poll.
        m_FreezeCount = 1;
    }
    // Set last, so that when GetPixels returns from its wait the pixels and the new-frame flag are
    // already in place.
    m_Event.Set();
}

// VideoCaptureDevice ---------------------------------------------------------

VideoCaptureDevice::VideoCaptureDevice()
{
    captureThread.SetName("KavioWebCam");
}

VideoCaptureDevice::~VideoCaptureDevice()
{
    // False when building failed before the thread ran. The stream may be null in that case, so it
    // must not be touched here.
    if (captureThreadStarted)
    {
        // Quit is signalled before the interrupt, so a DeliverFrame that returns because of it
        // finds the signal at the next loop test and is not called again. The thread uses both the
        // stream and the callback, hence the wait before either is destroyed.
        captureThread.SignalQuit();
        stream->Interrupt();
        captureThread.WaitForExit();
    }
    // Closing the stream stops the device and releases its buffers.
    stream.reset();
}

void VideoCaptureDevice::SetSize(int newWidth, int newHeight)
{
    // A record keeps one size for life; another size needs the fresh record that StopDevice makes.
    if (sizeSet)
    {
        ErrorString("Error camera size should not be set more than once");
        return;
    }
    width = newWidth;
    height = newHeight;
    // Four bytes per pixel: 640 x 480 gives 1,228,800 bytes, the exact length OnFrame then demands
    // of each frame.
    bufferSize = size_t(newWidth) * size_t(newHeight) * 4;
    sizeSet = true;
    pixels.assign(bufferSize, 0);
    workPixels.assign(bufferSize, 0);
    callback.SetupBuffer(bufferSize);
}

// VideoCapture ---------------------------------------------------------------

VideoCapture::VideoCapture(videocapture::Backend& backend) : m_Backend(backend)
{
    // Every slot holds a record from here on, set up or not, so Device answers null only for an
    // index out of range.
    for (DevicePointer& device : m_Devices)
        device.reset(KAVIO_NEW(VideoCaptureDevice, kMemWebCam));
}

VideoCapture::~VideoCapture()
{
    for (DevicePointer& device : m_Devices)
        device.reset();
}

VideoCaptureDevice* VideoCapture::Device(int index) const
{
    // The cast folds both bounds into one test: -1 becomes a huge unsigned value and fails like 20
    // does.
    return unsigned(index) < unsigned(kMaxDevices) ? m_Devices[index].get() : nullptr;
}

// Slots past the returned count keep whatever text they had, so only indices below the count name
// a device of this listing.
int VideoCapture::ListDevices()
{
    std::vector<videocapture::DeviceInfo> devices;
    m_Backend.ListDevices(devices);
    int count = 0;
    for (const videocapture::DeviceInfo& device : devices)
    {
        if (count >= kMaxDevices)
            break;
        // At most 253 characters, so a name always ends inside its slot.
        const size_t length = std::min<size_t>(device.name.size(), kDeviceNameSize - 2);
        std::memcpy(m_DeviceNames[count], device.name.data(), length);
        m_DeviceNames[count][length] = '\0';
        ++count;
    }
    return count;
}

const char* VideoCapture::GetDeviceName(int index) const
{
    return unsigned(index) < unsigned(kMaxDevices) ? m_DeviceNames[index] : nullptr;
}

int VideoCapture::GetDeviceCount()
{
    std::vector<videocapture::DeviceInfo> devices;
    m_Backend.ListDevices(devices);
    // Not capped at kMaxDevices, unlike the result of ListDevices.
    return int(devices.size());
}

// Has to come before SetupDevice, since the value is used while the graph is built. It is lost
// when StopDevice replaces the record.
void VideoCapture::SetIdealFramerate(int index, int framesPerSecond)
{
    VideoCaptureDevice* device = Device(index);
    if (!device || device->setUp || framesPerSecond <= 0)
        return;
    // In units of 100 nanoseconds, rounded down: 30 frames per second give 333333.
    device->averageTimePerFrame = 10000000 / framesPerSecond;
}

bool VideoCapture::SetupDevice(int index, int width, int height)
{
    VideoCaptureDevice* device = Device(index);
    if (!device || device->setUp)
        return false;
    device->requestedWidth = width;
    device->requestedHeight = height;
    // Makes BuildGraph look for the closest supported size. A request of 0 x 0 selects the largest
    // size of the first capability.
    device->tryOtherSize = true;
    return SetupDeviceChecked(index);
}

bool VideoCapture::SetupDeviceWithConnection(int index, int width, int height, int connectionKind)
{
    VideoCaptureDevice* device = Device(index);
    if (!device || device->setUp)
        return false;
    // An unknown kind is ignored here and the setup still goes on with the record's current
    // routing fields.
    SetRequestedConnection(index, connectionKind);
    return SetupDevice(index, width, height);
}

void VideoCapture::SetRequestedConnection(int index, int connectionKind)
{
    VideoCaptureDevice* device = Device(index);
    if (!device)
        return;
    // Indexed by connection kind, so the order of the entries is the public numbering.
    static const int kPhysicalByKind[] = {videocapture::kPhysicalComposite, videocapture::kPhysicalSVideo,
                                          videocapture::kPhysicalTuner, videocapture::kPhysicalUSB,
                                          videocapture::kPhysicalIEEE1394};
    if (connectionKind < 0 || connectionKind > 4)
        return;
    // The kind is kept beside the physical value so that RestartDevice can ask for the same
    // connection again. Nothing is routed until the next BuildGraph.
    device->connectionKind = connectionKind;
    device->physicalConnection = kPhysicalByKind[connectionKind];
    device->useCrossbar = true;
}

bool VideoCapture::SetupDeviceChecked(int index)
{
    // Counted anew at each setup. IsFrameNew and GetPixels check their index against this stored
    // number and not against a new listing.
    m_DeviceCount = GetDeviceCount();
    if (index >= m_DeviceCount)
    {
        ErrorString(Format("Device %d not found - you have %d devices available", index, m_DeviceCount));
        return false;
    }
    if (m_Devices[index]->setUp)
    {
        ErrorString(Format("Can't setup, device %d is currently being used", index));
        return false;
    }
    return BuildGraph(index) == kBuildOK;
}

// StopDevice destroys the record, so references and pointers to it are dead once this returns.
// BuildGraph therefore returns straight after each call.
int VideoCapture::Fail(int index, const char* message, int result)
{
    ErrorString(message);
    StopDevice(index);
    return result;
}

int VideoCapture::BuildGraph(int index)
{
    VideoCaptureDevice& device = *m_Devices[index];

    // The source: the index-th device of the listing.
    std::vector<videocapture::DeviceInfo> devices;
    m_Backend.ListDevices(devices);
    // Checked again although SetupDeviceChecked has counted: this is a second listing, and a
    // camera may have been unplugged in between.
    if (size_t(index) >= devices.size())
        return Fail(index, "ERROR - Could not find specified video device", kBuildNotFound);
    device.path = devices[index].path;
    const size_t nameLength = std::min<size_t>(devices[index].name.size(), sizeof(device.name) - 1);
    std::memcpy(device.name, devices[index].name.data(), nameLength);
    device.name[nameLength] = '\0';
    device.stream = m_Backend.Open(devices[index]);
    if (!device.stream)
        return Fail(index, "ERROR - Could not find specified video device", kBuildFailed);

    if (device.useCrossbar)
        RouteCrossbar(device);

    std::vector<videocapture::Capability> capabilities;
    // Only success matters at this point; FindClosestSizeAndSubtype reads the list again for
    // itself.
    if (!device.stream->GetCapabilities(capabilities))
        return Fail(index, "Couldn't config the stream!", kBuildFailed);
    videocapture::Format current;
    if (!device.stream->GetFormat(current))
        return Fail(index, "Couldn't getFormat for pAmMediaType!", kBuildFailed);

    if (device.tryOtherSize)
    {
        int width = 0, height = 0;
        uint32_t subtype = 0;
        int64_t timePerFrame = device.averageTimePerFrame;
        if (FindClosestSizeAndSubtype(device, device.requestedWidth, device.requestedHeight, width, height, subtype,
                                      timePerFrame))
            SetSizeAndSubtype(device, width, height, subtype, timePerFrame);
    }
    else if (device.averageTimePerFrame > 0)
    {
        videocapture::Format withRate = current;
        withRate.timePerFrame = device.averageTimePerFrame;
        device.stream->SetFormat(withRate);
    }
    // The size the device took, whatever was asked.
    if (!device.stream->GetFormat(current))
        return Fail(index, "Couldn't getFormat for pAmMediaType!", kBuildFailed);
    // Catches zero and negative sides before SetSize casts them to size_t, where a negative one
    // would turn into an enormous byte count.
    if (current.width <= 0 || current.height <= 0 || current.width > 32768 || current.height > 32768)
        return Fail(index, "Couldn't getFormat for pAmMediaType!", kBuildFailed);
    // Comes before the thread runs, because OnFrame refuses every frame until the buffer exists.
    device.SetSize(current.width, current.height);

    if (!device.stream->Start())
        return Fail(index, "Could not start graph", kBuildFailed);
    device.setUp = true;
    device.captureThread.Run(CaptureThreadMain, &device);
    // Set only once the thread was launched, as it tells the destructor that there is a thread to
    // stop.
    device.captureThreadStarted = true;
    return kBuildOK;
}

void VideoCapture::RouteCrossbar(VideoCaptureDevice& device)
{
    const std::vector<int> inputs = device.stream->GetRouterInputs();
    int chosen = -1;
    for (size_t i = 0; i < inputs.size() && chosen < 0; ++i)
    {
        if (inputs[i] == device.physicalConnection)
            chosen = int(i);
    }
    // No match is not an error: the device keeps its present input and the build goes on.
    if (chosen < 0)
    {
        LogString("Didn't find specified Physical Connection type. Using Default.");
        return;
    }
    switch (device.physicalConnection)
    {
    case videocapture::kPhysicalTuner:
        LogString(" - Tuner");
        break;
    case videocapture::kPhysicalComposite:
        LogString(" - Composite");
        break;
    case videocapture::kPhysicalSVideo:
        LogString(" - S-Video");
        break;
    case videocapture::kPhysicalIEEE1394:
        LogString(" - Firewire");
        break;
    case videocapture::kPhysicalUSB:
        LogString(" - USB");
        break;
    default:
        break;
    }
    // Takes the position in the input list, not the kind: with S-Video and composite listed in
    // that order and composite wanted, 1 is passed. The first match wins.
    device.stream->RouteRouterInput(chosen);
}

bool VideoCapture::FindClosestSizeAndSubtype(VideoCaptureDevice& device, int wantedWidth, int wantedHeight, int& width,
                                             int& height, uint32_t& subtype, int64_t& timePerFrame)
{
    std::vector<videocapture::Capability> capabilities;
    if (!device.stream->GetCapabilities(capabilities))
        return false;
    // `take` overwrites timePerFrame, so the request is kept apart. Otherwise a later candidate
    // would start from the interval clamped for an earlier one.
    const int64_t requested = timePerFrame;
    bool found = false;
    int64_t bestDistance = INT64_MAX;
    auto take = [&](const videocapture::Capability& capability, int w, int h)
    {
        width = w;
        height = h;
        subtype = capability.subtype;
        // With no rate requested, the shortest interval is taken, which is the highest rate. A
        // request is clamped into the capability's range: 333333 against a minimum of 400000
        // becomes 400000.
        int64_t rate = requested < 0 ? capability.minFrameInterval : requested;
        if (rate < capability.minFrameInterval)
            rate = capability.minFrameInterval;
        if (rate > capability.maxFrameInterval)
            rate = capability.maxFrameInterval;
        timePerFrame = rate;
        found = true;
    };
    for (const videocapture::Capability& capability : capabilities)
    {
        if (wantedWidth == 0 && wantedHeight == 0)
        {
            take(capability, capability.maxWidth, capability.maxHeight);
            break;
        }
        // A step of zero or less would keep ClosestInRange from ending.
        if (capability.widthGranularity <= 0 || capability.heightGranularity <= 0)
            continue;
        int closestWidth = 0, closestHeight = 0;
        const bool exactWidth = ClosestInRange(capability.minWidth, capability.maxWidth, capability.widthGranularity,
                                               wantedWidth, closestWidth);
        const bool exactHeight = ClosestInRange(capability.minHeight, capability.maxHeight,
                                                capability.heightGranularity, wantedHeight, closestHeight);
        // For an empty range ClosestInRange leaves its 0 in place, and that false size must not
        // compete below.
        if (capability.minWidth > capability.maxWidth || capability.minHeight > capability.maxHeight)
            continue;
        if (exactWidth && exactHeight)
        {
            take(capability, closestWidth, closestHeight);
            break;
        }
        // Width and height errors are added: for 700 x 500 wanted, 640 x 480 scores 60 + 20 = 80
        // and beats 800 x 600 with 200. On a tie the earlier capability stays.
        const int64_t distance =
            std::llabs(int64_t(closestWidth) - wantedWidth) + std::llabs(int64_t(closestHeight) - wantedHeight);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            take(capability, closestWidth, closestHeight);
        }
    }
    return found;
}

bool VideoCapture::SetSizeAndSubtype(VideoCaptureDevice& device, int width, int height, uint32_t subtype,
                                     int64_t timePerFrame)
{
    videocapture::Format old;
    if (!device.stream->GetFormat(old))
        return false;
    // Starts from the present format, so fields that are not chosen here keep the device's values.
    videocapture::Format wanted = old;
    wanted.width = width;
    wanted.height = height;
    wanted.subtype = subtype;
    if (timePerFrame > 0)
        wanted.timePerFrame = timePerFrame;
    if (device.stream->SetFormat(wanted))
        return true;
    // Puts the previous format back after a refusal. BuildGraph can ignore the result because it
    // reads the format again anyway.
    device.stream->SetFormat(old);
    return false;
}

int VideoCapture::IsFrameNew(int index)
{
    VideoCaptureDevice* device = Device(index);
    if (!device || index >= m_DeviceCount || !device->setUp)
        return 0;
    bool newFrame, frozen;
    {
        Mutex::AutoLock lock(device->callback.m_Lock);
        newFrame = device->callback.m_NewFrame;
        // framesRunning is raised after this test, so the 402nd poll is the first that can find a
        // device frozen. From then on, 61 polls since the last accepted frame are enough with the
        // default of 60. Frames dropped because the previous one was not taken do not restart the
        // count.
        frozen = device->framesRunning > kPollsBeforeFreezeCheck &&
                 device->callback.m_FreezeCount > device->framesForReconnect;
        ++device->callback.m_FreezeCount;
    }
    ++device->framesRunning;
    // The restart destroys the record that holds the lock, so the lock is released above and
    // `device` is not used afterwards. A failed restart leaves a fresh record that is not set up,
    // so -1 is reported once and later polls answer 0.
    if (frozen && device->autoReconnect && !RestartDevice(index))
        return -1;
    return newFrame ? 1 : 0;
}

bool VideoCapture::GetPixels(int index, uint8_t* destination, int pitch)
{
    VideoCaptureDevice* device = Device(index);
    if (!device || index >= m_DeviceCount || !device->setUp || !destination)
        return false;
    SampleGrabberCallback& callback = device->callback;
    // Blocks the calling thread for up to the frame wait, 1000 ms by default. Polling IsFrameNew
    // first avoids waiting for a frame that isn't there.
    if (!callback.m_Event.Wait(m_FrameWaitMilliseconds))
        return false;
    {
        Mutex::AutoLock lock(callback.m_Lock);
        if (callback.m_Pixels.size() >= device->bufferSize)
            ConvertFrameToImage(callback.m_Pixels.data(), device->width, device->height, destination, pitch);
        callback.m_NewFrame = false;
    }
    // Reset only after the pixels were converted and the flag cleared. Until then OnFrame drops
    // its frames; if it could store one earlier, clearing m_NewFrame would hide a frame whose
    // event is set.
    callback.m_Event.Reset();
    return true;
}

int VideoCapture::GetWidth(int index) const
{
    const VideoCaptureDevice* device = Device(index);
    return device ? device->width : 0;
}

int VideoCapture::GetHeight(int index) const
{
    const VideoCaptureDevice* device = Device(index);
    return device ? device->height : 0;
}

bool VideoCapture::IsDeviceSetup(int index) const
{
    const VideoCaptureDevice* device = Device(index);
    return device && device->setUp;
}

void VideoCapture::StopDevice(int index)
{
    if (!Device(index))
        return;
    // The old record goes first, which ends its thread and closes its stream, and a fresh one
    // follows so that the slot does not stay empty. Requested rate, connection and reconnect
    // settings fall back to their defaults.
    m_Devices[index].reset();
    m_Devices[index].reset(KAVIO_NEW(VideoCaptureDevice, kMemWebCam));
}

bool VideoCapture::RestartDevice(int index)
{
    VideoCaptureDevice* device = Device(index);
    if (!device)
        return false;
    // Copied out before StopDevice deletes the record. Width and height are the negotiated size,
    // not the one first requested.
    const int connectionKind = device->connectionKind;
    const int width = device->width, height = device->height;
    const bool autoReconnect = device->autoReconnect;
    const int64_t timePerFrame = device->averageTimePerFrame;
    const int framesForReconnect = device->framesForReconnect;
    StopDevice(index);
    // Must precede the setup, which uses it to choose the frame interval.
    m_Devices[index]->averageTimePerFrame = timePerFrame;
    const bool result = SetupDeviceWithConnection(index, width, height, connectionKind);
    // Restored after the setup, because a failed setup replaces the record once more. The slot is
    // indexed again since `device` is no longer valid.
    m_Devices[index]->autoReconnect = autoReconnect;
    m_Devices[index]->framesForReconnect = framesForReconnect;
    return result;
}

// The process-wide object ----------------------------------------------------

VideoCapture* GetVideoCapture()
{
    return s_VideoCaptureState.capture;
}

void CreateVideoCapture()
{
    // A second call keeps the existing object. The backend is bound at creation, so changing it
    // later affects only the next object.
    if (!s_VideoCaptureState.capture)
    {
        videocapture::Backend& backend =
            s_VideoCaptureState.backend ? *s_VideoCaptureState.backend : videocapture::GetV4L2Backend();
        s_VideoCaptureState.capture = KAVIO_NEW(VideoCapture, kMemWebCam, backend);
    }
}

void DestroyVideoCapture()
{
    // Stops every device through the destructor. The chosen backend is kept, so a later
    // CreateVideoCapture uses it again.
    KAVIO_DELETE(s_VideoCaptureState.capture, kMemWebCam);
    s_VideoCaptureState.capture = nullptr;
}

void SetVideoCaptureBackend(videocapture::Backend* backend)
{
    s_VideoCaptureState.backend = backend;
}

void VideoCapture::DeviceDeleter::operator()(VideoCaptureDevice* device) const
{
    // Records come from KAVIO_NEW with kMemWebCam, so they must be released by the matching macro
    // and label, not by unique_ptr's plain delete.
    KAVIO_DELETE(device, kMemWebCam);
}
