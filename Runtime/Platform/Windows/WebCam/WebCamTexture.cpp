/*
 * Feeds camera frames into a video texture through the process-wide VideoCapture, which is made
 * when the class is registered and destroyed at class clean-up. Play sets the camera up on first
 * use: Create checks the user's authorization, turns the device name into an index, opens the
 * device and sizes the CPU image to it. Update then polls for a new frame, copies it into that
 * image and uploads it, while Stop gives the camera and the image back. Textures share the cached
 * device count, and a position in the device list doubles as the capture layer's device index.
 */
#include "Runtime/Platform/Windows/WebCam/WebCamTexture.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Platform/Windows/WebCam/VideoCapture.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
// Reached through an accessor: the live list must outlive every texture,
// including any destroyed during exit.
struct WebCamTextureState
{
    // The device count of the last listing, shared by every texture.
    int cachedDeviceCount = 0;
};

WebCamTextureState& GetWebCamTextureState()
{
    static WebCamTextureState s_State;
    return s_State;
}

void ResetWebCamTextureState()
{
    // A count of 0 makes the next GetDevices list the hardware again, even without refresh.
    GetWebCamTextureState().cachedDeviceCount = 0;
}
// The constant exists for its initializer, which registers the reset during static initialization.
const bool s_WebCamTextureStateResetRegistered = RegisterStateReset(ResetWebCamTextureState, kStateResetSubsystems);

void RegisterClass_WebCamTexture()
{
    // The base class goes in first, because the registration below names it as the parent.
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::WebCamTexture), int(ClassID::Texture), "WebCamTexture", sizeof(WebCamTexture),
                          ProduceObjectOfClass<WebCamTexture>, false);
    CreateVideoCapture();
}

void CleanupClass_WebCamTexture()
{
    DestroyVideoCapture();
}
} // namespace

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode creationMode)
    : BaseVideoTexture(label, creationMode)
{
}

WebCamTexture::~WebCamTexture()
{
    // A camera left running would stay open, and busy for every later
    // texture, with nobody to stop it.
    if (m_Created)
        Stop();
    KAVIO_DELETE(m_DeviceIndex, kMemWebCam);
}

void WebCamTexture::GetDevices(bool refresh, WebCamDeviceList& devices)
{
    VideoCapture* capture = GetVideoCapture();
    // Without refresh a known count is reused, so cameras plugged in or removed since the last
    // listing go unnoticed; a count of 0 is asked for again on each call.
    if (capture && (GetWebCamTextureState().cachedDeviceCount == 0 || refresh))
        GetWebCamTextureState().cachedDeviceCount = capture->ListDevices();
    devices.clear();
    if (!capture)
        return;
    for (int index = 0; index < GetWebCamTextureState().cachedDeviceCount; ++index)
    {
        // A device without a name still gets an entry, since leaving it out would shift later
        // positions away from their capture indices.
        const char* listed = capture->GetDeviceName(index);
        WebCamDevice device;
        device.name = listed ? listed : "";
        // Names must be unique because FindDevice picks the first match. Suffixes pile up on the
        // name already tried: three cameras called "Cam" become "Cam", "Cam 1" and "Cam 1 2".
        for (int attempt = 1;; ++attempt)
        {
            const bool taken = std::any_of(devices.begin(), devices.end(),
                                           [&](const WebCamDevice& earlier) { return earlier.name == device.name; });
            if (!taken)
                break;
            device.name += Format(" %d", attempt);
        }
        device.isFrontFacing = 1;
        devices.push_back(device);
    }
}

// Returns the list position, or -1 after logging an error. An empty name means the first device.
// The lookup uses the cached count, so it does not force a new listing.
int WebCamTexture::FindDevice(const std::string& name)
{
    WebCamDeviceList devices;
    GetDevices(false, devices);
    if (name.empty())
    {
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                    "other applications (like Skype).");
        return -1;
    }
    for (size_t index = 0; index < devices.size(); ++index)
    {
        if (devices[index].name == name)
            return int(index);
    }
    ErrorString("Cannot find webcam device " + name + ".");
    return -1;
}

void WebCamTexture::Create()
{
    // Returning here leaves m_Created false, so Play does not start playing either.
    if (!GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationWebCam))
    {
        ErrorString("Cannot use web cam, since the user has not authorized this!");
        return;
    }
    if (!m_DeviceIndex)
        m_DeviceIndex = KAVIO_NEW(int, kMemWebCam, -1);
    *m_DeviceIndex = FindDevice(m_DeviceName);
    if (*m_DeviceIndex == -1)
        return;
    // An index other than -1 proves that the capture object exists, since GetDevices returns an
    // empty list without one.
    VideoCapture& capture = *GetVideoCapture();
    // The rate is passed on before the device is set up, and its fraction is dropped: 29.97 asks
    // for 29. Zero or less makes no request.
    if (m_RequestedFPS > 0.0f)
        capture.SetIdealFramerate(*m_DeviceIndex, int(m_RequestedFPS));
    if (capture.SetupDevice(*m_DeviceIndex, m_RequestedWidth, m_RequestedHeight))
    {
        m_Created = true;
        ReleaseVideoMemory();
        // The image takes the size the device reports, which may differ from the requested one.
        InitVideoMemory(capture.GetWidth(*m_DeviceIndex), capture.GetHeight(*m_DeviceIndex));
    }
    else
    {
        m_Created = false;
        *m_DeviceIndex = -1;
    }
}

void WebCamTexture::Play()
{
    // After Pause the camera is still set up, so Play only resumes; after Stop it runs Create
    // again.
    if (!m_Created)
        Create();
    if (m_Created)
        m_IsPlaying = true;
}

void WebCamTexture::Pause()
{
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    if (m_DeviceIndex)
    {
        if (VideoCapture* capture = GetVideoCapture())
            capture->StopDevice(*m_DeviceIndex);
    }
    m_Created = false;
    ReleaseVideoMemory();
    m_IsPlaying = false;
}

void WebCamTexture::Update()
{
    VideoCapture* captureObject = GetVideoCapture();
    if (!m_Created || !captureObject)
        return;
    VideoCapture& capture = *captureObject;
    // The index is allocated by the time m_Created becomes true, so it can be read without a null
    // test.
    const int index = *m_DeviceIndex;
    const int state = capture.IsFrameNew(index);
    if (state == 0)
        return;
    if (state == -1)
    {
        ErrorString("Error capturing camera feed. Maybe the camera has been disconnected?");
        Stop();
        return;
    }
    // A restarted device may have come back with another size: the image
    // follows it, so that the frame never lands outside the image.
    if (!m_ImageBuffer || capture.GetWidth(index) != m_VideoWidth || capture.GetHeight(index) != m_VideoHeight)
    {
        ReleaseVideoMemory();
        InitVideoMemory(capture.GetWidth(index), capture.GetHeight(index));
    }
    if (!m_ImageBuffer)
        return;
    // The row pitch is in bytes and follows the buffer's width, not the video's: a buffer 640
    // pixels wide has rows of 2560 bytes.
    capture.GetPixels(index, reinterpret_cast<uint8_t*>(m_ImageBuffer), m_BufferWidth * 4);
    UploadTextureData();
}

void EnumerateWebCamDevices(WebCamDeviceList& devices, bool refresh)
{
    WebCamTexture::GetDevices(refresh, devices);
}

void RegisterWebCamTextureClass()
{
    RegisterClassImplementation(int(ClassID::WebCamTexture), ClassCallbacks{RegisterClass_WebCamTexture, nullptr,
                                                                            nullptr, CleanupClass_WebCamTexture});
}
