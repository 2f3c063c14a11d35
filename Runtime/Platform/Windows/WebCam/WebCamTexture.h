#pragma once

// WebCamTexture (class 158, base Texture): a texture whose pixels come from a
// camera through VideoCapture.
//
// It is a video texture (BaseVideoTexture, shared with movie textures): the
// base owns the CPU image of 4-byte pixels (texture format 5, bytes A, R, G,
// B), its upload to the device after each new frame, the play state and the
// registry that the frame's video-texture update walks; this class adds the
// device choice, the requested size and frame rate and the frame delivery
// from the capture layer. The camera's rows go into the image top row first,
// as the capture layer delivers them.
//
// Objects are made at run time (the scripting API), never loaded: the class
// has no serialized fields of its own. Main thread only.

#include <string>

#include "Runtime/Audio/BaseVideoTexture.h"
#include "Runtime/Core/Memory/StlAllocator.h"

// One entry of the device list, in the order of the managed WebCamDevice:
// name, front-facing flag (always 1).
struct WebCamDevice
{
    std::string name;
    int isFrontFacing = 1;
};
typedef EngineVector<WebCamDevice, kMemWebCam> WebCamDeviceList;

class WebCamTexture : public BaseVideoTexture
{
public:
    static constexpr ClassID kClassID = ClassID::WebCamTexture;
    static const char* GetClassStringStatic() { return "WebCamTexture"; }

    WebCamTexture(MemoryLabel label, ObjectCreationMode creationMode);
    // Stops the camera and frees the image.
    ~WebCamTexture() override;

    int GetClassID() const override { return kClassID; }

    // The video-texture operations: a new camera frame into the image and
    // the device; play sets the camera up first.
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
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

private:
    int FindDevice(const std::string& name);
    void Create();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    std::string m_DeviceName;
    bool m_Created = false;
    int* m_DeviceIndex = nullptr; // allocated at the first Play, owned
};

// The device list as the scripting API's device query takes it (the same as
// WebCamTexture::GetDevices; the managed device query refreshes).
void EnumerateWebCamDevices(WebCamDeviceList& devices, bool refresh);

// Hands the class's callbacks to the class table (registering the class
// makes the process-wide VideoCapture; its clean-up destroys it).
void RegisterWebCamTextureClass();
