#pragma once

// WebCamTexture (class 158, base Texture): a texture whose pixels come from a
// camera through VideoCapture.
//
// It is a video texture: a CPU image of 4-byte pixels (texture format 5,
// bytes A, R, G, B), its size, the row width, the playing flag and the
// did-update-this-frame flag, uploaded through the textures owner
// (TexturesInterface::UploadVideoTextureImage) after each new frame. The
// shared video-texture base of movie textures is not part of this program
// yet; this class keeps that part itself, with the base's operation names,
// and the registry walk of the frame (UpdateWebCamTextures) until the base
// takes both over.
//
// Objects are made at run time (the scripting API), never loaded: the class
// has no serialized fields of its own. Main thread only.

#include <string>

#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Objects/NamedObject.h"

// One entry of the device list, in the order of the managed WebCamDevice:
// name, front-facing flag (always 1).
struct WebCamDevice
{
    std::string name;
    int isFrontFacing = 1;
};
typedef EngineVector<WebCamDevice, kMemWebCam> WebCamDeviceList;

class WebCamTexture : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::WebCamTexture;
    static const char* GetClassStringStatic() { return "WebCamTexture"; }
    // The texture format of the image: 4 bytes per pixel.
    enum
    {
        kImageFormat = 5
    };

    WebCamTexture(MemoryLabel label, ObjectCreationMode creationMode);
    // Stops the camera and frees the image.
    ~WebCamTexture() override;

    int GetClassID() const override { return kClassID; }
    // Width x height x 4 bytes of the image.
    int GetRuntimeMemorySize() const override;

    // The video-texture operations.
    void UpdateFrame();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_IsPlaying; }
    // The camera is set up (what the pixel reads of the bindings test).
    bool IsRunning() const { return m_Created; }

    // The list behind the managed device query: the cached device count is
    // counted again when it is 0 or when refresh is true; a name that an
    // earlier entry already has gets " 1", " 2", ... appended.
    static void GetDevices(bool refresh, WebCamDeviceList& devices);

    // Fields the scripting API sets before Play.
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    const std::string& GetDevice() const { return m_DeviceName; }
    // The capture device's index, -1 when none could be used (also before the first Play).
    int GetDeviceIndex() const { return m_DeviceIndex ? *m_DeviceIndex : -1; }

    // The video part.
    int GetDataWidth() const { return m_VideoWidth; }
    int GetDataHeight() const { return m_VideoHeight; }
    int GetImageFormat() const { return kImageFormat; }
    int GetRowWidth() const { return m_RowWidth; }
    const uint8_t* GetImageBuffer() const { return m_ImageBuffer.empty() ? nullptr : m_ImageBuffer.data(); }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    void ClearDidUpdateThisFrame() { m_DidUpdateThisFrame = false; }

private:
    int FindDevice(const std::string& name);
    void Create();

    // The video part's operations.
    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    void UploadTextureData();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    std::string m_DeviceName;
    bool m_Created = false;
    int* m_DeviceIndex = nullptr; // allocated at the first Play, owned

    EngineVector<uint8_t, kMemWebCam> m_ImageBuffer;
    int m_VideoWidth = 0;
    int m_VideoHeight = 0;
    int m_RowWidth = 0;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;
};

// The device list as the scripting API's device query takes it (the same as
// WebCamTexture::GetDevices; the managed device query refreshes).
void EnumerateWebCamDevices(WebCamDeviceList& devices, bool refresh);

// The frame's walk over every live webcam texture, in creation order: clears
// did-update-this-frame, then updates the texture when it plays. Called by
// the video-texture update of the frame.
void UpdateWebCamTextures();

// Hands the class's callbacks to the class table (registering the class
// makes the process-wide VideoCapture; its clean-up destroys it).
void RegisterWebCamTextureClass();
