#pragma once

// Owner: the graphics device. Null: the headless null device, whose creation
// succeeds, which has no thread to wait for and no cached render state.
// Main thread only.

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
};

GraphicsDeviceInterface& GetGraphicsDeviceInterface();
void SetGraphicsDeviceInterface(GraphicsDeviceInterface* owner);
