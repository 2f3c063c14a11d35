#pragma once

// Owner: the graphics device. Null: the headless null device, whose creation
// succeeds, which has no thread to wait for and no cached render state.
// Main thread only.

// Device kinds, as the renderer type of the current device reports them.
enum GfxDeviceRenderer : int
{
    kGfxRendererOpenGL = 0, // the desktop OpenGL device
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES30 = 11
};

class GraphicsDeviceInterface
{
public:
    virtual ~GraphicsDeviceInterface() = default;
    // Creates the device; false when no device could be made.
    virtual bool CreateDevice() { return true; }
    // Waits until the device has finished the work handed to it.
    virtual void WaitForGPU() {}
    // Forgets the cached render state (after a scene load).
    virtual void InvalidateState() {}
    // The kind of the current device (asset-bundle unloading refuses to keep
    // loaded objects under the desktop OpenGL one).
    virtual int GetRenderer() const { return kGfxRendererNull; }

    // The frame routine's and the message loop's device steps. The null
    // device is always valid, never inside a frame and never stereo; it
    // presents nothing and paces nothing itself (no vSync count supported).
    // Whether a device exists at all (false before creation and once
    // destroyed).
    virtual bool IsDeviceCreated() const { return true; }
    virtual bool IsValidState() { return true; }
    // Tries to bring an invalid device back; true when it is worth testing
    // again.
    virtual bool HandleInvalidState() { return false; }
    // False while the device cannot start a frame yet (the idle pass yields).
    virtual bool CanBeginFrame() { return true; }
    virtual bool IsInsideFrame() const { return false; }
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    virtual void Present() {}
    // 0: a rendered frame is presented at the start of the next frame; 1: at
    // the end of the same frame; 2 or more: the device presents by itself.
    virtual int ShouldPresentAtFrameEnd() { return 0; }
    virtual void ClearFrameStats() {}
    virtual int GetStereoMode() const { return 0; }
    // The largest vSyncCount the device paces by itself.
    virtual int GetMaxVSyncCount() const { return 0; }
    // Destroys the device (the last quit step).
    virtual void DestroyDevice() {}
};

GraphicsDeviceInterface& GetGraphicsDeviceInterface();
void SetGraphicsDeviceInterface(GraphicsDeviceInterface* owner);
