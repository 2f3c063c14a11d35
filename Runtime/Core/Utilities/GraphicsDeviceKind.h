#pragma once

// The kind of the current graphics device, the one thing the layers below
// the graphics device ask of it before it exists as a subsystem (asset-bundle
// unloading refuses to keep loaded objects under the desktop OpenGL device).
// Owner: the graphics device, which installs its answer at start-up (today
// the kind the command line forces). Null: no device, the headless null
// device. Main thread only.

#include "Runtime/Core/Utilities/OwnerInterface.h"

enum GfxDeviceRenderer : int
{
    kGfxRendererOpenGL = 0,
    kGfxRendererD3D9 = 1,
    kGfxRendererD3D11 = 2,
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES30 = 11
};

class GraphicsDeviceKindInterface
{
public:
    virtual ~GraphicsDeviceKindInterface() = default;
    virtual int GetRenderer() const { return kGfxRendererNull; }
};

GraphicsDeviceKindInterface& GetGraphicsDeviceKindInterface();
void SetGraphicsDeviceKindInterface(GraphicsDeviceKindInterface* owner);
