#include "Runtime/GfxDevice/GfxDeviceSetup.h"

GfxDeviceSetup& GetGfxDeviceSetup()
{
    static GfxDeviceSetup s_Setup;
    return s_Setup;
}

void ParseGfxDeviceOptions(bool (&hasArgument)(const char* name))
{
    GfxDeviceSetup& setup = GetGfxDeviceSetup();
    static const struct
    {
        const char* option;
        int mode;
    } kThreading[] = {{"force-gfx-direct", kGfxThreadingDirect},
                      {"force-gfx-st", kGfxThreadingSingleThreaded},
                      {"force-gfx-mt", kGfxThreadingMultiThreaded}};
    for (const auto& t : kThreading)
        if (hasArgument(t.option))
            setup.threadingMode = t.mode;

    static const struct
    {
        const char* option;
        int renderer;
    } kRenderers[] = {{"force-d3d9", kGfxRendererD3D9},
                      {"force-opengl", kGfxRendererOpenGL},
                      {"force-d3d11", kGfxRendererD3D11},
                      {"force-gles20", kGfxRendererOpenGLES20},
                      {"force-gles30", kGfxRendererOpenGLES30}};
    for (const auto& r : kRenderers)
        if (hasArgument(r.option))
            setup.forcedRenderer = r.renderer;
}
