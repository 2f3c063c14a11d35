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
};

GraphicsDeviceInterface& GetGraphicsDeviceInterface();
void SetGraphicsDeviceInterface(GraphicsDeviceInterface* owner);
